/*
 * Joins the rows of a distance matrix pair by pair into a tree, and prints trees as Newick text.
 * Each slot of the State holds one node and its matrix row. A step takes two slots from the
 * method's joinPair, and join writes the merged node over the first and marks the second dead.
 * compact now and then drops dead slots and renumbers the rest, so slot numbers last only until
 * then, while indexes into tree.nodes stay valid. The text starts from tree.top, which build
 * leaves to finish.
 */
#include "analysis/TreeBuilder.h"

#include "analysis/ParallelFor.h"

#include <algorithm>
#include <charconv>
#include <thread>

QString newickLabel(const QString& name) {
    static const QString special = QStringLiteral("()[]':;,");
    const bool plain =
        std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() || special.contains(c); });
    if (plain) return name;
    QString quoted = name;
    // Doubling comes before the outer quotes are added, or those would be doubled too: 5' end
    // becomes '5'' end'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString formatLength(double length) {
    // A node's float length needs at most 46 characters here: a sign, 39 digits, the point and
    // five decimals. to_chars writes no terminator, so the text's length comes from r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, length, std::chars_format::fixed, 5);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString _getNewickString(const DistanceTree& tree, qsizetype node, const std::vector<QString>& names) {
    const OTUNode& o = tree.nodes[size_t(node)];
    if (o.isLeaf()) return newickLabel(names[size_t(o.row)]) + QLatin1Char(':') + formatLength(o.distance);
    return QLatin1Char('(') + _getNewickString(tree, o.child1, names) + QLatin1String(", ") +
           _getNewickString(tree, o.child2, names) + QLatin1String("):") + formatLength(o.distance);
}

QString treeText(const DistanceTree& tree, const std::vector<QString>& names) {
    QStringList parts;
    if (tree.method == TreeMethod::UPGMA) {
        if (tree.top.size() != 1) return {};
        const OTUNode& root = tree.nodes[size_t(tree.top[0])];
        if (root.isLeaf()) return {};
        parts << _getNewickString(tree, root.child1, names) << _getNewickString(tree, root.child2, names);
    } else {
        if (tree.top.size() != 3) return {};
        for (qsizetype t : tree.top)
            parts << _getNewickString(tree, t, names);
    }
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1String(");");
}

std::unique_ptr<TreeBuilder> TreeBuilder::make(int method) {
    if (method == TreeMethod::UPGMA) return std::make_unique<UPGMA>();
    return std::make_unique<NeighborJoining>();
}

void TreeBuilder::State::forSlots(qsizetype chunk, const std::function<void(int, qsizetype, qsizetype)>& body) {
    constexpr qsizetype kParallelSlots = 1024;
    if (cap < kParallelSlots)
        body(0, 0, cap);
    else
        pool->run(cap, chunk, body);
}

std::vector<qsizetype> TreeBuilder::State::liveInOrder() const {
    std::vector<qsizetype> live;
    for (qsizetype i = 0; i < cap; ++i)
        if (pos[size_t(i)] != kDead) live.push_back(i);
    // Positions come from a counter that only grows, so no two live slots tie. With positions 0 1
    // 2 3, joining slots 0 and 2 gives slot 0 position 4, and the order becomes slots 1, 3, 0.
    std::sort(live.begin(), live.end(), [this](qsizetype x, qsizetype y) { return pos[size_t(x)] < pos[size_t(y)]; });
    return live;
}

std::optional<DistanceTree> TreeBuilder::build(DistanceMatrix M, const std::atomic<bool>* running,
                                               const std::function<void(double)>& progress, int threads) {
    const qsizetype n = M.n;
    // Each step reads the whole reduced matrix twice and waits for every worker: a few threads fill the memory
    // bus, and more of them only wait on each other, the more so on a busy machine.
    constexpr int kMaxJoinThreads = 4;
    const int wanted = threads > 0 ? threads : int(std::thread::hardware_concurrency());
    ParallelFor pool(n >= 256 ? std::clamp(wanted, 1, kMaxJoinThreads) : 1);
    State s;
    s.pool = &pool;
    s.cap = n;
    s.N = n;
    s.d = std::move(M.d);
    s.tree.method = remaining() == 1 ? TreeMethod::UPGMA : TreeMethod::NeighborJoining;
    // n leaves and at most n - 1 joins fit in this, so the node array never moves while a step
    // holds references into it.
    s.tree.nodes.reserve(size_t(2 * n));
    for (qsizetype i = 0; i < n; ++i) {
        OTUNode leaf;
        leaf.row = i;
        leaf.ID = i + 1;
        s.tree.nodes.push_back(leaf);
        s.node.push_back(i);
        s.pos.push_back(s.nextPos++);
        s.row(i)[i] = 0;
    }
    if (n < qsizetype(remaining())) return std::nullopt;
    const qsizetype steps = n - remaining();
    for (qsizetype step = 0; s.N > remaining(); ++step) {
        if (running && !running->load(std::memory_order_relaxed)) return std::nullopt;
        join(s, joinPair(s));
        // With cap 100 the slots shrink at N = 75, then from 75 at N = 56. This has to wait until
        // join is done with the pair, whose slot numbers it invalidates.
        if (s.N * 4 <= s.cap * 3 && s.cap > 64) compact(s);
        if (progress) progress(double(step + 1) / double(steps));
    }
    finish(s);
    return std::move(s.tree);
}

void TreeBuilder::join(State& s, Pair p) {
    OTUNode& a = s.at(p.a);
    OTUNode& b = s.at(p.b);
    OTUNode u;
    u.child1 = s.node[size_t(p.a)];
    u.child2 = s.node[size_t(p.b)];
    u.count = a.count + b.count;
    u.ID = qint64(s.tree.nodes.size()) + 1;
    const qint64 na = a.count, nb = b.count;
    TreeReal* ra = s.row(p.a);
    TreeReal* rb = s.row(p.b);
    for (qsizetype k = 0; k < s.cap; ++k) {
        if (k == p.a || k == p.b || s.pos[size_t(k)] == kDead) continue;
        // Rows a and b supply every distance needed, because the matrix is symmetric; each result
        // goes to both row a and column a to keep it so.
        const TreeReal m = mergedDistance(ra[k], rb[k], na, nb);
        ra[k] = m;
        s.row(k)[p.a] = m;
    }
    // A zero adds nothing to a row sum, and infinity is never below a live distance, so a loop can
    // pass over dead slots without testing for them.
    const TreeReal dead = deadValue();
    for (qsizetype k = 0; k < s.cap; ++k) {
        rb[k] = dead;
        s.row(k)[p.b] = dead;
    }
    ra[p.a] = 0;
    ra[p.b] = dead;
    s.tree.nodes.push_back(u);
    s.node[size_t(p.a)] = qsizetype(s.tree.nodes.size()) - 1;
    s.pos[size_t(p.a)] = s.nextPos++;
    s.pos[size_t(p.b)] = kDead;
    --s.N;
}

// Fewer slots once a quarter of them are dead: the live ones move together, in gDistanceArray order, in the
// matrix's own storage.
void TreeBuilder::compact(State& s) {
    const std::vector<qsizetype> live = s.liveInOrder();
    const qsizetype m = qsizetype(live.size()), cap = s.cap;
    // Each live row's live entries to its front, in order.
    std::vector<TreeReal> tmp(static_cast<size_t>(m));
    // The gathered entries go through tmp because live is not sorted by slot: with live 2, 0,
    // writing entry 2 straight to place 0 would lose the entry still needed for place 1.
    for (qsizetype r : live) {
        TreeReal* row = s.row(r);
        for (qsizetype j = 0; j < m; ++j)
            tmp[size_t(j)] = row[live[size_t(j)]];
        std::copy(tmp.begin(), tmp.end(), row);
    }
    // Slot i takes the row of slot from[i]: live[i] for the first m, the dead slots after them; the rows move
    // along the cycles of that permutation.
    std::vector<qsizetype> from(live.begin(), live.end());
    std::vector<char> isLive(static_cast<size_t>(cap), 0);
    for (qsizetype r : live)
        isLive[size_t(r)] = 1;
    for (qsizetype r = 0; r < cap; ++r)
        if (!isLive[size_t(r)]) from.push_back(r);
    std::vector<char> done(static_cast<size_t>(cap), 0);
    // With cap 4 and live 2, 0, 3, from is 2, 0, 3, 1. Row 0 is saved, then row 2 goes to 0, 3 to
    // 2, 1 to 3, and the saved row to 1. Cycles among dead slots alone are never started.
    for (qsizetype start = 0; start < m; ++start) {
        if (done[size_t(start)] || from[size_t(start)] == start) continue;
        std::copy(s.row(start), s.row(start) + m, tmp.begin());
        qsizetype i = start;
        while (from[size_t(i)] != start) {
            std::copy(s.row(from[size_t(i)]), s.row(from[size_t(i)]) + m, s.row(i));
            done[size_t(i)] = 1;
            i = from[size_t(i)];
        }
        std::copy(tmp.begin(), tmp.end(), s.row(i));
        done[size_t(i)] = 1;
    }
    // Rows of m entries, packed: row i moves down from i x cap to i x m, past rows already moved.
    for (qsizetype i = 1; i < m; ++i)
        std::copy(s.row(i), s.row(i) + m, s.d.data() + size_t(i * m));
    s.d.resize(size_t(m * m));
    std::vector<qsizetype> node(static_cast<size_t>(m));
    std::vector<qint64> pos(static_cast<size_t>(m));
    for (qsizetype i = 0; i < m; ++i) {
        node[size_t(i)] = s.node[size_t(live[size_t(i)])];
        pos[size_t(i)] = s.pos[size_t(live[size_t(i)])];
    }
    s.node = std::move(node);
    s.pos = std::move(pos);
    // row() strides by cap, so this changes only after the last move at the old width.
    s.cap = m;
}
