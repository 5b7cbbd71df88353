#include "views/TreeView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// A tree by hand: leaves 0 .. n-1, then inner nodes joining two earlier nodes each.
struct HandTree {
    std::shared_ptr<DistanceTree> tree = std::make_shared<DistanceTree>();
    qsizetype leaves = 0;
    qsizetype leaf(float distance) {
        OTUNode o;
        o.row = leaves++;
        o.ID = o.row + 1;
        o.distance = distance;
        tree->nodes.push_back(o);
        return qsizetype(tree->nodes.size()) - 1;
    }
    qsizetype join(qsizetype a, qsizetype b, float distance, float averageDistance = 0) {
        OTUNode o;
        o.child1 = a;
        o.child2 = b;
        o.count = tree->nodes[size_t(a)].count + tree->nodes[size_t(b)].count;
        o.distance = distance;
        o.averageDistance = averageDistance;
        tree->nodes.push_back(o);
        return qsizetype(tree->nodes.size()) - 1;
    }
    std::vector<QString> names() const {
        std::vector<QString> v;
        for (const OTUNode& o : tree->nodes)
            if (o.isLeaf()) v.push_back(QStringLiteral("n%1").arg(o.row));
        return v;
    }
};

double angleOf(const std::vector<QPointF>& segment) {
    const QPointF d = segment[1] - segment[0];
    double a = std::atan2(d.y(), d.x());
    return a < 0 ? a + 2 * kPi : a;
}
double lengthOf(const std::vector<QPointF>& segment) {
    const QPointF d = segment[1] - segment[0];
    return std::hypot(d.x(), d.y());
}

const FixedTextMetrics kMetrics(7.0, 14.0);
const QRectF kVisible(0, 0, 400, 300);

} // namespace

// The three top branches of a radial picture: wedges by (1 - k) x leaves + 1, summing to the circle.
TEST(TreeView, RadialWedges) {
    HandTree h;
    const qsizetype a = h.leaf(1);
    const qsizetype b = h.join(h.leaf(1), h.leaf(1), 1);
    const qsizetype c = h.join(h.join(h.leaf(1), h.leaf(1), 1), h.leaf(1), 1);
    h.tree->top = {a, b, c};
    TreeView view(&kMetrics);
    view.setTree(h.tree, h.names());
    const struct {
        double k;
        double weights[3];
    } cases[] = {{1.0, {1, 1, 1}}, {0.0, {2, 3, 4}}, {0.5, {1.5, 2, 2.5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        view.setSakura(c.k);
        view.reDrawRect(kVisible);
        const double W = c.weights[0] + c.weights[1] + c.weights[2];
        // Paths in order: a; b and its two leaves; c, its inner node and leaves, its leaf.
        const auto& path = view.branchPath();
        ASSERT_EQ(path.size(), 9u);
        double at = kPi;
        const size_t firstOfTop[3] = {0, 1, 4};
        for (int t = 0; t < 3; ++t) {
            const double half = c.weights[t] * kPi / W;
            EXPECT_NEAR(angleOf(path[firstOfTop[t]]), std::fmod(at + half, 2 * kPi), 1e-9) << t;
            at += 2 * half;
        }
        EXPECT_NEAR(at - kPi, 2 * kPi, 1e-12);
        // The two leaves of b lie symmetric about b's direction.
        const double rb = angleOf(path[1]);
        const double l1 = std::remainder(angleOf(path[2]) - rb, 2 * kPi);
        const double l2 = std::remainder(angleOf(path[3]) - rb, 2 * kPi);
        EXPECT_NEAR(l1, -l2, 1e-9);
    }
}

TEST(TreeView, NegativeBranchIsAsLongInItsOwnDirection) {
    HandTree h;
    h.tree->top = {h.leaf(0.5f), h.leaf(-0.25f), h.leaf(0.5f)};
    TreeView view(&kMetrics);
    view.setTree(h.tree, h.names());
    view.setSakura(1);
    view.reDrawRect(kVisible);
    const auto& path = view.branchPath();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_NEAR(lengthOf(path[1]), 0.25 * view.scale(), 1e-9);
    EXPECT_NEAR(std::remainder(angleOf(path[1]) - 2 * kPi, 2 * kPi), 0, 1e-9); // the middle wedge, not turned back
}

// Labels sit beside the tip: centred above or below a steep branch, beside a flat one.
TEST(TreeView, LabelAnchors) {
    HandTree h;
    h.tree->top = {h.leaf(1), h.leaf(1), h.leaf(1)};
    TreeView view(&kMetrics);
    view.setTree(h.tree, h.names());
    view.setSakura(1); // directions pi + pi/3, 2 pi, pi + 5 pi/3: steep down-left, flat right, steep up-left
    view.reDrawRect(QRectF(0, 0, 2000, 2000));
    const auto& path = view.branchPath();
    ASSERT_EQ(view.gNameArray().size(), 3u);
    const double w = 14, lh = 14; // "n0" in 7-point characters
    const QPointF tip0 = path[0][1], tip1 = path[1][1], tip2 = path[2][1];
    // 4pi/3: steep, going down: centred, below the tip.
    EXPECT_NEAR(view._getRectAt(0).x(), tip0.x() - w / 2, 1e-9);
    EXPECT_NEAR(view._getRectAt(0).y(), tip0.y() - lh, 1e-9);
    // 0: flat, going right: vertically centred, starting at the tip.
    EXPECT_NEAR(view._getRectAt(1).x(), tip1.x(), 1e-9);
    EXPECT_NEAR(view._getRectAt(1).y(), tip1.y() - lh / 2, 1e-9);
    // 8pi/3 = 2pi/3: steep, going up: centred, on the tip.
    EXPECT_NEAR(view._getRectAt(2).x(), tip2.x() - w / 2, 1e-9);
    EXPECT_NEAR(view._getRectAt(2).y(), tip2.y(), 1e-9);
}

TEST(TreeView, TwoLabelsAtOnePointMoveApartUntilFree) {
    std::vector<NameRectDic> labels{{0, 0, 10, 10, "a"}, {0, 0, 10, 10, "b"}};
    int passes = 0;
    while (!TreeView::_nameRectRepelling(labels))
        ++passes;
    EXPECT_EQ(passes, 3);
    // 2 points apart per ordered pair and pass: 4, 8, then 10 (the second pair of the third pass only touches).
    EXPECT_EQ(labels[0].x, -5);
    EXPECT_EQ(labels[0].y, -5);
    EXPECT_EQ(labels[1].x, 5);
    EXPECT_EQ(labels[1].y, 5);
    // Touching edges are no overlap; empty rectangles overlap nothing.
    EXPECT_FALSE(TreeView::intersects(QRectF(0, 0, 10, 10), QRectF(10, 0, 10, 10)));
    EXPECT_FALSE(TreeView::intersects(QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 10)));
}

// The indexed passes move every label exactly as the plain passes do, dense clusters, empty labels and all, up to
// the bound of passes.
TEST(TreeView, IndexedRepellingEqualsThePlainPasses) {
    std::mt19937 rng(9);
    int cut = 0;
    for (int round = 0; round < 46; ++round) {
        // The last rounds: many labels, a few dozen near each, where a label looks again after many moves.
        const bool many = round >= 40;
        const int n = many ? 1200 : 2 + int(rng() % 300);
        const double spread = many ? 150 + double(rng() % 500) : 5 + double(rng() % 400); // one heap to scattered
        std::vector<NameRectDic> labels;
        for (int i = 0; i < n; ++i) {
            const double w = rng() % 10 == 0 ? 0 : 5 + double(rng() % 80);
            labels.push_back({double(rng() % unsigned(spread)) + 0.25 * double(rng() % 4),
                              double(rng() % unsigned(spread)), w, 10 + double(rng() % 10), QString()});
        }
        std::vector<NameRectDic> plain = labels;
        const int maxPasses = 1 + int(rng() % (many ? 12 : 150));
        const int passes = TreeView::repel(labels, maxPasses);
        int plainPasses = 0;
        while (plainPasses < maxPasses) {
            ++plainPasses;
            if (TreeView::_nameRectRepelling(plain)) break;
        }
        EXPECT_EQ(plainPasses, passes) << round;
        std::vector<NameRectDic> next = plain;
        if (passes == maxPasses && !TreeView::_nameRectRepelling(next)) ++cut; // stopped with overlaps left
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(labels[size_t(i)].x, plain[size_t(i)].x) << round << " label " << i;
            ASSERT_EQ(labels[size_t(i)].y, plain[size_t(i)].y) << round << " label " << i;
        }
    }
    EXPECT_GT(cut, 0); // the bound did end some
}

// A label pushed a long way in its own turn meets a label beyond where the turn began, among many labels far away.
TEST(TreeView, ALabelPushedFarMeetsLabelsBeyondItsStart) {
    std::vector<NameRectDic> labels{{0, 0, 40, 10, "i"}};
    // Labels to the left and below, each where i is when its turn comes to it: i moves right and up.
    for (int k = 0; k < 12; ++k)
        labels.push_back({-30.0 + k, k - 5.0, 40, 10, QString()});
    labels.push_back({50, 15, 40, 10, "beyond"}); // 10 right of i at first; i reaches it after 12 pushes
    for (int k = 0; k < 2000; ++k)
        labels.push_back({10000 + 50.0 * (k % 40), 10000 + 20.0 * (k / 40), 40, 10, QString()});
    std::vector<NameRectDic> plain = labels;
    TreeView::repel(labels, 1);
    TreeView::_nameRectRepelling(plain);
    EXPECT_GT(plain[13].x, 50); // the plain pass did push it
    for (size_t i = 0; i < labels.size(); ++i) {
        ASSERT_EQ(labels[i].x, plain[i].x) << i;
        ASSERT_EQ(labels[i].y, plain[i].y) << i;
    }
}

// 2,000 passes at most, fewer for many labels: as many as plain passes compare 10^9 ordered pairs in.
TEST(TreeView, RepellingPassesShrinkWithTheLabels) {
    const std::pair<qsizetype, int> cases[] = {{0, 2000},   {2, 2000},  {300, 2000}, {708, 1998},
                                               {2000, 251}, {16384, 4}, {100000, 1}};
    for (const auto& [labels, passes] : cases)
        EXPECT_EQ(TreeView::repellingPassesFor(labels), passes) << labels;
}

// A radial picture of a computed tree of 250 leaves at five zooms, from one heap to labels far apart: the
// labels stand where the plain passes put them, up to the view's bound.
TEST(TreeView, TreeLabelsStandWhereThePlainPassesPutThem) {
    std::mt19937 rng(5);
    QByteArray ancestor(300, 'A');
    for (char& c : ancestor)
        c = "ACGT"[rng() % 4];
    std::vector<TreeRow> rows;
    std::vector<QString> names;
    for (int i = 0; i < 250; ++i) {
        QByteArray row = ancestor;
        for (char& c : row)
            if (rng() % 40 == 0) c = "ACGT"[rng() % 4];
        rows.push_back({QStringLiteral("row%1").arg(i), row, 0});
        names.push_back(rows.back().name);
    }
    const DistanceOutcome d = TreeDistance::_getDistance(rows, true);
    ASSERT_TRUE(d.ok());
    auto tree = std::make_shared<const DistanceTree>(*TreeBuilder::make(TreeMethod::NeighborJoining)->build(*d.matrix));
    const FixedTextMetrics metrics(7.5, 17);
    TreeView view(&metrics);
    view.setTree(tree, names);
    for (double zoom : {-1.0, 0.0, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(zoom);
        view.setZoom(zoom);
        view.setMaxRepellingPasses(0);
        view.reDrawRect(QRectF(0, 0, 1200, 900));
        std::vector<NameRectDic> plain = view.gNameArray();
        view.setMaxRepellingPasses(-1);
        view.reDrawRect(QRectF(0, 0, 1200, 900));
        const int passes = view.repellingPasses();
        ASSERT_GE(passes, 1);
        ASSERT_LE(passes, TreeView::repellingPassesFor(250));
        for (int p = 0; p < passes; ++p)
            EXPECT_EQ(TreeView::_nameRectRepelling(plain), p == passes - 1 && passes < 2000);
        ASSERT_EQ(plain.size(), view.gNameArray().size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(view.gNameArray()[i].x, plain[i].x) << i;
            ASSERT_EQ(view.gNameArray()[i].y, plain[i].y) << i;
        }
    }
}

TEST(TreeView, UpgmaLeavesEndInOneColumnWithTheirLabels) {
    HandTree h;
    const qsizetype ab = h.join(h.leaf(0.1f), h.leaf(0.1f), 0.15f, 0.25f);
    const qsizetype c = h.leaf(0.25f);
    OTUNode& a = h.tree->nodes[0];
    a.averageDistance = 0.1f;
    h.tree->nodes[1].averageDistance = 0.1f;
    h.tree->nodes[size_t(c)].averageDistance = 0.25f;
    h.tree->top = {h.join(ab, c, 0, 0)};
    h.tree->method = TreeMethod::UPGMA;
    TreeView view(&kMetrics);
    view.setTree(h.tree, h.names());
    view.setSakura(0.1); // m = 3
    view.reDrawRect(kVisible);
    ASSERT_EQ(view.gNameArray().size(), 3u);
    // Every leaf line ends at one x, each label 5 to the right and 7 below its line.
    std::vector<QPointF> tips;
    for (const auto& run : view.branchPath()) {
        const QPointF end = run.back();
        if (run.size() >= 2 && run[run.size() - 2].y() == end.y() && end.x() > run[run.size() - 2].x()) continue;
        tips.push_back(end);
    }
    double tipX = -1e9;
    for (const auto& run : view.branchPath())
        for (const QPointF& p : run)
            tipX = std::max(tipX, p.x());
    for (qsizetype i = 0; i < 3; ++i) {
        const QRectF r = view._getRectAt(i);
        EXPECT_DOUBLE_EQ(r.x(), tipX + 5);
    }
    // Leaves 14 x m apart; the first child below.
    EXPECT_DOUBLE_EQ(view._getRectAt(1).y() - view._getRectAt(0).y(), 14 * 3);
    // The join of a and b is 0.1 from the tips, the root 0.25, its stub 0.01 further.
    const double s = view.scale();
    double minX = 1e9;
    for (const auto& run : view.branchPath())
        for (const QPointF& p : run)
            minX = std::min(minX, p.x());
    EXPECT_NEAR(tipX - minX, 0.26 * s, 1e-4);
    // Centred in the visible area, which stays the frame.
    EXPECT_EQ(view.frame(), kVisible);
}

TEST(TreeView, FrameGrowsForBigTreesAndStaysWithoutOne) {
    HandTree h;
    h.tree->top = {h.leaf(1), h.leaf(1), h.leaf(1)};
    TreeView view(&kMetrics);
    view.setTree(h.tree, h.names());
    view.setZoom(2); // 1,600 points per unit
    view.reDrawRect(kVisible);
    EXPECT_GT(view.frame().width(), kVisible.width());
    EXPECT_TRUE(view.frame().contains(kVisible));
    for (const NameRectDic& l : view.gNameArray())
        EXPECT_TRUE(view.frame().adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(l.rect()));

    // Painting twice draws the same and leaves the layout alone.
    const DrawList first = view.drawRect(kVisible);
    const auto path = view.branchPath();
    EXPECT_EQ(view.drawRect(kVisible).ops.size(), first.ops.size());
    EXPECT_EQ(view.branchPath(), path);

    view.clearTree();
    view.reDrawRect(kVisible);
    EXPECT_EQ(view.frame(), kVisible);
    EXPECT_TRUE(view.branchPath().empty());
    EXPECT_TRUE(view.gNameArray().empty());
    EXPECT_EQ(view.drawRect(kVisible).ops.size(), 1u); // the white ground only
}
