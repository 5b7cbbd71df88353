/*
 * Checks the plot view through what it draws: each case builds a small dictionary, recomputes one
 * plot type and records the drawing into a DrawList. Labels and ticks are then picked out of that
 * list by position, so the expected numbers depend on the frame's place at a drawing size of 800
 * by 400. The dictionary has to be set before recompute, and recompute run before drawRect. Row
 * colours are tested apart, without a view.
 */
#include "views/PlotsView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Width 0 leaves gSequenceArray empty instead of adding an empty sequence, so that case tests a
// dictionary with no rows.
std::shared_ptr<FactorDic> dicOfWidth(qint64 width) {
    auto dic = std::make_shared<FactorDic>();
    if (width > 0) {
        auto s = std::make_shared<Sequence>();
        s->setgSequence(QByteArray(qsizetype(width), 'A'));
        dic->gSequenceArray.push_back(s);
    }
    return dic;
}

// The x labels: the texts written below the frame (their boxes end 5 below its lower edge, 34).
QStringList xLabels(const DrawList& list) {
    QStringList out;
    for (const DrawOp& op : list.ops)
        if (op.kind == DrawOp::Text && op.y + op.h == 34 - 5) out << op.text;
    return out;
}

TEST(PlotsView, XTicksAndLabels) {
    const FixedTextMetrics metrics;
    // Width 1000 expects a tick every 100 columns (0 to 1000, so 11) but a label every 500; at 40
    // and 4 each column has both.
    struct Case {
        qint64 width;
        qsizetype ticks;
        QStringList labels;
    } cases[] = {
        {1000, 11, {"0", "500", "1000"}},
        {40, 41, {}},
        {4, 5, {"0", "1", "2", "3", "4"}},
        {0, 0, {}},
    };
    for (int k = 0; k < 40; ++k) // 40 columns: a label at every column
        cases[1].labels << QString::number(k);
    cases[1].labels << "40";
    for (const Case& c : cases) {
        PlotsView view;
        view.setFactorDic(dicOfWidth(c.width), nullptr);
        view.recompute(0, 7);
        DrawList list;
        view.drawRect(800, 400, metrics, list);
        EXPECT_EQ(xLabels(list), c.labels) << c.width;
        qsizetype ticks = 0; // the vertical two-point lines starting 5 below the frame
        for (const DrawOp& op : list.ops)
            if (op.kind == DrawOp::Polyline && op.points.size() == 2 && op.points[0].y() == 29 &&
                op.points[0].x() == op.points[1].x())
                ++ticks;
        EXPECT_EQ(ticks, c.ticks) << c.width;
    }
}

TEST(PlotsView, YScaleOfEachType) {
    const FixedTextMetrics metrics;
    auto dic = dicOfWidth(100);
    dic->gBioProperty = 1;
    struct Case {
        qint64 type, W;
        QString firstLabel, lastLabel;
        qsizetype labels;
    } cases[] = {
        {0, 7, "0", "100", 6},
        {1, 19, "-5.0", "5.0", 11},
        {2, 21, "-3.0", "1.5", 10},
        {3, 7, "-3.5", "3.5", 15},
    };
    for (const Case& c : cases) {
        PlotsView view;
        view.setFactorDic(dic, nullptr);
        view.recompute(c.type, c.W);
        DrawList list;
        view.drawRect(800, 400, metrics, list);
        QStringList y; // labels left of the frame
        for (const DrawOp& op : list.ops)
            if (op.kind == DrawOp::Text && op.x + op.w == 50 - 20) y << op.text;
        // Both ends plus the count fix the step: -3.0 to 1.5 in 10 labels is 0.5. Stopping here on
        // a mismatch also keeps front() and back() off an empty list.
        ASSERT_EQ(y.size(), c.labels) << c.type;
        EXPECT_EQ(y.front(), c.firstLabel);
        EXPECT_EQ(y.back(), c.lastLabel);
    }
}

TEST(PlotsView, RowColoursReadBack) {
    auto s = std::make_shared<Sequence>();
    EXPECT_EQ(PlotsView::rowColor(*s), Color::black());
    s->gSequenceDic().color = PlotsView::archivedColor(Color::rgb(0.25f, 0.5f, 1));
    EXPECT_EQ(PlotsView::rowColor(*s), Color::rgb(0.25f, 0.5f, 1));
    // The explicit length keeps all 13 bytes; with no colour after them the row falls back to
    // black, as when none is set.
    s->gSequenceDic().color = QByteArray("\x04\x0bstreamtyped", 13);
    EXPECT_EQ(PlotsView::rowColor(*s), Color::black());
}

} // namespace
