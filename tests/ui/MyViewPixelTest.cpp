#include "support/TestSupport.h"
#include "ui/MyViewWidget.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

SequencePtr makeRow(const char* name, const char* residues) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(QString::fromLatin1(name));
    s->setgSequence(QByteArray(residues));
    return s;
}

struct PixelFixture {
    std::shared_ptr<FactorDic> dic = std::make_shared<FactorDic>();
    MyViewWidget widget;
    PixelFixture() {
        dic->gAttributeDic.NSFont = Font{QStringLiteral("DejaVuSansMono"), 12, {0, 1, 0, 0}, 30, {}};
        dic->gCharPerLine = 10;
        dic->gCharSpace = 12;
        dic->gLineHeight = 16;
        dic->gIdentityColor = Color::rgb(1, 1, 0);
        dic->gBackGroundColor = Color::whiteColor();
    }
    void add(const SequencePtr& s) {
        dic->gSequenceArray.push_back(s);
        dic->gSuperSeqArray.push_back(s);
    }
    QImage render() {
        widget.view().setFactorDic(dic);
        widget.refresh();
        return widget.renderArea(QRectF(QPointF(0, 0), widget.view().frameSize()));
    }
    // The image rectangle of a cell (the area's top is the image's first row).
    QRect cell(const SequencePtr& s, qint64 column) const {
        const MyView& v = widget.view();
        const double h = v.frameSize().height();
        const double x = double(v._getXofCharNo(column)), y = double(v._getYatOtherBoxOf(s.get(), column, 0));
        return QRect(int(x), int(h - y - double(v.gLineHeight)), int(v.gCharSpace), int(v.gLineHeight));
    }
};

int countPixels(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

bool yellow(QColor c) {
    return c.red() > 240 && c.green() > 240 && c.blue() < 30;
}
bool white(QColor c) {
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}
bool magentaInk(QColor c) {
    return c.red() > 150 && c.blue() > 150 && c.green() < 100;
}
bool darkInk(QColor c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

} // namespace

// The first row is drawn at the top, and identity fills sit under the identical residues only.
TEST(MyViewPixels, RowsTopDownWithIdentityFills) {
    PixelFixture fx;
    const SequencePtr top = makeRow("top", "ACGTACGTACGT"), bottom = makeRow("bottom", "AGGTACGT");
    fx.add(top);
    fx.add(bottom);
    const QImage image = fx.render();
    const QRect topCell = fx.cell(top, 2), bottomCell = fx.cell(bottom, 2);
    ASSERT_LT(topCell.top(), bottomCell.top()); // the first row above the second
    const int area = topCell.width() * topCell.height();
    EXPECT_GT(countPixels(image, topCell, yellow), area / 2); // the reference's C: identical
    EXPECT_EQ(countPixels(image, bottomCell, yellow), 0);     // G against C: not filled
    EXPECT_GT(countPixels(image, bottomCell, white), area / 2);
    EXPECT_GT(countPixels(image, bottomCell, darkInk), 0); // but its letter is drawn
    // Column 11 is in the second block, below both rows of the first.
    EXPECT_GT(fx.cell(top, 11).top(), bottomCell.bottom());
    EXPECT_GT(countPixels(image, fx.cell(top, 11), yellow), area / 2);
    // After the second row's end nothing is drawn.
    EXPECT_EQ(countPixels(image, fx.cell(bottom, 9), darkInk), 0);
    EXPECT_GT(countPixels(image, fx.cell(top, 9), darkInk), 0);
}

// A selection redraws exactly its cells in the selection colour.
TEST(MyViewPixels, SelectionOnItsCells) {
    PixelFixture fx;
    fx.dic->bAddColor = 0;
    fx.dic->gSelectedColor = Color::rgb(1, 0, 1);
    const SequencePtr a = makeRow("a", "ACGTACGTAC"), b = makeRow("b", "TTGCATGCAA");
    fx.add(a);
    fx.add(b);
    fx.dic->gSelectedDicArray.push_back(record<SelectionDic>(b, 3, 4));
    const QImage image = fx.render();
    for (qint64 m = 1; m <= 6; ++m) {
        const bool selected = m == 3 || m == 4;
        EXPECT_EQ(countPixels(image, fx.cell(b, m), magentaInk) > 0, selected) << "column " << m;
        EXPECT_EQ(countPixels(image, fx.cell(a, m), magentaInk), 0) << "column " << m;
    }
}

// Exposes and scrolls leave the blink phase alone; only the timer turns the cursor on and off.
TEST(MyViewPixels, BlinkPhaseBelongsToTheTimer) {
    PixelFixture fx;
    const SequencePtr a = makeRow("a", "ACGTACGTAC");
    fx.add(a);
    fx.render();
    MyView& v = fx.widget.view();
    v.bCursor = true;
    v.gCursorPoint = v.getPointOf(a.get(), 3);
    fx.widget.resize(300, 200);
    fx.widget.show();
    const bool phase = v.bCursorOnOff;
    for (int i = 0; i < 3; ++i)
        fx.widget.viewport()->repaint();
    EXPECT_EQ(v.bCursorOnOff, phase);
    fx.widget.cursorTimer(true);
    EXPECT_NE(v.bCursorOnOff, phase);
    fx.widget.cursorTimer(true);
    EXPECT_EQ(v.bCursorOnOff, phase);
    // A scroll makes the next tick a full redraw that leaves the phase as it is.
    v.gScrolled = true;
    fx.widget.cursorTimer(true);
    EXPECT_EQ(v.bCursorOnOff, phase);
    EXPECT_FALSE(v.gScrolled);
}

// A forward arrow stands above its block; a filled box lies under the residues, which stay readable.
TEST(MyViewPixels, ArrowAboveTheBlockAndFilledBoxUnderTheResidues) {
    PixelFixture fx;
    fx.dic->bAddColor = 0;
    fx.dic->bHideBoxLock = true;
    fx.dic->gBoxColor = Color::rgb(0, 0, 1);
    const SequencePtr a = makeRow("a", "ACGTACGTAC"), b = makeRow("b", "TTGCATGCAA");
    fx.add(a);
    fx.add(b);
    auto arrow = record<BoxDic>(a, 2, 8);
    arrow->Property = 1;
    auto filled = record<BoxDic>(b, 4, 5);
    filled->Property = 5;
    fx.dic->gBoxArray = {arrow, filled};
    const QImage image = fx.render();
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    // The arrow's line: a strip of rows just above the top row's cells, over columns 2..8 only.
    const QRect top2 = fx.cell(a, 2), top8 = fx.cell(a, 8), top1 = fx.cell(a, 1);
    const QRect strip(top2.left(), top2.top() - 6, top8.right() - top2.left() - 12, 5);
    EXPECT_GT(countPixels(image, strip, blue), strip.width());
    EXPECT_EQ(countPixels(image, QRect(top1.left(), top1.top() - 6, top1.width() - 2, 5), blue), 0);
    EXPECT_EQ(countPixels(image, top2.adjusted(0, 2, 0, 0), blue), 0); // not over the residues
    // The filled box covers both rows of its columns, and the residues are drawn over it.
    for (const SequencePtr& s : {a, b}) {
        const QRect cell = fx.cell(s, 4);
        EXPECT_GT(countPixels(image, cell, blue), cell.width() * cell.height() / 3);
        EXPECT_GT(countPixels(image, cell, darkInk), 0);
    }
    EXPECT_EQ(countPixels(image, fx.cell(b, 7).adjusted(2, 2, -2, -2), blue), 0);
}
