/*
 * Builds small alignments in a ViewFixture, lays them out and checks the result: the operations
 * that AlignmentRenderer records in a DrawList, or the status text the view gives for a point.
 * Rows and settings go in first, then layout() runs, then the test draws or asks. Expected
 * positions mostly come from the same laid-out view, so the checks follow its geometry instead of
 * fixed pixels. The helpers turn the flat list of operations back into the texts or cells of one
 * row.
 */
#include "views/AlignmentRenderer.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace alxtest;

namespace {

// The texts drawn on one row of one block, left to right.
QStringList textsOnRow(const DrawList& list, double rowY, double lineHeight) {
    // Pointers into list.ops avoid copying the operations; they hold because the list is const
    // here and outlives the call.
    std::vector<const DrawOp*> ops;
    for (const DrawOp& op : list.ops)
        if (op.kind == DrawOp::Text && op.y >= rowY && op.y < rowY + lineHeight) ops.push_back(&op);
    // The order in the list is the order of drawing, which need not run from left to right, so the
    // texts are sorted by x.
    std::sort(ops.begin(), ops.end(), [](const DrawOp* a, const DrawOp* b) { return a->x < b->x; });
    QStringList out;
    for (const DrawOp* op : ops)
        out << op->text;
    return out;
}

// Glyphs of a row, by column, with their fill under them.
struct Cell {
    // Stays 0 when no glyph was drawn at the cell's position.
    char16_t glyph = 0;
    bool filled = false;
    PackedColor color = 0;
};
// Finds a cell's operations by exact equality of doubles, which works because the expected x and y
// come from the view's own position functions. Each column from..to gets an entry, even if nothing
// was drawn there. When several glyphs share a position, the last one drawn wins.
std::map<qint64, Cell> cellsOnRow(const MyView& v, const DrawList& list, const Sequence* s, qint64 from, qint64 to) {
    std::map<qint64, Cell> cells;
    for (qint64 m = from; m <= to; ++m) {
        const double x = double(v._getXofCharNo(m)), y = double(v._getYatOtherBoxOf(s, m, 0));
        Cell c;
        for (const DrawOp& op : list.ops) {
            if (op.x != x || op.y != y) continue;
            // The width test leaves out wider or narrower fills that happen to start at the same
            // point.
            if (op.kind == DrawOp::Fill && op.w == v.gCharSpace) c.filled = true;
            if (op.kind == DrawOp::Glyph) {
                c.glyph = op.glyph;
                c.color = op.color;
            }
        }
        cells[m] = c;
    }
    return cells;
}

DrawList renderAll(const MyView& v) {
    AlignmentRenderer renderer(v);
    DrawList list;
    renderer.renderBase(QRectF(QPointF(0, 0), v.frameSize()), list);
    return list;
}

} // namespace

// Row "neg" has six residues numbered -3, -2, -1, 1, 2, 3, hence the right number 3. Row "gaps"
// uses up 1 to 10 in its first block; the second block starts with two gaps in columns 11 and 12,
// so its G, T, A are 11, 12, 13.
TEST(Drawing, NumbersAtBothEnds) {
    ViewFixture fx;
    fx.dic->bLeftNumber = true;
    fx.dic->bRightNumber = true;
    fx.dic->gCharPerLine = 10;
    const SequencePtr neg = row("neg", "ACGTAC", 0, -3);        // ends mid-block; no residue numbered 0
    const SequencePtr gaps = row("gaps", "ACGTACGTAC--GTA", 0); // block 1 begins with two gaps
    fx.add(neg);
    fx.add(gaps);
    fx.layout();
    const DrawList list = renderAll(fx.view);
    const double lh = double(fx.view.gLineHeight);
    EXPECT_EQ(textsOnRow(list, double(fx.view._getYatOtherBoxOf(neg.get(), 1, 0)), lh),
              (QStringList{"neg", "-3", "3"}));
    // Counting from -3, the fourth residue would be 0; that number is left out, so it is 1.
    EXPECT_EQ(fx.view.factorDic().gSequenceArray[0]->ResidueNumber(4, true), 1);
    EXPECT_EQ(textsOnRow(list, double(fx.view._getYatOtherBoxOf(gaps.get(), 11, 0)), lh),
              (QStringList{"gaps", "11", "13"}));
}

// The three rows hold A, A, G in a single column. The two A's count as identical and G as
// differing; bAddColor 1 fills the former and 2 the latter. With dots on, rule 0 leaves the first
// row its letter, while rule 1 dots both A's.
TEST(Drawing, IdentityFillsAndDots) {
    struct Case {
        const char* name;
        qint64 mode;
        qint64 addColor;
        bool dot;
        const char* expectGlyphs; // rows top to bottom, column 1
        const char* expectFill;
    } cases[] = {
        {"rule 0 dots", 0, 1, true, "A.G", "yyn"},
        {"rule 1 dots the reference too", 1, 1, true, "..G", "yyn"},
        {"fill the differing", 0, 2, false, "AAG", "nny"},
    };
    for (const Case& c : cases) {
        ViewFixture fx;
        fx.dic->gIdentityMode = c.mode;
        fx.dic->gAppointedNumber = 2;
        fx.dic->bAddColor = c.addColor;
        fx.dic->bReplaceDot = c.dot;
        for (const char* r : {"A", "A", "G"})
            fx.add(row("r", r));
        fx.layout();
        const DrawList list = renderAll(fx.view);
        for (int i = 0; i < 3; ++i) {
            const Cell cell = cellsOnRow(fx.view, list, fx.dic->gSequenceArray[size_t(i)].get(), 1, 1)[1];
            EXPECT_EQ(cell.glyph, char16_t(c.expectGlyphs[i])) << c.name << " row " << i;
            EXPECT_EQ(cell.filled, c.expectFill[i] == 'y') << c.name << " row " << i;
        }
    }
    // A gap cell is filled under rule 2, an identical residue is not.
    ViewFixture fx;
    fx.dic->bAddColor = 2;
    fx.add(row("a", "AA"));
    fx.add(row("b", "A-"));
    fx.layout();
    const auto cells = cellsOnRow(fx.view, renderAll(fx.view), fx.dic->gSequenceArray[1].get(), 1, 2);
    EXPECT_FALSE(cells.at(1).filled);
    EXPECT_TRUE(cells.at(2).filled);
}

// The area starts one point below a multiple of the line height and is three line heights tall, so
// it covers two rows fully and two in part.
TEST(Drawing, OnlyTheBlocksAndRowsThatMeetTheArea) {
    ViewFixture fx;
    for (int r = 0; r < 100; ++r)
        fx.add(row("r", residues(500).constData()));
    fx.layout();
    AlignmentRenderer renderer(fx.view);
    const DrawBoxDic& block3 = fx.view.gDrawBoxArray()[3];
    // Three rows' height inside block 3.
    const QRectF area(0, double(block3.y + 10 * fx.view.gLineHeight) + 1, 2000, 3.0 * double(fx.view.gLineHeight));
    // The pair names the first and the last block, both included, so {3, 3} is one block.
    EXPECT_EQ(renderer.blocksMeeting(area), (std::pair<qsizetype, qsizetype>{3, 3}));
    DrawList list;
    renderer.renderBase(area, list);
    qint64 glyphs = 0;
    for (const DrawOp& op : list.ops)
        glyphs += op.kind == DrawOp::Glyph;
    EXPECT_EQ(glyphs, 4 * 50); // four rows touch the area, 50 columns each
}

TEST(Drawing, SelectionsAndHitsRedrawTheirResidues) {
    ViewFixture fx;
    fx.dic->gSelectedColor = Color::rgb(1, 0, 1);
    fx.dic->gFindColorF = Color::rgb(1, 0, 0);
    fx.dic->gFindColorR = Color::rgb(0, 1, 0);
    const SequencePtr a = row("a", "AC GT");
    fx.add(a);
    fx.dic->gSelectedDicArray.push_back(record<SelectionDic>(a, 1, 3));
    fx.dic->gFindDicArrayR.push_back(record<FindDic>(a, 4, 5));
    fx.dic->gFindDicArrayF.push_back(record<FindDic>(a, 5, 5));
    // Columns 0..0 mark the row's name, which gives a fill of another width than a cell.
    fx.dic->gSelectedDicArray.push_back(record<SelectionDic>(a, 0, 0));
    fx.layout();
    AlignmentRenderer renderer(fx.view);
    DrawList list;
    renderer.renderOverlays(QRectF(QPointF(0, 0), fx.view.frameSize()), list);
    std::vector<std::pair<char16_t, PackedColor>> glyphs;
    int blankFills = 0, nameFills = 0;
    for (const DrawOp& op : list.ops) {
        if (op.kind == DrawOp::Glyph) glyphs.emplace_back(op.glyph, op.color);
        if (op.kind == DrawOp::Fill && op.w == fx.view.gCharSpace) ++blankFills;
        if (op.kind == DrawOp::Fill && op.w != fx.view.gCharSpace) ++nameFills;
    }
    // Packed as alpha, red, green, blue from the top byte down, so rgb(1, 0, 1) becomes
    // 0xffff00ff.
    const PackedColor magenta = 0xffff00ff, green = 0xff00ff00, red = 0xffff0000;
    // Selection 1..3 (the blank is a filled cell), then the complement hit, then the given strand on top.
    EXPECT_EQ(glyphs, (std::vector<std::pair<char16_t, PackedColor>>{
                          {u'C', magenta}, {u'A', magenta}, {u'T', green}, {u'G', green}, {u'T', red}}));
    EXPECT_EQ(blankFills, 1);
    EXPECT_EQ(nameFills, 1);
}

// The gap replaces the residue in column 21, so columns up to 20 equal their residue numbers and
// later ones are one higher: column 41 is residue 40, column 30 is residue 29.
TEST(StatusText, NumbersNamesDragsAndBoxes) {
    ViewFixture fx;
    fx.dic->gCharPerLine = 100;
    QByteArray res = residues(60);
    res[20] = '-';
    const SequencePtr clone3 = row("clone3", res.constData());
    const SequencePtr other = row("other", residues(60).constData());
    fx.add(clone3);
    fx.add(other);
    fx.layout();
    MyView& v = fx.view;
    auto at = [&](const SequencePtr& s, qint64 column) {
        return v.getPointOf(s.get(), column) + QPointF(3, 3); // inside the cell
    };
    EXPECT_EQ(v.statusTextAt(at(clone3, 12)), QStringLiteral("12:clone3"));
    EXPECT_EQ(v.statusTextAt(at(clone3, 61)), QString());                // past the end
    EXPECT_EQ(v.statusTextAt(QPointF(2, at(clone3, 1).y())), QString()); // on the name

    // Dragging from residue 12 to residue 40 (column 41: one gap before it).
    v.gSelectedDic = *record<SelectionDic>(clone3, 12, 41);
    v.gSelectedDicComplete = true;
    v.gFirstMousePoint = at(clone3, 12);
    EXPECT_EQ(v.statusTextAt(at(clone3, 41)), QStringLiteral("12~40 (29):clone3"));
    // With the pointer back on the starting column there is no range to show.
    EXPECT_EQ(v.statusTextAt(at(clone3, 12)), QStringLiteral("12:clone3"));
    // Starting on the gap: the range begins with the next residue.
    v.gFirstMousePoint = at(clone3, 21);
    // Column 22 holds residue 21, so the range is 21 to 29, nine residues. gSelectedDic still says
    // 12..41 here: the text follows the first mouse point and the point asked for.
    EXPECT_EQ(v.statusTextAt(at(clone3, 30)), QStringLiteral("21~29 (9):clone3"));
    v.gSelectedDicComplete = false;

    // BOX mode: a box of another row covering the column.
    auto box = record<BoxDic>(other, 5, 15);
    box->Comment = QStringLiteral("promoter\nregion");
    fx.dic->gBoxArray.push_back(box);
    v.gTheMode = TheModeBox;
    // The box's own row is named, not the row under the pointer, and the line break in the comment
    // shows as a blank.
    EXPECT_EQ(v.statusTextAt(at(clone3, 10)), QStringLiteral("10:promoter region:other"));
    // Column 30 lies outside the box's 5..15, so the plain number and name come back.
    EXPECT_EQ(v.statusTextAt(at(clone3, 30)), QStringLiteral("29:clone3"));
}

// Sizes far out of range in a file neither overflow nor make a draw walk millions of columns.
TEST(Drawing, ExtremeSizesFromAFileStayBounded) {
    // Both ends of the qint64 range are used, so a plain sum or product of these settings would
    // overflow, which is undefined for signed integers.
    ViewFixture fx;
    FactorDic& d = *fx.dic;
    d.gCharPerLine = std::numeric_limits<qint64>::max();
    d.gLineHeight = std::numeric_limits<qint64>::max();
    d.gCharSpace = std::numeric_limits<qint64>::max();
    d.gBoxMargin = std::numeric_limits<qint64>::min();
    d.gHMargin = d.gVMargin = d.gNameMargin = std::numeric_limits<qint64>::max();
    d.gIdentityMode = 1;
    d.bLeftNumber = true;
    for (int r = 0; r < 3; ++r)
        fx.add(row("r", residues(300).constData()));
    fx.layout();
    // The 300 residues fit on one line of this length.
    EXPECT_EQ(fx.view.gDrawBoxArray().size(), 1);
    const QSizeF frame = fx.view.frameSize();
    EXPECT_TRUE(std::isfinite(frame.width()) && std::isfinite(frame.height()));
    AlignmentRenderer renderer(fx.view);
    DrawList list;
    const DrawBoxDic& block = fx.view.gDrawBoxArray()[0];
    renderer.renderBase(QRectF(double(fx.view._getXofMargin()), double(block.y), 1600, 1000), list);
    qint64 glyphs = 0;
    for (const DrawOp& op : list.ops)
        glyphs += op.kind == DrawOp::Glyph;
    EXPECT_GE(glyphs, 1);
    EXPECT_LE(glyphs, 3); // one column of cells 10,000 points wide is visible
    qint64 n = 0;
    // Going from residue 5 to a point and back must still give 5, which fails if the cell
    // positions lose their order or precision.
    EXPECT_TRUE(fx.view.getSeqAndNumber(fx.view.cursorPointAfter(fx.dic->gSequenceArray[0].get(), 5), &n));
    EXPECT_EQ(n, 5);
}
