#include "views/SchemeView.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

namespace {

using alxtest::row;

std::vector<DrawOp> opsOf(const DrawList& list, DrawOp::Kind kind) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : list.ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

struct Scheme : alxtest::ViewFixture {
    Scheme() {
        // 100 residues with 20 gaps from column 1; 50 without gaps from column 31: T = 80.
        QByteArray first = alxtest::residues(80);
        first.insert(40, QByteArray(20, '-'));
        add(row("first", first.constData()));
        add(row("second", alxtest::residues(50).constData(), 30));
        layout();
    }
    DrawList draw(double width = 820, double height = 220) {
        DrawList list;
        scheme.drawRect(width, height, metrics, list);
        return list;
    }
    SchemeView scheme;
};

TEST(SchemeView, BarsAreScaledToTheLongestRowWithoutGaps) {
    Scheme s;
    ASSERT_TRUE(s.scheme.setFactorDic(s.dic, &s.view));
    EXPECT_EQ(s.scheme.gTotalLength(), 80);
    EXPECT_EQ(s.scheme.gFrontSpace(), 0);
    const std::vector<DrawOp> fills = opsOf(s.draw(), DrawOp::Fill);
    ASSERT_EQ(fills.size(), 3u); // the background and two bars
    EXPECT_EQ(fills[1].x, 10);
    EXPECT_EQ(fills[1].w, 800);
    EXPECT_EQ(fills[2].x, 310);
    EXPECT_EQ(fills[2].w, 500);
    // H = 200, two rows: the first row's bar on top, each half the row pitch high.
    EXPECT_EQ(fills[1].y, 110);
    EXPECT_EQ(fills[2].y, 10);
    EXPECT_EQ(fills[1].h, 50);
}

TEST(SchemeView, BoxesAreOutlinedOnEveryRowTheyReach) {
    Scheme s;
    auto box = alxtest::record<BoxDic>(s.dic->gSequenceArray[0], 11, 20);
    box->Comment = QStringLiteral("site");
    auto arrow = alxtest::record<BoxDic>(s.dic->gSequenceArray[0], 1, 5);
    arrow->Property = 1; // a forward arrow is not drawn here
    auto nameBox = alxtest::record<BoxDic>(s.dic->gSequenceArray[0], 0, 0);
    s.dic->gBoxArray = {box, arrow, nameBox};
    ASSERT_TRUE(s.scheme.setFactorDic(s.dic, &s.view));
    const DrawList list = s.draw();
    const std::vector<DrawOp> outlines = opsOf(list, DrawOp::Outline);
    // The frame, then the box on the first row only: columns 11..20 do not reach the second row (31..80).
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[1].x, 10 + 10 * 800 / 80);
    EXPECT_EQ(outlines[1].w, 11 * 800 / 80);
    QStringList texts;
    for (const DrawOp& op : opsOf(list, DrawOp::Text))
        texts << op.text;
    EXPECT_EQ(texts,
              (QStringList{"first", "site", s.view.boxIdentityFrom(11, 20, *s.dic->gSequenceArray[0]), "second"}));

    // A box over columns 35..40 reaches both rows.
    box->charNo = 35;
    box->charNo2 = 40;
    EXPECT_EQ(opsOf(s.draw(), DrawOp::Outline).size(), 3u);

    s.scheme.setHideChar(true);
    const DrawList bare = s.draw();
    EXPECT_TRUE(opsOf(bare, DrawOp::Text).empty());
    EXPECT_EQ(opsOf(bare, DrawOp::Outline).size(), 3u);
}

TEST(SchemeView, NothingToDrawAndDeletedRows) {
    alxtest::ViewFixture empty;
    empty.add(row("a", "", 4));
    empty.layout();
    SchemeView scheme;
    EXPECT_FALSE(scheme.setFactorDic(empty.dic, &empty.view));

    Scheme s;
    ASSERT_TRUE(s.scheme.setFactorDic(s.dic, &s.view));
    // A row deleted after the sheet was opened does not show in a later draw (or export).
    s.dic->gSequenceArray.pop_back();
    EXPECT_EQ(opsOf(s.draw(), DrawOp::Fill).size(), 2u);
}

TEST(SchemeView, ManyRowsScroll) {
    alxtest::ViewFixture f;
    for (int i = 0; i < 1000; ++i)
        f.add(row("r", "ACGT"));
    f.layout();
    SchemeView scheme;
    ASSERT_TRUE(scheme.setFactorDic(f.dic, &f.view));
    const double h = scheme.heightFor(300);
    EXPECT_EQ(h, 1000 * SchemeView::kMinRowPitch + 20);
    DrawList list;
    scheme.drawRect(820, h, f.metrics, list);
    const std::vector<DrawOp> fills = opsOf(list, DrawOp::Fill);
    EXPECT_GE(fills[1].y - fills[2].y, SchemeView::kMinRowPitch);
}

} // namespace
