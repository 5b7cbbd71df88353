#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The 32-bit build computes the tree's matrix, node distances, row sums, lengths and keys in single precision.
#if defined(ALIGNARIX32)
using TreeReal = float;
#else
using TreeReal = double;
#endif

// One row of a tree as taken from the document at the start: its name, residues and leading gaps.
struct TreeRow {
    QString name;
    QByteArray residues;
    qint64 gFrontSpace = 0;
};

// The pairwise distances of n rows: n x n, symmetric, in one block; the diagonal is 0.
struct DistanceMatrix {
    qsizetype n = 0;
    std::vector<TreeReal> d;
    TreeReal at(qsizetype i, qsizetype j) const { return d[size_t(i * n + j)]; }
};

// What _getDistance gives: the matrix, or the key of the alert that stops the tree.
struct DistanceOutcome {
    QString alert;  // "tooSmallN", "noOverlap", "treeTooLarge", else empty
    QString detail; // "noOverlap": the pair without a site
    bool cancelled = false;
    std::shared_ptr<DistanceMatrix> matrix;
    // Pairs whose distance has no finite value (saturated): given the largest distance of all.
    qint64 saturated = 0;
    qsizetype firstSaturatedI = -1, firstSaturatedJ = -1;
    bool ok() const { return alert.isEmpty() && !cancelled && matrix; }
};

namespace TreeDistance {

// The largest tree: its matrix stays within 2 GiB.
constexpr qsizetype kMaxRows = 16384;

// Kimura's two-parameter distance from P transitions and Q transversions among L sites; false when saturated
// (p or q at least 0.5, or 1 - 2p - q not above 0).
bool kimuraNucleotide(qint64 P, qint64 Q, qint64 L, TreeReal* d);
// Kimura's protein approximation from P differences among L sites; false when saturated (p at least 0.854).
bool kimuraProtein(qint64 P, qint64 L, TreeReal* d);

// The site counts of one pair by the plain rule, column by column; the reference for the fast path.
struct PairCounts {
    qint64 L = 0, P = 0, Q = 0;
};
PairCounts countPairPlain(const std::vector<TreeRow>& rows, qsizetype i, qsizetype j, bool nucleotide);

// _getDistance: the distances of every pair of rows, the rows over threads (0: one per processor).
// A column counts only where every row has a residue; nucleotide sites are single bases in both rows.
DistanceOutcome _getDistance(const std::vector<TreeRow>& rows, bool nucleotide,
                             const std::atomic<bool>* running = nullptr,
                             const std::function<void(double)>& progress = {}, int threads = 0);

} // namespace TreeDistance
