/*
 * Finds the closest pair of live slots for each UPGMA join and sets the heights of the two nodes
 * joined. joinPair has workers scan the rows above the diagonal, each keeping its own best
 * candidate, and then merges these into one pair. finish makes the last live slot's node the top
 * of the tree.
 */
#include "analysis/ParallelFor.h"
#include "analysis/TreeBuilder.h"
#include "analysis/TreeScan.h"

#include <cmath>
#include <tuple>

namespace {
// The best pair a worker saw: the smallest (distance key, order of a, order of b).
struct Candidate {
    qint64 D = std::numeric_limits<qint64>::max(), posA = 0, posB = 0;
    qsizetype a = -1, b = -1;
    bool before(const Candidate& o) const { return std::tie(D, posA, posB) < std::tie(o.D, o.posA, o.posB); }
};
} // namespace

// With a count of 2 or more this is the node's height less its first child's: 5 over a child at 3
// gives 2. Below 2 the height itself is taken and child1 is not read.
void UPGMA::_setUPGMADistanceOf(DistanceTree& tree, qsizetype node) {
    OTUNode& o = tree.nodes[size_t(node)];
    o.distance = o.count >= 2 ? o.averageDistance - tree.nodes[size_t(o.child1)].averageDistance : o.averageDistance;
}

TreeBuilder::Pair UPGMA::joinPair(State& s) {
    const qsizetype cap = s.cap;
    std::vector<Candidate> best(size_t(s.pool->threads()));
    const qint64* pos = s.pos.data();
    // Dead slots hold infinity: no bound lets them through.
    s.forSlots(8, [&](int worker, qsizetype begin, qsizetype end) {
        Candidate& b = best[size_t(worker)];
        // Below the dead slots' infinity.
        TreeReal bound =
            b.a >= 0 ? keyLimit(b.D) + kSlack * (1 + std::abs(keyLimit(b.D))) : std::numeric_limits<TreeReal>::max();
        for (qsizetype i = begin; i < end; ++i) {
            if (pos[i] == kDead) continue;
            const TreeReal* r = s.row(i);
            if (TreeScan::rowMinimum(r + i + 1, nullptr, 1, 0, cap - i - 1) > bound) continue;
            for (qsizetype j = i + 1; j < cap; ++j) {
                if (r[j] > bound) continue;
                // The pair is ordered by pos, not by slot number, so a is the earlier one even
                // when its slot is higher.
                const bool iFirst = pos[i] < pos[j];
                const Candidate here{key(r[j]), iFirst ? pos[i] : pos[j], iFirst ? pos[j] : pos[i], iFirst ? i : j,
                                     iFirst ? j : i};
                if (b.a >= 0 && !here.before(b)) continue;
                b = here;
                bound = keyLimit(b.D) + kSlack * (1 + std::abs(keyLimit(b.D)));
            }
        }
    });
    Candidate c;
    for (const Candidate& w : best)
        if (w.a >= 0 && (c.a < 0 || w.before(c))) c = w;

    const float h = height(c.D);
    for (qsizetype slot : {c.a, c.b}) {
        // The height must be in place first, as the distance is derived from it.
        s.at(slot).averageDistance = h;
        _setUPGMADistanceOf(s.tree, s.node[size_t(slot)]);
    }
    return {c.a, c.b};
}

void UPGMA::finish(State& s) {
    const std::vector<qsizetype> live = s.liveInOrder();
    if (live.size() == 1) s.tree.top = {s.node[size_t(live[0])]};
}
