#pragma once

#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many of the n bytes at p equal c: 64 bytes a step where SSE2 is there, else eight, so a gap
// count over a long row stays a small part of a paint.
inline qint64 countByte(const char* p, qint64 n, char c) {
    qint64 count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(c);
    while (i + 64 <= n) {
        // A lane counts up to four a step: 63 steps before the lanes are added up.
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < 63 && i + 64 <= n; ++k, i += 64) {
            for (int q = 0; q < 64; q += 16) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + q));
                acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(w, pattern)); // equal bytes are -1
            }
        }
        const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        count += qint64(_mm_cvtsi128_si32(sums)) + qint64(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    constexpr quint64 ones = 0x0101010101010101ull, low7 = 0x7f7f7f7f7f7f7f7full, lanes = 0x00ff00ff00ff00ffull;
    const quint64 pattern8 = ones * quint64(uchar(c));
    while (i + 8 <= n) {
        // Up to 255 steps per byte lane before the lanes are added up.
        quint64 acc = 0;
        for (int k = 0; k < 255 && i + 8 <= n; ++k, i += 8) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            const quint64 x = w ^ pattern8;                  // equal bytes are 0
            const quint64 nonZero = ((x & low7) + low7) | x; // high bit set in every other byte
            acc += (~nonZero & ~low7) >> 7;
        }
        const quint64 pairs = (acc & lanes) + ((acc >> 8) & lanes);
        count += qint64((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < n; ++i)
        count += p[i] == c;
    return count;
}

// Whether any of the n bytes at p is 0x80 or above: blocks of 64 bytes, which the compiler does 16 a step.
inline bool anyHighBit(const char* p, qint64 n) {
    qint64 i = 0;
    for (; i + 64 <= n; i += 64) {
        uchar acc = 0;
        for (int k = 0; k < 64; ++k)
            acc |= uchar(p[i + k]);
        if (acc & 0x80) return true;
    }
    for (; i < n; ++i)
        if (uchar(p[i]) & 0x80) return true;
    return false;
}
