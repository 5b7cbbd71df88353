#pragma once

#include "analysis/TreeDistance.h"

#include <algorithm>

#if defined(__SSE2__) && !defined(ALIGNARIX32)
#define ALIGNARIX_TREE_SCAN_SIMD 1
#include <immintrin.h>
#endif

// Row minima for the joining scans: a row none of whose entries can beat the best pair so far is passed
// over in a few vector instructions. Values may be infinite, never NaN.
namespace TreeScan {

#if defined(ALIGNARIX_TREE_SCAN_SIMD)
inline const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The minimum of the entries before the returned index, a multiple of 8 (4 doubles a lane).
__attribute__((target("avx2"))) inline qsizetype rowMinimumAvx2(const double* r, const double* q, double h, double c,
                                                                qsizetype n, double* m) {
    __m256d m0 = _mm256_set1_pd(*m), m1 = m0;
    qsizetype j = 0;
    if (q) {
        const __m256d vh = _mm256_set1_pd(h), vc = _mm256_set1_pd(c);
        for (; j + 8 <= n; j += 8) {
            m0 = _mm256_min_pd(m0, _mm256_sub_pd(_mm256_mul_pd(vh, _mm256_loadu_pd(r + j)),
                                                 _mm256_mul_pd(vc, _mm256_loadu_pd(q + j))));
            m1 = _mm256_min_pd(m1, _mm256_sub_pd(_mm256_mul_pd(vh, _mm256_loadu_pd(r + j + 4)),
                                                 _mm256_mul_pd(vc, _mm256_loadu_pd(q + j + 4))));
        }
    } else {
        for (; j + 8 <= n; j += 8) {
            m0 = _mm256_min_pd(m0, _mm256_loadu_pd(r + j));
            m1 = _mm256_min_pd(m1, _mm256_loadu_pd(r + j + 4));
        }
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, _mm256_min_pd(m0, m1));
    *m = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    return j;
}

// The four running sums of rowSum over the entries before the returned index, a multiple of 4: lane k holds
// the entries j = k mod 4, added in the same order.
__attribute__((target("avx2"))) inline qsizetype rowSumAvx2(const double* r, qsizetype n, double* sums) {
    __m256d s = _mm256_setzero_pd();
    qsizetype j = 0;
    for (; j + 4 <= n; j += 4)
        s = _mm256_add_pd(s, _mm256_loadu_pd(r + j));
    _mm256_storeu_pd(sums, s);
    return j;
}
#endif

// The smallest of h * r[j] - c * q[j] over j < n (plain r[j] when q is null), +infinity for n = 0.
inline TreeReal rowMinimum(const TreeReal* r, const TreeReal* q, TreeReal h, TreeReal c, qsizetype n) {
    TreeReal m = std::numeric_limits<TreeReal>::infinity();
    qsizetype j = 0;
#if defined(ALIGNARIX_TREE_SCAN_SIMD)
    if (kHasAvx2) {
        j = rowMinimumAvx2(r, q, h, c, n, &m);
    } else {
        __m128d m0 = _mm_set1_pd(m), m1 = m0, m2 = m0, m3 = m0;
        const __m128d vh = _mm_set1_pd(h), vc = _mm_set1_pd(c);
        if (q) {
            for (; j + 4 <= n; j += 4) {
                m0 = _mm_min_pd(m0,
                                _mm_sub_pd(_mm_mul_pd(vh, _mm_loadu_pd(r + j)), _mm_mul_pd(vc, _mm_loadu_pd(q + j))));
                m1 = _mm_min_pd(
                    m1, _mm_sub_pd(_mm_mul_pd(vh, _mm_loadu_pd(r + j + 2)), _mm_mul_pd(vc, _mm_loadu_pd(q + j + 2))));
            }
        } else {
            for (; j + 8 <= n; j += 8) {
                m0 = _mm_min_pd(m0, _mm_loadu_pd(r + j));
                m1 = _mm_min_pd(m1, _mm_loadu_pd(r + j + 2));
                m2 = _mm_min_pd(m2, _mm_loadu_pd(r + j + 4));
                m3 = _mm_min_pd(m3, _mm_loadu_pd(r + j + 6));
            }
        }
        m0 = _mm_min_pd(_mm_min_pd(m0, m1), _mm_min_pd(m2, m3));
        double lanes[2];
        _mm_storeu_pd(lanes, m0);
        m = std::min(lanes[0], lanes[1]);
    }
#endif
    for (; j < n; ++j)
        m = std::min(m, q ? h * r[j] - c * q[j] : r[j]);
    return m;
}

// The sum of r[j] over j < n, in four running sums: one fresh sum, the same for the same row.
inline TreeReal rowSum(const TreeReal* r, qsizetype n) {
    TreeReal s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    qsizetype j = 0;
#if defined(ALIGNARIX_TREE_SCAN_SIMD)
    if (kHasAvx2) {
        double sums[4];
        j = rowSumAvx2(r, n, sums);
        s0 = sums[0];
        s1 = sums[1];
        s2 = sums[2];
        s3 = sums[3];
    }
#endif
    for (; j + 4 <= n; j += 4) {
        s0 += r[j];
        s1 += r[j + 1];
        s2 += r[j + 2];
        s3 += r[j + 3];
    }
    for (; j < n; ++j)
        s0 += r[j];
    return (s0 + s1) + (s2 + s3);
}

} // namespace TreeScan
