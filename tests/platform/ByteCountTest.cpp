#include "platform/ByteCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Against a plain count over every length and start around the eight- and 64-byte steps and where the
// lanes are added up (255 eight-byte steps, 63 64-byte steps).
TEST(ByteCount, SameAsAPlainCount) {
    std::mt19937 rng(7);
    std::vector<char> bytes(5100);
    for (char& b : bytes)
        b = "-A-\xad\x2d\0C"[rng() % 7];
    for (int start : {0, 1, 3, 7, 15}) {
        for (qint64 n : {0,    1,    7,    8,    9,    15,   16,   17,   63,   64,   65,   127,
                         2039, 2040, 2041, 2047, 2048, 4031, 4032, 4033, 4095, 4096, 4097, 4990}) {
            const char* p = bytes.data() + start;
            for (char c : {'-', 'A', '\0', '\xad'})
                EXPECT_EQ(countByte(p, n, c), std::count(p, p + n, c)) << start << " " << n << " " << int(c);
        }
    }
    const std::vector<char> gaps(9000, '-');
    for (qint64 n : {4000, 4032, 8064, 9000}) // every lane full
        EXPECT_EQ(countByte(gaps.data(), n, '-'), n);
}

// One byte of 0x80 or above anywhere in a run of every length around the 64-byte blocks is found.
TEST(ByteCount, AnyHighBitAtEveryPlace) {
    for (qint64 n : {0, 1, 63, 64, 65, 127, 128, 200}) {
        std::vector<char> bytes(size_t(n), 'A');
        EXPECT_FALSE(anyHighBit(bytes.data(), n)) << n;
        for (qint64 at = 0; at < n; ++at) {
            for (char high : {'\x80', '\xff', '\xc3'}) {
                bytes[size_t(at)] = high;
                EXPECT_TRUE(anyHighBit(bytes.data(), n)) << n << " " << at;
            }
            bytes[size_t(at)] = '\x7f';
            EXPECT_FALSE(anyHighBit(bytes.data(), n)) << n << " " << at;
            bytes[size_t(at)] = 'A';
        }
    }
}
