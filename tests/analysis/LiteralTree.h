#pragma once

#include "analysis/TreeDistance.h"

#include <QString>

#include <memory>
#include <vector>

// The distance tree as written, step for step: the column walk over every pair, node distances recomputed
// recursively from the matrix, every candidate pair listed with its keys and sorted. Slow, and the reference
// of the fast path.
namespace LiteralTree {

// The matrix by the plain column walk (saturated pairs get the largest distance, at least 1), or the alert key.
struct Distances {
    QString alert;
    qsizetype n = 0;
    std::vector<TreeReal> M;
};
Distances distances(const std::vector<TreeRow>& rows, bool nucleotide);

// The tree text of a matrix by method tag (0 neighbour joining, 1 UPGMA).
QString treeText(const std::vector<TreeReal>& M, qsizetype n, const std::vector<QString>& names, int method);

} // namespace LiteralTree
