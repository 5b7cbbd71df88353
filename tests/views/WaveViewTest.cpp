/*
 * Checks how trace reads are laid out in a grid of panels and turned into draw operations. Each
 * case fills a dictionary shared with the view, picks a column with setgPosition, calls drawRect,
 * then inspects the returned panels and their operations; the order matters because the column
 * decides which reads get a panel and where their windows lie. In the expected numbers y grows
 * upwards, so a panel's rect.y() is its lower edge. The clip rule is also driven directly, sample
 * by sample, and the last test compares whole windows with the output of an external program.
 */
#include "views/WaveView.h"

#include "formats/TraceReaders.h"
#include "support/TraceDump.h"
#include "views/ViewFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using alxtest::row;

namespace {

SharedArray<SeqSample> samples(std::vector<SeqSample> v) {
    return SharedArray<SeqSample>(std::move(v));
}

// A trace read: peaks 10 samples apart from sample 5, every channel a copy of `channel`.
SequencePtr read(const char* name, const char* residues, qint64 front, std::vector<SeqSample> channel = {},
                 std::optional<qint64> direction = {}) {
    // With ten residues the peaks lie at 5, 15 .. 95 and the default channel has 110 samples, so
    // the last peak still has samples after it.
    SequencePtr s = row(name, residues, front);
    const qint64 n = qint64(strlen(residues));
    std::vector<SeqPos> pos;
    for (qint64 q = 0; q < n; ++q)
        pos.push_back(SeqPos(5 + 10 * q));
    if (channel.empty()) channel.assign(size_t(10 * n + 10), 100);
    SequenceDic dic;
    dic.waveSamples = qint64(channel.size());
    dic.direction = direction;
    s->setgSequenceDic(dic);
    s->setPosition(SharedArray<SeqPos>(pos));
    // samples() takes its vector by value, so each of the four channels gets its own copy and a
    // test can replace one channel without touching the others.
    for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
        ((*s).*set)(samples(channel));
    return s;
}

// The view keeps a pointer to metrics, so metrics must stay declared before it: members are built
// in this order and destroyed in reverse. The view is given the dictionary while it is still
// empty; reads added later reach it through the shared pointer.
struct Wave {
    std::shared_ptr<FactorDic> dic = std::make_shared<FactorDic>();
    FixedTextMetrics metrics{7.0, 14.0};
    WaveView view{&metrics};
    Wave() { view.setFactorDic(dic); }
    void add(const SequencePtr& s) {
        dic->gSequenceArray.push_back(s);
        dic->gSuperSeqArray.push_back(s);
    }
};

// The texts of the draw list, in order.
std::vector<const DrawOp*> texts(const DrawList& list) {
    // The pointers refer into list.ops, so the list must outlive them and stay unchanged. Residue
    // letters are Glyph operations and are left out here; names and numbers are Text.
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : list.ops)
        if (op.kind == DrawOp::Text) out.push_back(&op);
    return out;
}

TEST(WaveView, GridColumnsRowsAndSkippedReads) {
    Wave w;
    for (const char* name : {"r1", "r2", "r3", "r4", "r5"})
        w.add(read(name, "ACGTACGTAC", 0));
    w.add(read("late", "ACGT", 20)); // its residues start after the cursor column
    w.add(read("short", "AC", 0));   // and end before it
    w.add(row("plain", "ACGTACGTAC"));
    // Column 5 is counted from 1 and falls on residue 4 of r1 to r5. The plain row has a residue
    // there too but no trace, so five of the eight rows get a panel.
    w.view.setgPosition(nullptr, 5);
    WaveControls c;
    // One here gives two columns of 400 points, and zero below gives one. Five panels in two
    // columns need three rows, and AutoFit shares the 600 points among them, 200 each.
    c.numPop = 1;
    c.AutoFit = true;
    const WaveLayout l = w.view.drawRect(QRectF(0, 0, 800, 600), c, false);
    ASSERT_EQ(l.panels.size(), 5u);
    EXPECT_EQ(l.frame, QRectF(0, 0, 800, 600));
    EXPECT_FALSE(l.sHightEnabled);
    EXPECT_FALSE(l.sPeakHightEnabled);
    // Three grid rows: reads 1-3 down the first column, 4 and 5 down the second.
    const QRectF expected[] = {
        {0, 400, 400, 200}, {0, 200, 400, 200}, {0, 0, 400, 200}, {400, 400, 400, 200}, {400, 200, 400, 200}};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(l.panels[k].rect, expected[k]) << k;

    c.AutoFit = false;
    c.sHight = 150;
    c.numPop = 0;
    c.AutoPeakFit = false;
    const WaveLayout fixed = w.view.drawRect(QRectF(0, 0, 800, 600), c, false);
    // Five panels in a single column, 150 points each, so the frame outgrows the 600 visible
    // points.
    EXPECT_EQ(fixed.frame.height(), 750);
    EXPECT_TRUE(fixed.sHightEnabled);
    EXPECT_TRUE(fixed.sPeakHightEnabled);
    // No panel: one empty grid row.
    w.view.setgPosition(nullptr, 500);
    EXPECT_TRUE(w.view.drawRect(QRectF(0, 0, 800, 600), c, false).panels.empty());
    // The frame is 150 high although 600 points are visible: with a fixed panel height it follows
    // the rows and is not stretched to the view.
    EXPECT_EQ(w.view.drawRect(QRectF(0, 0, 800, 600), c, false).frame.height(), 150);
}

TEST(WaveView, OnlyPanelsInSightAreDrawn) {
    Wave w;
    for (int i = 0; i < 300; ++i)
        w.add(read("r", "ACGTACGTAC", 0));
    w.view.setgPosition(nullptr, 5);
    WaveControls c;
    c.AutoFit = false;
    c.sHight = 100;
    // 300 rows of panels, 30,000 points high; 250 points of it show, from 1,000 above the bottom.
    const WaveLayout l = w.view.drawRect(QRectF(0, 0, 400, 250), c, false, QRectF(0, 1000, 400, 250));
    ASSERT_EQ(l.panels.size(), 300u);
    EXPECT_EQ(l.frame.height(), 30000);
    int drawn = 0;
    for (const WavePanel& p : l.panels) {
        // bottom() is y plus height, here the panel's upper edge. The comparisons are strict, so
        // the panel from 900 to 1000 only touches the visible strip and must stay undrawn; those
        // starting at 1000, 1100 and 1200 make the three counted below.
        const bool inSight = p.rect.bottom() > 1000 && p.rect.top() < 1250;
        // Every panel stays in the list, and an empty range of operations marks one that was not
        // drawn.
        EXPECT_EQ(p.endOp > p.firstOp, inSight) << p.rect.y();
        drawn += p.endOp > p.firstOp;
    }
    EXPECT_EQ(drawn, 3);
    // AutoFit with more panels than points of height: the panels are placed, none is drawn.
    c.AutoFit = true;
    // 250 points shared by 300 panels leave less than one point for each.
    const WaveLayout fitted = w.view.drawRect(QRectF(0, 0, 400, 250), c, false);
    for (const WavePanel& p : fitted.panels)
        EXPECT_EQ(p.firstOp, p.endOp);
}

TEST(WaveView, WindowNamesLettersAndNumbers) {
    Wave w;
    SequencePtr fwd = read("fwd", "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC", 0, {}, 1);
    SequencePtr rev = read("rev", "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC", 0, {}, -1);
    w.add(fwd);
    w.add(rev);
    // The window is centred on the peak of the chosen residue. At 200 the 400-point panel spans
    // 400 samples, 205 - 200 to 205 + 200; at 400 each sample takes two points, so it spans only
    // 105 to 305.
    w.view.setgPosition(fwd, 21); // residue 20, peak 205
    WaveControls c;
    c.AutoFit = false;
    c.sHight = 100;
    c.sWidht = 200;
    WaveLayout l = w.view.drawRect(QRectF(0, 0, 400, 200), c, false);
    ASSERT_EQ(l.panels.size(), 2u);
    EXPECT_EQ(l.panels[0].s, 5);
    EXPECT_EQ(l.panels[0].e, 405);
    c.sWidht = 400; // 200 samples, two points apart
    l = w.view.drawRect(QRectF(0, 0, 400, 200), c, false);
    EXPECT_EQ(l.panels[0].s, 105);
    EXPECT_EQ(l.panels[0].e, 305);
    const auto t = texts(l.list);
    EXPECT_EQ(t.front()->text, QStringLiteral("fwd ->"));
    std::vector<QString> all;
    for (const DrawOp* op : t)
        all.push_back(op->text);
    EXPECT_NE(std::find(all.begin(), all.end(), QStringLiteral("<- rev")), all.end());
    // Letters of the peaks strictly inside 105..305: residues 11..29, centred on their peaks.
    std::vector<const DrawOp*> letters;
    // Both panels draw letters, so the height tells them apart: the upper panel starts at 100, is
    // 100 high, and its letters sit 28 below its top, at 172.
    for (const DrawOp& op : l.list.ops)
        if (op.kind == DrawOp::Glyph && op.y == 100 + 100 - 28) letters.push_back(&op); // the upper panel
    // Residues 10 and 30 peak at exactly 105 and 305, on the window's edges, and are not counted.
    ASSERT_EQ(letters.size(), 19u);
    EXPECT_EQ(letters[0]->x, 2 * (115 - 105) - 3.5);
    // Numbers: the first letter's residue at the left, the one before the first peak past the window
    // at the right.
    EXPECT_NE(std::find(all.begin(), all.end(), QStringLiteral("12")), all.end());
    // Numbers count from 1: residue 11 shows as 12. The first peak not inside the window is
    // residue 30 at 305, so the right number belongs to residue 29 and shows as 30.
    EXPECT_NE(std::find(all.begin(), all.end(), QStringLiteral("30")), all.end());
}

TEST(WaveView, NumbersLeftOutWhereTheNameIsNear) {
    // A panel 120 points wide: the name "<- a-long-name" (98 points) leaves no room for numbers.
    for (const auto& [width, name, numbers] : std::vector<std::tuple<double, const char*, int>>{
             {120, "a-long-name", 0}, {400, "a-long-name", 2}, {400, "n", 2}}) {
        Wave w;
        SequencePtr r = read(name, "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC", 0);
        w.add(r);
        // Residue 24 peaks at 245, well inside the read, so calls exist on both sides of the
        // window and only the room beside the name decides whether numbers appear.
        w.view.setgPosition(r, 25);
        WaveControls c;
        c.sWidht = 400;
        const WaveLayout l = w.view.drawRect(QRectF(0, 0, width, 200), c, false);
        int shown = 0;
        for (const DrawOp* op : texts(l.list))
            shown += op->text.toLongLong() != 0;
        EXPECT_EQ(shown, numbers) << width << " " << name;
    }
    // A window over the last residue's peak has no right number.
    Wave w;
    SequencePtr r = read("r", "ACGTACGTAC", 0);
    w.add(r);
    // Column 10 is the last residue, with its peak at 95. No later peak exists to end the search
    // for the right number, so only the left one remains.
    w.view.setgPosition(r, 10);
    const WaveLayout l = w.view.drawRect(QRectF(0, 0, 400, 200), WaveControls(), false);
    std::vector<QString> numbers;
    for (const DrawOp* op : texts(l.list))
        if (op->text.toLongLong() != 0) numbers.push_back(op->text);
    EXPECT_EQ(numbers, std::vector<QString>({QStringLiteral("1")}));
}

TEST(WaveView, EmphasisAndThePeakFit) {
    Wave w;
    std::vector<SeqSample> channel(110, 10);
    // The chosen residue 4 peaks at 45, which keeps sample 50 inside the window, so the peak fit
    // has to scale to it.
    channel[50] = 900; // the highest sample of the window
    SequencePtr a = read("a", "ACGTACGTAC", 0, channel), b = read("b", "ACGTACGTAC", 0, channel);
    w.add(a);
    w.add(b);
    w.view.setgPosition(b, 5);
    WaveControls c;
    c.AutoFit = false;
    // 136 less the 36 points kept free at the top leaves 100 for the curve.
    c.sHight = 136;
    c.Emphasis = true;
    for (const bool cursor : {false, true}) {
        const WaveLayout l = w.view.drawRect(QRectF(0, 0, 400, 400), c, cursor);
        std::vector<QRectF> white, marks;
        for (const DrawOp& op : l.list.ops) {
            if (op.kind != DrawOp::Fill) continue;
            if (op.color == 0xffffffffu) white.push_back(QRectF(op.x, op.y, op.w, op.h));
            if (op.color == packColor(w.dic->gSelectedColor)) marks.push_back(QRectF(op.x, op.y, op.w, op.h));
        }
        EXPECT_EQ(white, std::vector<QRectF>({l.panels[1].rect})) << "only the current read's panel";
        EXPECT_EQ(marks.size(), cursor ? 1u : 0u);
        // The highest sample touches the clip line, 36 points below each panel's top (to the scale's
        // whole units: 900 / 1600 of a point).
        for (const WavePanel& p : l.panels) {
            double top = 0;
            for (size_t i = p.firstOp; i < p.endOp; ++i)
                for (const QPointF& q : l.list.ops[i].points)
                    top = std::max(top, q.y());
            EXPECT_LE(top, p.rect.y() + p.rect.height() - 36);
            // The scale is a whole number over 1600: 100 x 1600 / 900 is 177.8, cut to 177, which
            // puts the peak at 99.5625. It may thus fall short of the line by less than one unit,
            // 0.5625 points.
            EXPECT_GT(top, p.rect.y() + p.rect.height() - 36 - 900.0 / 1600);
        }
    }
}

TEST(WaveView, SelectionMarksOnlyItsOwnRead) {
    SequencePtr a = read("a", "ACGTACGT", 2), b = read("b", "ACGTACGT", 2);
    const SelectionDicArray sel = {alxtest::record<SelectionDic>(a, 4, 5), alxtest::record<SelectionDic>(b, 0, 0)};
    // Two front spaces shift the residues, so residue q stands in column q + 3, and columns 4 to 5
    // cover residues 1 and 2.
    const std::pair<qint64, bool> cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (auto [q, selected] : cases) {
        EXPECT_EQ(WaveView::_isCharNoSelected(q, *a, sel), selected) << q;
        EXPECT_FALSE(WaveView::_isCharNoSelected(q, *b, sel)) << "a selected name covers no residue";
    }
}

// The point rule on one panel of 200 x 136 points (100 above the bottom), scale 1 sample = 1 point.
struct Clip {
    // Drives _checkRect directly. The path lives across calls, because the rule needs what was
    // drawn before, and the constructor already leaves the start point in it; expected lists
    // therefore hold one point more than the samples alone would give.
    Wave w;
    QRectF rect{0, 0, 200, 136};
    std::vector<QPointF> path;
    SharedArray<SeqSample> d;

    // With the default width of 200 one sample is one point wide, and with a peak height of 1600
    // one unit is one point high. No read is added, since the layout is needed only for its scale.
    explicit Clip(std::vector<SeqSample> values, qint64 width = 200) {
        d = samples(std::move(values));
        WaveControls c;
        c.AutoPeakFit = false;
        c.sPeakHight = 1600;
        c.sWidht = width;
        c.AutoFit = false;
        c.sHight = 136;
        // A layout sets the controls' scale; the start call then sets the clip threshold.
        w.view.drawRect(QRectF(0, 0, 200, 136), c, false);
        // The result is dropped because the start call puts its point into path itself.
        w.view._checkRect(rect, d, 0, WaveView::kStartMarker, path);
    }
    // Samples s up to but not including e are fed in order. A call may append a crossing to path
    // before returning its own point, which is how one sample above the line can yield two points.
    // The whole path so far is returned, start point included.
    std::vector<QPointF> points(qint64 s, qint64 e) {
        for (qint64 i = s; i < e; ++i)
            path.push_back(w.view._checkRect(rect, d, i, s, path));
        return path;
    }
};

TEST(WaveView, ClipRuleCases) {
    {
        // The curve rises from 50 to 150 between samples 1 and 2 and meets the line at 100
        // halfway, at 1.5; the fall mirrors it at 2.5.
        Clip c({0, 50, 150, 50, 0}); // a narrow peak: in at 2 - 0.5, out at 2 + 0.5
        EXPECT_EQ(c.w.view.hight(), 100);
        const auto p = c.points(0, 5);
        const std::vector<QPointF> expected = {{0, 0}, {0, 0}, {1, 50}, {1.5, 100}, {2.5, 100}, {3, 50}, {4, 0}};
        EXPECT_EQ(p, expected);
    }
    {
        // Sample 3 repeats the entry point at 1.5, and the exit lies between samples 4 and 5:
        // falling from 170 to 50 passes 100 after 70/120 of the step, at about 4.58.
        Clip c({0, 50, 150, 160, 170, 50}); // a plateau: flat along the line between the crossings
        const auto p = c.points(0, 6);
        const std::vector<QPointF> expected = {
            {0, 0}, {0, 0}, {1, 50}, {1.5, 100}, {1.5, 100}, {4 + (1 - 50.0 / 120), 100}, {5, 50}};
        EXPECT_EQ(p, expected);
    }
    {
        Clip c({300, 50}); // a rise at sample 0 counts as 0
        EXPECT_EQ(c.path.front(), QPointF(0, 100)) << "the start call clips";
        const auto p = c.points(0, 2);
        EXPECT_EQ(p[1], QPointF(0, 0));
        EXPECT_EQ(p[2], QPointF(1, 50));
    }
    {
        // The entry is at 1 + 50/250 = 1.2. With the missing sample 3 taken as 0, the fall from
        // 300 passes 100 at about 2.67.
        Clip c({0, 50, 300}); // the last sample above the line: the sample after it counts as 0
        const auto p = c.points(0, 3);
        EXPECT_EQ(p.back(), QPointF(3 + (2 - 3) * (100.0 - 0) / (300 - 0), 100));
        EXPECT_EQ(p[p.size() - 2], QPointF(1 + (100.0 - 50) / (300 - 50), 100));
    }
    {
        Clip c({80, 80, 80}); // a window from before sample 0: those lie on the bottom
        // Index 0 is the start point and 1 to 3 are samples -3 to -1. Index 4 is sample 0, which
        // also counts as 0 despite its 80, so sample 1 is the first one at its real height, at x =
        // 1 + 3.
        const auto p = c.points(-3, 3);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(p[size_t(k)].y(), 0) << k;
        EXPECT_EQ(p[5], QPointF(4, 80));
        EXPECT_EQ(p[6], QPointF(5, 80));
    }
    {
        Clip c({-40, 60}); // negative samples lie on the bottom
        const auto p = c.points(0, 2);
        EXPECT_EQ(p[2].y(), 60);
        // An empty range adds nothing: the start point and two samples remain.
        EXPECT_EQ(c.points(1, 1).size(), 3u);
    }
}

TEST(WaveView, ClipPointsStayInThePanelAndNeverGoBack) {
    std::mt19937 rng(2112);
    std::uniform_int_distribution<int> value(-50, 400), len(1, 60), width(20, 900), height(0, 300);
    for (int round = 0; round < 400; ++round) {
        std::vector<SeqSample> v(size_t(len(rng)));
        for (auto& x : v)
            x = value(rng);
        Clip c(v, width(rng));
        c.rect = QRectF(7, 11, 200, height(rng));
        // The constructor measured its threshold on the 136-point rectangle. After the change of
        // rect the start call has to be made again, on an emptied path, before samples are fed.
        c.path.clear();
        c.w.view._checkRect(c.rect, c.d, 0, WaveView::kStartMarker, c.path);
        const qint64 s = -3;
        const auto p = c.points(s, qint64(v.size()));
        // Heights below 36 leave no room for a curve, so the limit falls back to the panel's
        // bottom and the path must be flat.
        const double top = c.rect.y() + std::max(0.0, c.rect.height() - 36);
        for (size_t k = 0; k < p.size(); ++k) {
            EXPECT_GE(p[k].y(), c.rect.y()) << round;
            EXPECT_LE(p[k].y(), top + 1e-9) << round;
            if (k > 0) {
                EXPECT_GE(p[k].x(), p[k - 1].x() - 1e-9) << round << " at " << k;
            }
        }
    }
}

// Five of the six combinations must give a flat line: heights 20 and 36 in both modes, and 200
// with all-zero samples under the peak fit. Only 200 with a fixed scale may rise, up to the
// panel's top.
TEST(WaveView, FlatWhereThereIsNoRoomOrNoPeak) {
    for (const bool autoPeak : {true, false}) {
        for (const double height : {20.0, 36.0, 200.0}) {
            Wave w;
            const bool zeros = height == 200.0;
            std::vector<SeqSample> channel(200, zeros && autoPeak ? 0 : 500);
            SequencePtr r = read("r", "ACGTACGTACGTACGTACG", 0, channel);
            w.add(r);
            w.view.setgPosition(r, 5);
            WaveControls c;
            c.AutoFit = false;
            c.sHight = qint64(height);
            c.AutoPeakFit = autoPeak;
            const WaveLayout l = w.view.drawRect(QRectF(0, 0, 300, 400), c, false);
            ASSERT_EQ(l.panels.size(), 1u);
            const double bottom = l.panels[0].rect.y();
            for (const DrawOp& op : l.list.ops) {
                if (op.kind != DrawOp::Polyline) continue;
                ASSERT_FALSE(op.points.empty());
                for (const QPointF& p : op.points) {
                    // Fitting to a highest sample of 0 has no finite scale, and this catches an
                    // infinity or NaN reaching the points.
                    ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
                    if (height <= 36 || (zeros && autoPeak)) {
                        EXPECT_EQ(p.y(), bottom) << height << autoPeak;
                    }
                    EXPECT_LE(p.y(), l.panels[0].rect.bottom());
                }
            }
        }
    }
}

TEST(WaveView, ReadsWithMissingTraceDataDrawWhatExists) {
    Wave w;
    SequencePtr few = read("few", "ACGTACGTAC", 0);
    few->setPosition(SharedArray<SeqPos>(std::vector<SeqPos>{5, 15, 25})); // three peaks for ten residues
    SequencePtr shortChannel = read("short", "ACGTACGTAC", 0);
    shortChannel->setA(samples({1, 2, 3}));
    // The record claims 100000 samples while the channels hold 3 and 110, so the bound on points
    // below fails if a curve follows the claimed count.
    shortChannel->gSequenceDic().waveSamples = 100000;
    w.add(few);
    w.add(shortChannel);
    WaveControls c;
    for (qint64 column : {1, 3, 6, 10}) {
        w.view.setgPosition(few, column);
        const WaveLayout l = w.view.drawRect(QRectF(0, 0, 300, 400), c, true);
        ASSERT_EQ(l.panels.size(), 2u);
        // Columns 1 and 3 have a peak to centre on; residues 6 and 10 have none, yet their read
        // keeps its panel.
        EXPECT_EQ(l.panels[0].hasWindow, column <= 3);
        for (const DrawOp& op : l.list.ops)
            if (op.kind == DrawOp::Polyline) {
                EXPECT_LE(op.points.size(), 1200u);
            }
    }
}

// ---- against io_lib's trace_dump ----

const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";
const char* const kEmbossAbi = "/usr/share/EMBOSS/test/data/abiview.abi";

// Missing packages or failed unpacking just give fewer paths. Unpacked copies live in tmp, which
// the caller must keep alive while reading them.
QStringList packagedReads(QTemporaryDir& tmp) {
    QStringList paths;
    if (QFile::exists(QString::fromLatin1(kEmbossAbi))) paths << QString::fromLatin1(kEmbossAbi);
    const QDir dir(QString::fromLatin1(kAbiFolder));
    for (const QString& name : dir.entryList({QStringLiteral("*.ab1.gz")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const QByteArray bytes =
            alxtest::runProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), dir.filePath(name)}, {}, &ok);
        const QString plain = tmp.filePath(name.chopped(3));
        // The file is closed at the end of each round, so its bytes are written out before anyone
        // opens the returned path.
        QFile f(plain);
        if (ok && f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
            paths << plain;
        }
    }
    return paths;
}

TEST(WaveView, LettersAndCurvesMatchTraceDump) {
    if (alxtest::findProgram(QStringLiteral("trace_dump")).isEmpty()) GTEST_SKIP() << "trace_dump is missing";
    QTemporaryDir tmp;
    int reads = 0;
    for (const QString& path : packagedReads(tmp)) {
        const RowsRead r = readABIFFile(path);
        alxtest::TraceReference ref;
        if (r.failed || r.rows.empty() || !alxtest::traceDump(path, &ref)) continue;
        // Uncalled bases are brought to one letter so that the two sets of calls can be compared
        // as text.
        ref.bases.replace('-', 'N');
        SCOPED_TRACE(path.toStdString());
        ++reads;
        Wave w;
        w.add(r.rows[0]);
        const qint64 L = qint64(r.rows[0]->gSequence().size());
        ASSERT_EQ(qint64(ref.bases.size()), L);
        // The first and last calls push the window past the ends of the samples. For a read
        // shorter than three calls L / 3 is 0, which is not a column and is skipped.
        for (qint64 column : {qint64(1), L / 3, L / 2, L}) {
            if (column < 1) continue;
            w.view.setgPosition(r.rows[0], column);
            WaveControls c;
            c.AutoFit = false;
            c.sHight = 300;
            c.sWidht = 400;
            c.AutoPeakFit = false;
            // Even 65535 reaches only 6 x 65535 / 1600, about 246 points, under the line at 300 -
            // 36 = 264.
            c.sPeakHight = 6; // the clip line above every 16-bit sample: no point is cut
            const WaveLayout l = w.view.drawRect(QRectF(0, 0, 800, 300), c, false);
            ASSERT_EQ(l.panels.size(), 1u);
            const WavePanel& p = l.panels[0];
            const qint64 m = ref.peaks[size_t(column - 1)];
            // 800 points at two per sample show 400 samples, 200 on each side of the peak.
            const qint64 s = qint64(double(m) - 200.0), e = qint64(double(m) + 200.0);
            EXPECT_EQ(p.s, s);
            EXPECT_EQ(p.e, e);
            // Letters: every call whose peak lies strictly inside the window, at its peak.
            std::vector<std::pair<QString, double>> expected, ours;
            for (size_t q = 0; q < ref.peaks.size(); ++q)
                if (s < ref.peaks[q] && ref.peaks[q] < e)
                    expected.push_back(
                        {QString(QLatin1Char(ref.bases.at(int(q)))), double(((ref.peaks[q] - s) * 400) / 200) - 3.5});
            for (const DrawOp& op : l.list.ops)
                if (op.kind == DrawOp::Glyph && op.y == 300 - 28) ours.push_back({QString(QChar(op.glyph)), op.x});
            EXPECT_EQ(ours, expected) << "column " << column;
            // Curves: every point below the clip line is the sample at its place.
            int channelIndex = 0;
            for (const DrawOp& op : l.list.ops) {
                if (op.kind != DrawOp::Polyline) continue;
                // Curves are matched by position, so they must be drawn in the order of the
                // reference's channels.
                const std::vector<qint64>& d = ref.channel[channelIndex++];
                size_t k = 1; // after the start point
                for (qint64 i = s; i < e && i < qint64(d.size()); ++i, ++k) {
                    const double v = i < 1 ? 0.0 : double(d[size_t(i)]);
                    ASSERT_LT(k, op.points.size());
                    EXPECT_EQ(op.points[k], QPointF(double(((i - s) * 400) / 200), 6.0 * std::max(v, 0.0) / 1600))
                        << "channel " << channelIndex << " sample " << i;
                }
            }
            // Without this count a missing curve would go unnoticed, as the loop checks only the
            // polylines it finds.
            EXPECT_EQ(channelIndex, 4);
        }
    }
    // Reads that could not be compared were passed over silently, so this keeps the test from
    // succeeding with too few.
    EXPECT_GE(reads, 4) << "the packaged reads (python-biopython-doc, emboss-test)";
}

} // namespace
