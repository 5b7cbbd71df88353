#pragma once

#include "analysis/TreeDistance.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class ParallelFor;

// The tags of the method menu.
namespace TreeMethod {
constexpr int NeighborJoining = 0;
constexpr int UPGMA = 1;
} // namespace TreeMethod

// One node of a tree (OTUDic).
struct OTUNode {
    qsizetype child1 = -1, child2 = -1; // an inner node's children, as indexes of DistanceTree::nodes
    qsizetype row = -1;                 // a leaf's row
    qint64 count = 1;                   // leaves below
    qint64 ID = 0;                      // leaves 1 .. n in row order, joined nodes n + 1, ... as they are made
    float averageDistance = 0;          // neighbour joining: the raw length L; UPGMA: the height of the join
    float distance = 0;                 // the branch to the parent
    bool isLeaf() const { return child1 < 0; }
};

// A joined tree: its nodes, leaves first in row order, then the joined ones as they were made; top is what
// remains of gDistanceArray at the end: three nodes for neighbour joining, the root for UPGMA.
struct DistanceTree {
    int method = TreeMethod::NeighborJoining;
    std::vector<OTUNode> nodes;
    std::vector<qsizetype> top;
    bool empty() const { return top.empty(); }
};

// A name as a Newick reader takes it: names with a blank or any of ( ) [ ] ' : ; , are quoted, inner quotes doubled.
QString newickLabel(const QString& name);
// A length as the tree text prints it: five decimals and a point in every locale.
QString formatLength(double length);
// _getNewickString: a leaf "name:length", an inner node "(child, child):length".
QString _getNewickString(const DistanceTree& tree, qsizetype node, const std::vector<QString>& names);
// The tree text: "(x, y, z);" for neighbour joining, "(a, b);" for UPGMA; empty for an empty tree.
QString treeText(const DistanceTree& tree, const std::vector<QString>& names);

// Joins the rows of a distance matrix into a tree, one pair per step, on a matrix reduced as it goes. The
// methods differ only in the pair that joins, the lengths they give it and the distance of the joined node.
class TreeBuilder {
public:
    virtual ~TreeBuilder() = default;
    static std::unique_ptr<TreeBuilder> make(int method);

    // The tree of the matrix, joined in the matrix's own storage (pass it moved when it is not needed again);
    // none when the running flag was cleared. threads 0: one per processor.
    std::optional<DistanceTree> build(DistanceMatrix M, const std::atomic<bool>* running = nullptr,
                                      const std::function<void(double)>& progress = {}, int threads = 0);

protected:
    static constexpr qint64 kDead = std::numeric_limits<qint64>::min();

    // The reduced matrix over slots; dead slots have zero rows and columns and the position kDead.
    struct State {
        qsizetype cap = 0; // slots
        qsizetype N = 0;   // live nodes
        std::vector<TreeReal> d;
        std::vector<qsizetype> node; // the node in each slot
        std::vector<qint64> pos;     // its place in gDistanceArray order
        qint64 nextPos = 0;
        DistanceTree tree;
        ParallelFor* pool = nullptr;
        TreeReal* row(qsizetype i) { return d.data() + size_t(i * cap); }
        // A loop over the slots: on the pool while the matrix is large, on this thread once waking the
        // workers costs more than the loop.
        void forSlots(qsizetype chunk, const std::function<void(int, qsizetype, qsizetype)>& body);
        OTUNode& at(qsizetype slot) { return tree.nodes[size_t(node[size_t(slot)])]; }
        std::vector<qsizetype> liveInOrder() const;
    };
    struct Pair {
        qsizetype a = -1, b = -1; // slots, a the earlier in gDistanceArray
    };

    // Nodes left when joining stops (3 or 1).
    virtual qsizetype remaining() const = 0;
    // The pair that joins, with the lengths of its two nodes set.
    virtual Pair joinPair(State& s) = 0;
    // The distance of the node joined from a and b to another node.
    virtual TreeReal mergedDistance(TreeReal dak, TreeReal dbk, qint64 countA, qint64 countB) const = 0;
    // The remaining nodes' lengths and gDistanceArray's last state.
    virtual void finish(State& s) = 0;

    // The key of a value: value x 1e6, truncated toward zero.
    static qint64 key(TreeReal v) { return qint64(v * TreeReal(1000000)); }
    // Values above this have a key above K.
    static TreeReal keyLimit(qint64 K) { return TreeReal(K >= 0 ? K + 1 : K) / TreeReal(1000000); }
    // Room for the rounding of a cheaper formula of the same value.
    static constexpr TreeReal kSlack = sizeof(TreeReal) == 4 ? TreeReal(1e-4) : TreeReal(1e-9);
    // What dead slots of the reduced matrix hold.
    virtual TreeReal deadValue() const { return 0; }

private:
    void join(State& s, Pair p);
    void compact(State& s);
};

// Neighbour joining: the pair of the smallest S, then distance, then order; the joined node takes the children's mean.
class NeighborJoining final : public TreeBuilder {
public:
    // The lengths of the pair (a, b) among N nodes, from D(a, b) and the row sums Ra and Rb.
    static void _getLengthOf(TreeReal D, TreeReal Ra, TreeReal Rb, qsizetype N, TreeReal* La, TreeReal* Lb);
    // S of a pair from T, the stored float row sums and D.
    static TreeReal sumBetween(TreeReal T, float restA, float restB, TreeReal D, qsizetype N) {
        return (2 * T - TreeReal(restA) - TreeReal(restB)) * TreeReal(0.5) / TreeReal(N - 2) + TreeReal(0.5) * D;
    }
    // The node's branch from its raw length: L minus the mean raw length of its children.
    static void setLength(DistanceTree& tree, qsizetype node, TreeReal L);

protected:
    qsizetype remaining() const override { return 3; }
    Pair joinPair(State& s) override;
    TreeReal mergedDistance(TreeReal dak, TreeReal dbk, qint64, qint64) const override { return (dak + dbk) / 2; }
    void finish(State& s) override;

private:
    std::vector<TreeReal> m_rest;       // row sums of the step
    std::vector<float> m_restFloat;     // as stored
    std::vector<TreeReal> m_restOrDead; // the stored sums, minus infinity for dead slots
};

// UPGMA: the pair of the smallest distance, then order; the joined node takes the leaf-weighted mean.
class UPGMA final : public TreeBuilder {
public:
    // The height of a join from its distance key, in single precision.
    static float height(qint64 distanceKey) { return float(distanceKey) * 0.5f / 1e6f; }
    // _setUPGMADistanceOf: the branch from a node's new height down to its own join.
    static void _setUPGMADistanceOf(DistanceTree& tree, qsizetype node);

protected:
    qsizetype remaining() const override { return 1; }
    Pair joinPair(State& s) override;
    TreeReal mergedDistance(TreeReal dak, TreeReal dbk, qint64 na, qint64 nb) const override {
        return (TreeReal(na) * dak + TreeReal(nb) * dbk) / TreeReal(na + nb);
    }
    void finish(State& s) override;
    TreeReal deadValue() const override { return std::numeric_limits<TreeReal>::infinity(); }
};
