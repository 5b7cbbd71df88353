#pragma once

#include <QtGlobal>

#include <cstdint>
#include <limits>

// Conversions of outside reals that are safe for any value: NaN gives 0, the rest saturate.
inline qint64 saturatingInt64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return qint64(v);
}

inline float saturatingFloat(double v) {
    constexpr double kMax = double(std::numeric_limits<float>::max());
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return -std::numeric_limits<float>::max();
    return float(v);
}

// Sums and products of layout numbers that stop at the ends of the range instead of wrapping.
inline qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

inline qint64 saturatingMul(qint64 a, qint64 b) {
    qint64 r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// a * b / c truncated toward zero, without the overflow of a * b (c not 0). Where the machine has no
// 128-bit integers (i386) a product beyond 64 bits is divided in long double.
inline qint64 mulDiv(qint64 a, qint64 b, qint64 c) {
#if defined(__SIZEOF_INT128__)
    return qint64(__int128(a) * b / c);
#else
    qint64 p = 0;
    if (!__builtin_mul_overflow(a, b, &p)) return p / c;
    return qint64(static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c));
#endif
}
