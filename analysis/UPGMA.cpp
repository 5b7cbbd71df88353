#include "analysis/ParallelFor.h"
#include "analysis/TreeBuilder.h"

#include <tuple>

namespace {
// The best pair a worker saw: the smallest (distance key, order of a, order of b).
struct Candidate {
    qint64 D = std::numeric_limits<qint64>::max(), posA = 0, posB = 0;
    qsizetype a = -1, b = -1;
    bool before(const Candidate& o) const { return std::tie(D, posA, posB) < std::tie(o.D, o.posA, o.posB); }
};
} // namespace

void UPGMA::_setUPGMADistanceOf(DistanceTree& tree, qsizetype node) {
    OTUNode& o = tree.nodes[size_t(node)];
    o.distance = o.count >= 2 ? o.averageDistance - tree.nodes[size_t(o.child1)].averageDistance : o.averageDistance;
}

TreeBuilder::Pair UPGMA::joinPair(State& s) {
    const qsizetype cap = s.cap;
    std::vector<Candidate> best(size_t(s.pool->threads()));
    const qint64* pos = s.pos.data();
    s.pool->run(cap, 16, [&](int worker, qsizetype begin, qsizetype end) {
        Candidate& c = best[size_t(worker)];
        for (qsizetype i = begin; i < end; ++i) {
            const qint64 pi = pos[i];
            if (pi == kDead) continue;
            const TreeReal* r = s.row(i);
            for (qsizetype j = 0; j < cap; ++j) {
                if (pos[j] <= pi) continue;
                const qint64 Dkey = key(r[j]);
                if (Dkey > c.D) continue;
                const Candidate here{Dkey, pi, pos[j], i, j};
                if (here.before(c)) c = here;
            }
        }
    });
    Candidate c;
    for (const Candidate& w : best)
        if (w.a >= 0 && (c.a < 0 || w.before(c))) c = w;

    const float h = height(c.D);
    for (qsizetype slot : {c.a, c.b}) {
        s.at(slot).averageDistance = h;
        _setUPGMADistanceOf(s.tree, s.node[size_t(slot)]);
    }
    return {c.a, c.b};
}

void UPGMA::finish(State& s) {
    const std::vector<qsizetype> live = s.liveInOrder();
    if (live.size() == 1) s.tree.top = {s.node[size_t(live[0])]};
}
