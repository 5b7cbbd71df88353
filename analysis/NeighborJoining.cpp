/*
 * Picks the pair to join in a neighbor-joining step and gives the joined nodes their branch
 * lengths. joinPair takes fresh row sums, searches the live pairs in parallel with one best
 * candidate per worker, merges these and writes two lengths to the tree. finish handles the last
 * three live slots and makes their nodes the top. Both get lengths from _getLengthOf and store
 * them through setLength.
 */
#include "analysis/ParallelFor.h"
#include "analysis/TreeBuilder.h"
#include "analysis/TreeScan.h"

#include <cmath>
#include <tuple>

namespace {
// The best pair a worker saw: the smallest (S key, distance key, order of a, order of b).
struct Candidate {
    qint64 S = std::numeric_limits<qint64>::max(), D = 0, posA = 0, posB = 0;
    qsizetype a = -1, b = -1;
    bool before(const Candidate& o) const { return std::tie(S, D, posA, posB) < std::tie(o.S, o.D, o.posA, o.posB); }
};
} // namespace

// N must be above 2, since 2N - 4 divides. La + Lb gives D: N = 5, D = 6, Ra = 20, Rb = 14 yield
// (18 + 6) / 6 = 4 and (18 - 6) / 6 = 2.
void NeighborJoining::_getLengthOf(TreeReal D, TreeReal Ra, TreeReal Rb, qsizetype N, TreeReal* La, TreeReal* Lb) {
    *La = (TreeReal(N - 2) * D + (Ra - Rb)) / TreeReal(2 * N - 4);
    *Lb = (TreeReal(N - 2) * D - (Ra - Rb)) / TreeReal(2 * N - 4);
}

// The children need their averageDistance first, as its mean is taken off L here; a leaf has
// distance L.
void NeighborJoining::setLength(DistanceTree& tree, qsizetype node, TreeReal L) {
    OTUNode& o = tree.nodes[size_t(node)];
    o.averageDistance = float(L);
    TreeReal C = 0;
    if (!o.isLeaf())
        C = (TreeReal(tree.nodes[size_t(o.child1)].averageDistance) +
             TreeReal(tree.nodes[size_t(o.child2)].averageDistance)) /
            2;
    o.distance = float(L - C);
}

TreeBuilder::Pair NeighborJoining::joinPair(State& s) {
    const qsizetype cap = s.cap, N = s.N;
    m_rest.assign(size_t(cap), 0);
    m_restFloat.assign(size_t(cap), 0);
    m_restOrDead.assign(size_t(cap), -std::numeric_limits<TreeReal>::infinity());
    // Every row sum anew (dead slots hold zeros).
    s.forSlots(64, [&](int, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if (s.pos[size_t(i)] == kDead) continue;
            const TreeReal sum = TreeScan::rowSum(s.row(i), cap);
            // Branch lengths use this full sum; the search uses the float-rounded one in both the
            // cheap and the exact S.
            m_rest[size_t(i)] = sum;
            m_restFloat[size_t(i)] = float(sum);
            m_restOrDead[size_t(i)] = TreeReal(float(sum));
        }
    });
    TreeReal T = 0;
    // A pair counts in two rows, hence the halving: sums 7, 8 and 9 give T = 12.
    for (qsizetype i = 0; i < cap; ++i)
        T += m_rest[size_t(i)];
    T /= 2;

    // A cheap S (a product for the division) passes over every pair; only the pairs it cannot rule out get
    // their exact S, their keys and the comparison. A dead slot's row sum of minus infinity rules it out.
    const TreeReal c = TreeReal(0.5) / TreeReal(N - 2);
    const TreeReal slack = kSlack * (1 + std::abs(2 * T) * c);
    std::vector<Candidate> best(size_t(s.pool->threads()));
    const qint64* pos = s.pos.data();
    const float* rest = m_restFloat.data();
    const TreeReal* restOrDead = m_restOrDead.data();
    s.forSlots(8, [&](int worker, qsizetype begin, qsizetype end) {
        // A further range for the same worker goes on from its best so far.
        Candidate& b = best[size_t(worker)];
        // Below the dead slots' infinity.
        TreeReal bound = b.a >= 0 ? keyLimit(b.S) + slack : std::numeric_limits<TreeReal>::max();
        for (qsizetype i = begin; i < end; ++i) {
            if (pos[i] == kDead) continue;
            const TreeReal* r = s.row(i);
            const TreeReal x = 2 * T - restOrDead[i];
            if (x * c + TreeScan::rowMinimum(r + i + 1, restOrDead + i + 1, TreeReal(0.5), c, cap - i - 1) > bound)
                continue;
            for (qsizetype j = i + 1; j < cap; ++j) {
                if ((x - restOrDead[j]) * c + TreeReal(0.5) * r[j] > bound) continue;
                // The order in pos, not the slot number, decides which of the two is a.
                const bool iFirst = pos[i] < pos[j];
                const qsizetype a = iFirst ? i : j, bb = iFirst ? j : i;
                const TreeReal D = r[j];
                const Candidate here{key(sumBetween(T, rest[a], rest[bb], D, N)), key(D), pos[a], pos[bb], a, bb};
                if (b.a >= 0 && !here.before(b)) continue;
                b = here;
                bound = keyLimit(b.S) + slack;
            }
        }
    });
    // Equal S is settled by distance, then by order, not by which worker saw the pair.
    Candidate best1;
    for (const Candidate& w : best)
        if (w.a >= 0 && (best1.a < 0 || w.before(best1))) best1 = w;

    TreeReal La = 0, Lb = 0;
    _getLengthOf(s.row(best1.a)[best1.b], m_rest[size_t(best1.a)], m_rest[size_t(best1.b)], N, &La, &Lb);
    setLength(s.tree, s.node[size_t(best1.a)], La);
    setLength(s.tree, s.node[size_t(best1.b)], Lb);
    return {best1.a, best1.b};
}

void NeighborJoining::finish(State& s) {
    const std::vector<qsizetype> live = s.liveInOrder();
    if (live.size() != 3) return;
    const qsizetype x = live[0], y = live[1], z = live[2];
    auto D = [&s](qsizetype i, qsizetype j) { return s.row(i)[j]; };
    const TreeReal Rx = D(x, y) + D(x, z), Ry = D(y, x) + D(y, z), Rz = D(z, x) + D(z, y);
    TreeReal L1 = 0, L2 = 0;
    _getLengthOf(D(x, z), Rx, Rz, 3, &L1, &L2);
    setLength(s.tree, s.node[size_t(x)], L1);
    setLength(s.tree, s.node[size_t(z)], L2);
    // z is set twice, to the same length but for rounding: xy = 3, xz = 4, yz = 5 give x = 1, y =
    // 2, z = 3.
    _getLengthOf(D(y, z), Ry, Rz, 3, &L1, &L2);
    setLength(s.tree, s.node[size_t(y)], L1);
    setLength(s.tree, s.node[size_t(z)], L2);
    s.tree.top = {s.node[size_t(x)], s.node[size_t(y)], s.node[size_t(z)]};
}
