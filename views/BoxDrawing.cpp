// Drawing of the annotation boxes: shapes across line blocks, end-cell outlines, comments.
#include "views/AlignmentRenderer.h"

#include <algorithm>

// Draws the boxes that meet the area in one of two passes: with pre set only filled boxes come
// through, otherwise every displayed shape and its comment.
void AlignmentRenderer::_drawBox(bool pre, const QRectF& area, DrawList& out) const {
    const MyView& v = m_view;
    if (!v.hasDocument()) return;
    const FactorDic& d = v.factorDic();
    if (d.gBoxArray.empty()) return;
    if (!(v.gTheMode == TheModeBox || !d.bBoxUnView)) return;
    auto [first, last] = blocksMeeting(area);
    if (first < 0) return;
    // Arrows, lines and comments stand above and below their block: take the neighbours too.
    first = std::max<qsizetype>(0, first - 1);
    // The widened range is cut to the existing blocks, because it later serves to index them.
    last = std::min<qsizetype>(v.gDrawBoxArray().size() - 1, last + 1);
    // Boxes past a row's end come apart at the origin; without such a box the array is drawn as it is.
    const bool across = std::any_of(d.gBoxArray.begin(), d.gBoxArray.end(), [](const BoxDicPtr& b) {
        const Sequence* s = b->Sequence.get();
        const qint64 f = s ? s->gFrontSpace() : 0, L = s ? qint64(s->gSequence().size()) : 0;
        return b->charNo2 < 0 || b->charNo2 > f + L;
    });
    if (!across) {
        // Counting down puts the first box of the array last into the draw list. The test comes
        // before the decrement, so the unsigned index also works for an empty array.
        for (auto i = d.gBoxArray.size(); i-- > 0;)
            _drawBoxCore(*d.gBoxArray[i], pre, first, last, out);
        return;
    }
    const BoxDicArray boxes = v.checkArrayForPlasmid(d.gBoxArray);
    for (auto i = boxes.size(); i-- > 0;)
        _drawBoxCore(*boxes[i], pre, first, last, out);
}

// Cuts one box into a piece per line block and hands each visible piece to _appendRect. The end
// cells and the comment are added after the pieces.
void AlignmentRenderer::_drawBoxCore(const BoxDic& box, bool pre, qsizetype firstBlock, qsizetype lastBlock,
                                     DrawList& out) const {
    const MyView& v = m_view;
    // The middle rounds down: columns 10..13 give 11. drawComment computes the same value and
    // relies on it for its centring.
    const qint64 c1 = box.charNo, c2 = box.charNo2, mid = c1 + (c2 - c1) / 2;
    const qsizetype b1 = v.blockOfColumn(c1), b2 = v.blockOfColumn(c2), bm = v.blockOfColumn(mid);
    if (b2 < firstBlock || b1 > lastBlock) return; // most boxes lie off the area
    const qint64 p = box.Property.value_or(0);
    // Property 5 is the only shape with a filling, which goes into the earlier pass; its outline
    // is drawn in both.
    if (pre && p != 5) return;
    if (!v.boxDisplayMatrix(p) || !box.Sequence) return;
    const DrawBoxArray& blocks = v.gDrawBoxArray();
    // Must stay ahead of the lambdas' use, since blockY and blockH index the blocks unchecked.
    if (b1 < 0 || b2 >= blocks.size()) return;
    const PackedColor color = packColor(box.BoxColor.value_or(v.gBoxColor));

    const double cs = v.gCharSpace, lh = double(v.gLineHeight);
    auto L = [&v](qint64 m) { return double(v._getXofCharNo(m)); };
    auto blockY = [&blocks](qsizetype b) { return double(blocks[b].y); };
    auto blockH = [&blocks, lh](qsizetype b) { return double(blocks[b].rows) * lh; };
    auto visible = [&](qsizetype b) { return firstBlock <= b && b <= lastBlock; };
    const Sequence* s = box.Sequence.get();

    if (p == 4) {
        // At the middle column's right edge, also when that column ends a block.
        if (visible(bm)) out.outline(L(mid) + cs - 1, blockY(bm), 2, blockH(bm), 1, color);
    } else {
        // Collects the cells of the first and last column at the height of the box's own row,
        // while the shape itself spans all rows of the block.
        std::vector<QRectF> lockCells;
        lockCells.emplace_back(L(c1), double(v._getYatOtherBoxOf(s, c1, 0)), cs, lh);
        const qint64 cpl = v.gCharPerLine;
        if (b1 == b2) {
            lockCells.emplace_back(L(c2), double(v._getYatOtherBoxOf(s, c2, 0)), cs, lh);
            // Adding cs takes in the last column itself: with columns 10 wide, 3..5 lie 20 apart
            // and give a width of 30.
            if (visible(b1))
                _appendRect(QRectF(L(c1), blockY(b1), qint64(L(c2) - L(c1) + cs), blockH(b1)), box, pre, color, out);
        } else {
            lockCells.emplace_back(L(c2), double(v._getYatOtherBoxOf(s, c2, 0)), cs, lh);
            // The first piece runs to the end of the line, drawn in by one unit on each side; the
            // last piece starts at column 1.
            if (visible(b1))
                _appendRect(QRectF(L(c1) + 1, blockY(b1), qint64(L(cpl) - L(c1) - 2 + cs), blockH(b1)), box, pre, color,
                            out);
            if (visible(b2))
                _appendRect(QRectF(L(1), blockY(b2), qint64(L(c2) - L(1) + cs), blockH(b2)), box, pre, color, out);
            // The loop is limited to the visible blocks, so a box over thousands of blocks costs
            // no more than those shown.
            for (qsizetype b = std::max(b1 + 1, firstBlock); b < b2 && b <= lastBlock; ++b)
                _appendRect(QRectF(L(1), blockY(b), L(cpl) - L(1) + cs, blockH(b)), box, pre, color, out);
        }
        // The end cells take the view's colour even when the box has a colour of its own.
        if (!v.bHideBoxLock)
            for (const QRectF& cell : lockCells)
                out.outline(cell.x(), cell.y(), cell.width(), cell.height(), 1, packColor(v.gBoxColor));
    }

    // Leaving in the pre pass keeps the comment of a filled box from being drawn twice.
    if (pre || v.factorDic().bBoxCommentUnView.value_or(false) || v.gBoxMargin < 1 || !box.Comment) return;
    drawComment(box, b1, b2, bm, out);
}

// Coordinates grow upwards, so "above" is the larger y. Each stack level moves arrows and lines
// one line height further from the block: with y 100, h 40, lh 12 and stack number 1, above is 155
// and below is 85. Boxes ignore the stack number.
void AlignmentRenderer::_appendRect(const QRectF& r, const BoxDic& box, bool pre, PackedColor c, DrawList& out) const {
    const qint64 p = box.Property.value_or(0);
    const double s = double(box.StackNumber.value_or(0)), lh = double(m_view.gLineHeight);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double above = y + h + 3 + s * lh, below = y - (s * lh + 3);
    switch (p) {
    case 1:
        // The stroke stops 4 short of the right end and turns back to form the head; case 2
        // mirrors it from the left end, under the block.
        out.polyline({{x, above}, {x + w - 4, above}, {x + w - 11, above + 4}, {x + w - 11, above - 1}}, 3, c);
        break;
    case 2:
        out.polyline({{x + w, below}, {x + 4, below}, {x + 11, below - 4}, {x + 11, below + 1}}, 3, c);
        break;
    case 3:
        out.polyline({{x, above}, {x + w, above}}, 3, c);
        break;
    case 86:
        out.polyline({{x, below}, {x + w, below}}, 3, c);
        break;
    case 5:
        if (pre) out.fill(x, y, w, h, c);
        out.outline(x, y, w, h, 1, c);
        break;
    // Property 0 and any value without a case of its own get the plain outline.
    default:
        out.outline(x, y, w, h, 1, c);
        break;
    }
}

// Places the comment by CommentFit: 1 starts it at the first column, 2 ends it at the last, 3
// spreads it over the columns, and other values centre it in the block of the middle column.
void AlignmentRenderer::drawComment(const BoxDic& box, qsizetype b1, qsizetype b2, qsizetype bm, DrawList& out) const {
    const MyView& v = m_view;
    const DrawBoxArray& blocks = v.gDrawBoxArray();
    const TextMetrics& tm = v.textMetrics();
    const double cs = v.gCharSpace, lh = double(v.gLineHeight);
    const PackedColor fore = packColor(v.gForeColor);
    QString text = *box.Comment;
    // Line feeds become blanks before measuring, so the width belongs to the single line that is
    // drawn.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const double tw = tm.width(v.gFont, text), th = tm.height(v.gFont);
    const qint64 c1 = box.charNo, c2 = box.charNo2, mid = c1 + (c2 - c1) / 2;
    auto L = [&v](qint64 m) { return double(v._getXofCharNo(m)); };
    auto commentY = [&](qsizetype b) { return v._getCommentY(double(blocks[b].y), double(blocks[b].rows) * lh, box); };
    const qint64 fit = box.CommentFit.value_or(0);

    qsizetype block = bm;
    double x = 0;
    QString shown = text;
    if (fit == 3) {
        int a = 0, z = 0;
        while (a < text.size() && text[a] == QLatin1Char(' '))
            ++a;
        // Stopping at size - a keeps blanks from being counted twice; a text of blanks only gives
        // z = 0 and an empty rest.
        while (z < text.size() - a && text[text.size() - 1 - z] == QLatin1Char(' '))
            ++z;
        const QString rest = text.mid(a, int(text.size()) - a - z);
        // Outer blanks count as empty columns. For columns 10..19 and " ABC", a is 1 and k is 8,
        // so the step is four columns and the letters land on 11, 15 and 19.
        const qint64 k = (c2 - c1) - a - z;
        if (k >= 0 && !rest.isEmpty()) {
            // One character per column: spread over the box, wrapping into the next blocks.
            const qint64 n = rest.size();
            // A single character has no gap to divide by and stays at the start position.
            const double step = n > 1 ? double(k) * cs / double(n - 1) : 0;
            const double rightEdge = double(v._getXofMargin()) + double(v.gCharPerLine) * cs;
            double pos = L(c1) + double(a) * cs;
            qsizetype b = b1;
            for (qint64 i = 0; i < n; ++i) {
                // Each turn takes off one line's width and moves one block down, so a position two
                // lines past the edge lands two blocks further.
                while (pos >= rightEdge) {
                    pos -= double(v.gCharPerLine) * cs;
                    ++b;
                }
                if (b >= blocks.size()) return;
                const QString ch = rest.mid(i, 1);
                const double w = tm.width(v.gFont, ch);
                // Centres each character in its column: a width of 6 in a column of 10 shifts it
                // by 2.
                out.text(ch, pos + (cs - w) / 2, commentY(b), w, th, fore);
                pos += step;
            }
            return;
        }
        // Reached when the text has more characters than columns or is blank; it then falls back
        // to the centred placement without its outer blanks.
        shown = rest;
        x = L(mid) - 1 + double(c1 + c2 + 1 - 2 * mid) * cs / 2 - tw / 2;
    } else if (fit == 1) {
        block = b1;
        x = L(c1) - 1;
    } else if (fit == 2) {
        block = b2;
        x = L(c2) - 1 + cs - tw;
    } else {
        // The middle term corrects the rounding of mid. Columns 10..12 add half a column to reach
        // the centre of 11; columns 10..13 add a whole one to reach the edge between 11 and 12.
        x = L(mid) - 1 + double(c1 + c2 + 1 - 2 * mid) * cs / 2 - tw / 2;
    }
    const double width = v.frameSize().width();
    // The right margin is applied before the left one, so a text wider than the frame starts at
    // the left margin and runs over on the right.
    if (x + tw > width - double(v.gHMargin)) x = width - double(v.gHMargin) - tw;
    x = std::max(x, double(v.gHMargin));
    if (block < 0 || block >= blocks.size()) return;
    out.text(shown, x, commentY(block), tw, th, fore);
}
