#include "analysis/ParallelFor.h"
#include "analysis/TreeBuilder.h"

#include <tuple>

namespace {
// The best pair a worker saw: the smallest (S key, distance key, order of a, order of b).
struct Candidate {
    qint64 S = std::numeric_limits<qint64>::max(), D = 0, posA = 0, posB = 0;
    qsizetype a = -1, b = -1;
    bool before(const Candidate& o) const { return std::tie(S, D, posA, posB) < std::tie(o.S, o.D, o.posA, o.posB); }
};
} // namespace

void NeighborJoining::_getLengthOf(TreeReal D, TreeReal Ra, TreeReal Rb, qsizetype N, TreeReal* La, TreeReal* Lb) {
    *La = (TreeReal(N - 2) * D + (Ra - Rb)) / TreeReal(2 * N - 4);
    *Lb = (TreeReal(N - 2) * D - (Ra - Rb)) / TreeReal(2 * N - 4);
}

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
    // Every row sum anew (dead slots hold zeros).
    s.pool->run(cap, 64, [&](int, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if (s.pos[size_t(i)] == kDead) continue;
            const TreeReal* r = s.row(i);
            TreeReal sum = 0;
            for (qsizetype k = 0; k < cap; ++k)
                sum += r[k];
            m_rest[size_t(i)] = sum;
            m_restFloat[size_t(i)] = float(sum);
        }
    });
    TreeReal T = 0;
    for (qsizetype i = 0; i < cap; ++i)
        T += m_rest[size_t(i)];
    T /= 2;

    std::vector<Candidate> best(size_t(s.pool->threads()));
    const qint64* pos = s.pos.data();
    const float* rest = m_restFloat.data();
    s.pool->run(cap, 16, [&](int worker, qsizetype begin, qsizetype end) {
        Candidate& c = best[size_t(worker)];
        for (qsizetype i = begin; i < end; ++i) {
            const qint64 pi = pos[i];
            if (pi == kDead) continue;
            const TreeReal* r = s.row(i);
            for (qsizetype j = 0; j < cap; ++j) {
                if (pos[j] <= pi) continue;
                const TreeReal D = r[j];
                const qint64 Skey = key(sumBetween(T, rest[i], rest[j], D, N));
                if (Skey > c.S) continue;
                const Candidate here{Skey, key(D), pi, pos[j], i, j};
                if (here.before(c)) c = here;
            }
        }
    });
    Candidate c;
    for (const Candidate& w : best)
        if (w.a >= 0 && (c.a < 0 || w.before(c))) c = w;

    TreeReal La = 0, Lb = 0;
    _getLengthOf(s.row(c.a)[c.b], m_rest[size_t(c.a)], m_rest[size_t(c.b)], N, &La, &Lb);
    setLength(s.tree, s.node[size_t(c.a)], La);
    setLength(s.tree, s.node[size_t(c.b)], Lb);
    return {c.a, c.b};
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
    _getLengthOf(D(y, z), Ry, Rz, 3, &L1, &L2);
    setLength(s.tree, s.node[size_t(y)], L1);
    setLength(s.tree, s.node[size_t(z)], L2);
    s.tree.top = {s.node[size_t(x)], s.node[size_t(y)], s.node[size_t(z)]};
}
