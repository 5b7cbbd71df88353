/*
 * Computes a pairwise distance matrix from aligned rows and turns a matrix into Newick text by
 * neighbour joining or UPGMA. treeText starts with one leaf node per row in a Joiner, repeatedly
 * picks the closest pair by sorted integer keys, sets the two branch lengths and replaces the pair
 * by a parent node. Node distances are computed from the matrix each time, so merging never
 * changes it. The order of the node list matters, because it decides ties.
 */
#include "LiteralTree.h"

#include "analysis/NucleotideCode.h"
#include "analysis/TreeBuilder.h"

#include <algorithm>
#include <cmath>

namespace LiteralTree {

namespace {

struct OTU;
using OTUPtr = std::shared_ptr<OTU>;
// A tree node. A leaf has a row of the matrix and no children. A merged node keeps row -1 and has
// exactly two children, which the recursive functions rely on.
struct OTU {
    std::vector<OTUPtr> children; // empty for a leaf
    qsizetype row = -1;
    // count is the number of leaves below the node. Leaves take the IDs 1 to n, merged nodes
    // continue from n + 1.
    qint64 count = 1, ID = 0;
    // averageDistance reaches from the node's parent down to the leaves, distance is the printed
    // branch alone. Both, and Rest, are stored as float, so the rounding is part of the result.
    float averageDistance = 0, distance = 0, Rest = 0;
};

// A candidate pair: S and distance are integer keys from key(), i and j are node IDs and not
// positions in the list.
struct PairDic {
    qint64 S = 0, distance = 0, i = 0, j = 0;
};

// Cuts to six decimals towards zero: 0.1234567 becomes 123456. Values that agree this far tie, and
// the sort order decides between them.
qint64 key(TreeReal v) {
    return qint64(v * TreeReal(1000000));
}

// Holds the nodes not yet merged. M is a reference to an n by n matrix stored row by row and must
// outlive the Joiner.
struct Joiner {
    const std::vector<TreeReal>& M;
    qsizetype n;
    std::vector<OTUPtr> gDistanceArray;

    TreeReal m(qsizetype i, qsizetype j) const { return M[size_t(i * n + j)]; }

    // Each child weighs one half, whatever its number of leaves. For ((a,b),c) against d with
    // distances 2, 4 and 6 this gives (3 + 6) / 2 = 4.5, where the mean over leaves in DU gives 4.
    TreeReal D(const OTU& x, const OTU& y) const {
        if (!x.children.empty()) return (D(*x.children[0], y) + D(*x.children[1], y)) / 2;
        if (!y.children.empty()) return (D(x, *y.children[0]) + D(x, *y.children[1])) / 2;
        return m(x.row, y.row);
    }
    static void rows(const OTU& x, std::vector<qsizetype>& out) {
        if (x.children.empty()) return out.push_back(x.row);
        rows(*x.children[0], out);
        rows(*x.children[1], out);
    }
    // Mean over all leaf pairs, so larger groups weigh more. This is the UPGMA distance.
    TreeReal DU(const OTU& x, const OTU& y) const {
        std::vector<qsizetype> a, b;
        rows(x, a);
        rows(y, b);
        TreeReal sum = 0;
        for (qsizetype i : a)
            for (qsizetype j : b)
                sum += m(i, j);
        return sum / TreeReal(a.size() * b.size());
    }
    // The node itself is recognised by its address, so x must be the object in gDistanceArray and
    // not a copy.
    TreeReal rest(const OTU& x) const {
        TreeReal r = 0;
        for (const OTUPtr& o : gDistanceArray)
            if (o.get() != &x) r += D(x, *o);
        return r;
    }
    OTUPtr byID(qint64 id) const {
        for (const OTUPtr& o : gDistanceArray)
            if (o->ID == id) return o;
        return nullptr;
    }
    // The mean length already used up below a node: 0 for a leaf, otherwise the average of its
    // children's averageDistance. lengths() subtracts it to leave the node's own branch.
    static TreeReal C(const OTU& x) {
        if (x.children.empty()) return 0;
        return (TreeReal(x.children[0]->averageDistance) + TreeReal(x.children[1]->averageDistance)) / 2;
    }
    // Splits d between the two nodes by how far each is from the rest. With N = 4, d = 5, Ra = 14
    // and Rb = 12 the parts are 12 / 4 = 3 and 8 / 4 = 2, which add up to d. N must be at least 3,
    // or the divisor is 0. Both nodes must still be in gDistanceArray, because rest() sums over
    // it.
    void lengths(OTU& a, OTU& b, qsizetype N, bool setA, bool setB) const {
        const TreeReal d = D(a, b), Ra = rest(a), Rb = rest(b);
        const TreeReal La = (TreeReal(N - 2) * d + (Ra - Rb)) / TreeReal(2 * N - 4);
        const TreeReal Lb = (TreeReal(N - 2) * d - (Ra - Rb)) / TreeReal(2 * N - 4);
        if (setA) a.averageDistance = float(La), a.distance = float(La - C(a));
        if (setB) b.averageDistance = float(Lb), b.distance = float(Lb - C(b));
    }
    // The arguments must not refer to elements of gDistanceArray, which is changed while they are
    // in use; callers pass their own pointers. The parent goes to the end of the list, which sets
    // its place in later ties.
    void replace(const OTUPtr& a, const OTUPtr& b, qint64& lastID) {
        auto u = std::make_shared<OTU>();
        u->children = {a, b};
        u->count = a->count + b->count;
        u->ID = ++lastID;
        std::erase(gDistanceArray, a);
        std::erase(gDistanceArray, b);
        gDistanceArray.push_back(u);
    }
};

// Writes a node with its branch length. The root has none, so treeText writes the outermost
// brackets and the semicolon itself.
QString newick(const OTU& x, const std::vector<QString>& names) {
    if (x.children.empty()) return newickLabel(names[size_t(x.row)]) + QLatin1Char(':') + formatLength(x.distance);
    return QLatin1Char('(') + newick(*x.children[0], names) + QLatin1String(", ") + newick(*x.children[1], names) +
           QLatin1String("):") + formatLength(x.distance);
}

} // namespace

Distances distances(const std::vector<TreeRow>& rows, bool nucleotide) {
    Distances out;
    const qsizetype n = qsizetype(rows.size());
    if (n < 3) {
        out.alert = QStringLiteral("tooSmallN");
        return out;
    }
    out.n = n;
    out.M.assign(size_t(n * n), 0);
    std::vector<bool> saturated(size_t(n * n), false);
    TreeReal largest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            // An alert ends the work with the matrix partly filled and n already set, so callers
            // must look at alert before using M.
            if (rows[size_t(i)].residues.size() + rows[size_t(i)].gFrontSpace == 0) {
                out.alert = QStringLiteral("noOverlap");
                return out;
            }
            const TreeDistance::PairCounts c = TreeDistance::countPairPlain(rows, i, j, nucleotide);
            if (c.L <= 0) {
                out.alert = QStringLiteral("noOverlap");
                return out;
            }
            TreeReal d = 0;
            const bool finite = nucleotide ? TreeDistance::kimuraNucleotide(c.P, c.Q, c.L, &d)
                                           : TreeDistance::kimuraProtein(c.P, c.L, &d);
            if (finite) largest = std::max(largest, d);
            saturated[size_t(i * n + j)] = saturated[size_t(j * n + i)] = !finite;
            out.M[size_t(i * n + j)] = out.M[size_t(j * n + i)] = d;
        }
    }
    // This waits until all pairs are done, since the largest finite distance is not known earlier.
    // A largest value of 0.7 gives saturated pairs 1, a largest value of 2.3 gives them 2.3.
    for (size_t k = 0; k < out.M.size(); ++k)
        if (saturated[k]) out.M[k] = std::max(TreeReal(1), largest);
    return out;
}

QString treeText(const std::vector<TreeReal>& M, qsizetype n, const std::vector<QString>& names, int method) {
    Joiner t{M, n, {}};
    for (qsizetype i = 0; i < n; ++i) {
        auto leaf = std::make_shared<OTU>();
        leaf->row = i;
        leaf->ID = i + 1;
        t.gDistanceArray.push_back(leaf);
    }
    qint64 lastID = n;
    if (method == TreeMethod::NeighborJoining) {
        while (t.gDistanceArray.size() > 3) {
            const qsizetype N = qsizetype(t.gDistanceArray.size());
            TreeReal T = 0;
            for (qsizetype a = 0; a < N; ++a)
                for (qsizetype b = a + 1; b < N; ++b)
                    T += t.D(*t.gDistanceArray[size_t(a)], *t.gDistanceArray[size_t(b)]);
            // Rest goes through float before it enters S, so the rounding can affect which pair is
            // chosen.
            for (const OTUPtr& o : t.gDistanceArray)
                o->Rest = float(t.rest(*o));
            std::vector<PairDic> pairs;
            for (qsizetype a = 0; a < N; ++a) {
                for (qsizetype b = a + 1; b < N; ++b) {
                    const OTU& x = *t.gDistanceArray[size_t(a)];
                    const OTU& y = *t.gDistanceArray[size_t(b)];
                    const TreeReal d = t.D(x, y);
                    // Four nodes with d(ab) = d(cd) = 2 and the other four distances 3 have T = 16
                    // and Rest = 8 each. S is 16 / 4 + 1 = 5 for ab and 16 / 4 + 1.5 = 5.5 for ac,
                    // so ab goes before ac.
                    const TreeReal S = (2 * T - TreeReal(x.Rest) - TreeReal(y.Rest)) * TreeReal(0.5) / TreeReal(N - 2) +
                                       TreeReal(0.5) * d;
                    pairs.push_back({key(S), key(d), x.ID, y.ID});
                }
            }
            // Sorting by distance first and by S second orders pairs by S, then distance, then
            // listing order. Both sorts must be stable and stay in this sequence.
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const PairDic& p, const PairDic& q) { return p.distance < q.distance; });
            std::stable_sort(pairs.begin(), pairs.end(), [](const PairDic& p, const PairDic& q) { return p.S < q.S; });
            const OTUPtr a = t.byID(pairs[0].i), b = t.byID(pairs[0].j);
            // Lengths come before replace(), while both nodes are still in the list that rest()
            // sums over.
            t.lengths(*a, *b, N, true, true);
            t.replace(a, b, lastID);
        }
        // Fewer than three rows never enter the loop above and give an empty text.
        if (t.gDistanceArray.size() != 3) return {};
        OTU &x = *t.gDistanceArray[0], &y = *t.gDistanceArray[1], &z = *t.gDistanceArray[2];
        // With three nodes left, z is set twice to the same length apart from rounding. For xy =
        // 3, xz = 4, yz = 5 the lengths are x = 1, y = 2, and z = 3 from either call.
        t.lengths(x, z, 3, true, true);
        t.lengths(y, z, 3, true, true);
        return QLatin1Char('(') + newick(x, names) + QLatin1String(", ") + newick(y, names) + QLatin1String(", ") +
               newick(z, names) + QLatin1String(");");
    }
    while (t.gDistanceArray.size() > 1) {
        const qsizetype N = qsizetype(t.gDistanceArray.size());
        std::vector<PairDic> pairs;
        for (qsizetype a = 0; a < N; ++a)
            for (qsizetype b = a + 1; b < N; ++b)
                pairs.push_back({0, key(t.DU(*t.gDistanceArray[size_t(a)], *t.gDistanceArray[size_t(b)])),
                                 t.gDistanceArray[size_t(a)]->ID, t.gDistanceArray[size_t(b)]->ID});
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const PairDic& p, const PairDic& q) { return p.distance < q.distance; });
        // The height is half the truncated key, not half the exact distance: 0.5 gives key 500000
        // and h = 0.25.
        const float h = float(pairs[0].distance) * 0.5f / 1e6f;
        const OTUPtr a = t.byID(pairs[0].i), b = t.byID(pairs[0].j);
        for (const OTUPtr& o : {a, b}) {
            o->averageDistance = h;
            // Both children of a node were given the same height, so reading the first is enough.
            // A pair joined at 0.1 and then joined with c at 0.25 gets a branch of 0.15, while the
            // leaf c gets the full 0.25.
            o->distance = o->count >= 2 ? o->averageDistance - o->children[0]->averageDistance : o->averageDistance;
        }
        t.replace(a, b, lastID);
    }
    const OTU& root = *t.gDistanceArray[0];
    // A single row leaves a lone leaf, which has no children to print.
    if (root.children.empty()) return {};
    return QLatin1Char('(') + newick(*root.children[0], names) + QLatin1String(", ") +
           newick(*root.children[1], names) + QLatin1String(");");
}

} // namespace LiteralTree
