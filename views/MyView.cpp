/*
 * Lays the rows of an alignment out into blocks of gCharPerLine columns and converts between
 * points in the view and a row with its column. The settings come from the document's dictionary
 * through setFactors; makeBOXs then measures the rows and leaves the blocks, their heights and the
 * frame size, which the geometry methods read. So a change of rows, font or settings needs
 * makeBOXs before points are converted again. finishEdit runs these steps in the order an edit
 * needs. The identity and colour methods hand the view's fields to IdentityRules, and the status
 * text builds on the hit test.
 */
#include "views/MyView.h"

#include "analysis/BioFunctions.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Has static lifetime because the view keeps only a pointer to its metrics.
const FixedTextMetrics kFallbackMetrics;
constexpr qint64 kMaxMargin = 1000000;
constexpr qint64 kMaxCharPerLine = 1000000;
constexpr qint64 kMaxCellSize = 10000;

// Division rounding down, where plain integer division rounds towards zero: -1 / 50 is 0, but
// floorDiv(-1, 50) is -1. Rows with a negative front space need this to land in a block before the
// first.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Decimal digits of v: 999 gives 3. Values below 10, zero and negative ones included, give 1.
qint64 digits(qint64 v) {
    qint64 d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}
} // namespace

MyView::MyView(const TextMetrics* metrics) : m_metrics(metrics ? metrics : &kFallbackMetrics) {
    gForeColor = Color::black();
    gBackGroundColor = Color::whiteColor();
}

void MyView::setFactorDic(std::shared_ptr<FactorDic> dic) {
    // The comparison has to precede the move on the next line, which leaves dic empty. The same
    // dictionary set again keeps its records object.
    if (dic != m_factorDic) m_records = dic ? std::make_unique<MyViewRecords>(*dic, gSearchArray) : nullptr;
    m_factorDic = std::move(dic);
    gSearchArray.clear(); // open, undo, redo and settings: the places found may be gone
    setFactors();
}

// Without a dictionary the fields keep their values.
void MyView::setFactors() {
    if (!m_factorDic) return;
    const FactorDic& d = *m_factorDic;
    // Sizes from a file or a panel are kept within what the layout can hold: the divisors at least 1,
    // and nothing so large that positions overflow. The document keeps its own values.
    auto bounded = [](qint64 v, qint64 lo, qint64 hi) { return std::clamp(v, lo, hi); };
    gHMargin = bounded(d.gHMargin, -kMaxMargin, kMaxMargin);
    gVMargin = bounded(d.gVMargin, -kMaxMargin, kMaxMargin);
    gTheMode = d.gTheMode;
    gIdentityMode = d.gIdentityMode;
    gAppointedNumber = d.gAppointedNumber;
    gNameMargin = bounded(d.gNameMargin, -kMaxMargin, kMaxMargin);
    gNameLocate = d.gNameLocate;
    gCharPerLine = bounded(d.gCharPerLine, 1, kMaxCharPerLine);
    gBoxMargin = bounded(d.gBoxMargin, -kMaxMargin, kMaxMargin);
    gLineHeight = bounded(d.gLineHeight, 1, kMaxCellSize);
    giAddColor = d.bAddColor;
    gAppointedPercent = d.gAppointedPercent;
    gCharSpace = double(bounded(d.gCharSpace, 1, kMaxCellSize));
    gb0UnCount = d.gb0UnCount;
    bReplaceDot = d.bReplaceDot;
    bUpperLower = d.bUpperLower;
    bComplexCode = d.bComplexCode;
    bRightNumber = d.bRightNumber;
    bLeftNumber = d.bLeftNumber;
    bHideBoxLock = d.bHideBoxLock;
    bCharColor = d.bCharColor;
    gForeColor = d.gForeColor;
    gSelectedColor = d.gSelectedColor;
    gBackGroundColor = d.gBackGroundColor;
    gIdentityColor = d.gIdentityColor;
    gBoxColor = d.gBoxColor;
    gFindColorF = d.gFindColorF;
    gFindColorR = d.gFindColorR;
    gFont = d.gAttributeDic.NSFont.value_or(Font{});
    // Undoes the residue colour that _setCharColor may have left as the current one.
    m_textColor = gForeColor;
}

qint64 MyView::bioProperty() const {
    return m_factorDic ? m_factorDic->gBioProperty : 0;
}

// ---- layout ----

void MyView::makeBOXs() {
    // Works in two passes over the rows: the first measures names, lengths and numbers, the second
    // turns the span of a row into the blocks it touches. Blocks with equal row counts are then
    // joined into runs, and the runs get their heights from the bottom up.
    ++m_revision;
    // The maxima start at 1, so a document without shown rows still gets one block.
    m_gNameLenMax = 1;
    m_gSeqNumMax = 1;
    m_gSeqLenMax = 1;
    m_gFrontLenMin = std::numeric_limits<qint32>::max();
    static const SequenceArray none;
    const SequenceArray& shown = m_factorDic ? m_factorDic->gSequenceArray : none;
    // After an edit the shown rows are mostly the same objects: only the rows whose name changed are
    // measured again, and only the blocks whose rows changed are gathered again (DrawBoxArray::setSpan).
    const bool sameRows = m_layoutFont == gFont && m_layoutMetrics == m_metrics && m_gDrawBoxArray.sameRows(shown);
    // Resizing m_nameWidths here lets the loop below index it by row; the cleared entries are
    // measured again because sameRows is false.
    if (!sameRows) {
        m_gDrawBoxArray.reset(shown);
        m_nameWidths.assign(shown.size(), {});
        m_layoutFont = gFont;
        m_layoutMetrics = m_metrics;
    }

    // Each row's front space and length, kept for the second pass: the rows lie apart in memory.
    std::vector<std::pair<qint64, qint64>> spans(shown.size());
    for (size_t r = 0; r < shown.size(); ++r) {
        const Sequence& s = *shown[r];
        NameWidth& name = m_nameWidths[r];
        // The kept name shares the row's buffer until the row is renamed: no scan of it then.
        const QString& now = s.gSequenceName();
        // Buffer and size are compared first as they cost nothing; the text itself is compared
        // only when they differ, so an equal name in another buffer is not measured again.
        if (!sameRows ||
            ((name.name.constData() != now.constData() || name.name.size() != now.size()) && name.name != now))
            name = {now, m_metrics->width(gFont, now)};
        const double w = name.width;
        if (w > double(m_gNameLenMax)) m_gNameLenMax = qint64(w);
        const qint64 f = s.gFrontSpace(), L = seqLength(s), start = s.gStartNumber();
        spans[r] = {f, L};
        // The row's last column: front space 5 and length 120 end at column 125.
        m_gSeqLenMax = std::max(m_gSeqLenMax, saturatingAdd(f, L));
        m_gFrontLenMin = std::min(m_gFrontLenMin, f);
        // start + L is the number of the last residue in a row without gaps. The factor -10
        // reserves a digit for the minus sign: a start of -25 gives 250, three digits, enough for
        // "-24".
        m_gSeqNumMax = std::max({m_gSeqNumMax, saturatingAdd(start, L), saturatingMul(-10, start)});
    }

    const qint64 cpl = gCharPerLine;
    // Rounds up: 125 columns at 50 per line give (125 + 49) / 50 = 3 blocks.
    const qint64 blockCount = saturatingAdd(m_gSeqLenMax, cpl - 1) / cpl;
    // Rows per block change only where a row's run of blocks starts or ends: the blocks between
    // two such places form one run, so the layout grows with the rows, not with the columns.
    // With no more blocks than rows the changes are counted per block; else they are sorted.
    const bool perBlock = blockCount <= qint64(shown.size()) + 1024;
    // One entry more than there are blocks, since a row reaching the last block puts its -1 just
    // behind it.
    std::vector<qint64> diff(perBlock ? size_t(blockCount) + 1 : 0, 0);
    std::vector<std::pair<qint64, qint64>> changes; // block, change of the row count there
    changes.reserve(perBlock ? 0 : 2 * shown.size() + 1);
    for (size_t r = 0; r < shown.size(); ++r) {
        const auto [f, L] = spans[r];
        // Block b holds the row when f < (b + 1) x cpl and f + L > b x cpl.
        const qint64 first = std::max<qint64>(floorDiv(f, cpl), 0);
        // With f = 45, L = 10 and 50 per line, first is 0 and last is floorDiv(54, 50) = 1. A row
        // wholly left of column 1, such as f = -20 and L = 10, gets last = -1 and is in no block.
        const qint64 last = std::min(floorDiv(saturatingAdd(f, L - 1), cpl), blockCount - 1);
        m_gDrawBoxArray.setSpan(qint64(r), first, last);
        if (first > last) continue;
        if (perBlock) {
            diff[size_t(first)] += 1;
            diff[size_t(last) + 1] -= 1;
        } else {
            changes.emplace_back(first, 1);
            changes.emplace_back(last + 1, -1);
        }
    }
    if (perBlock) {
        // Block 0 is entered even without a change, so that the first run begins there.
        for (qint64 b = 0; b <= blockCount; ++b)
            if (diff[size_t(b)] != 0 || b == 0) changes.emplace_back(b, diff[size_t(b)]);
    } else {
        // The zero change serves the same end here: the runs must cover the layout from block 0.
        changes.emplace_back(0, 0);
        std::sort(changes.begin(), changes.end());
    }
    std::vector<DrawBoxArray::Run> runs;
    qint64 running = 0;
    // Sums the changes at one block, then lets the run reach up to the next change. Rows in blocks
    // 0-2 and 0-0 give the changes 0: +2, 1: -1, 3: -1, hence the runs 0-0 with two rows and 1-2
    // with one. The change at block 3, behind the last block, makes no run.
    for (size_t i = 0; i < changes.size();) {
        const qint64 b = changes[i].first;
        for (; i < changes.size() && changes[i].first == b; ++i)
            running += changes[i].second;
        const qint64 end = i < changes.size() ? changes[i].first - 1 : blockCount - 1;
        if (b <= end && b < blockCount) runs.push_back({b, std::min(end, blockCount - 1), running, 0, 0});
    }

    const qint64 g = std::clamp(m_factorDic ? m_factorDic->gBoxMargin : gBoxMargin, -kMaxMargin, kMaxMargin);
    qint64 y = saturatingAdd(gVMargin, saturatingMul(g, gLineHeight));
    // Goes from the last run to the first because y points up and block 0 lies at the top. With
    // margins 10 and 1, line height 15 and three rows per block, the last block is at 10 + 15 = 25
    // and the one above it at 25 + (3 + 1) x 15 = 85.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        run->yLast = y;
        run->step = saturatingMul(run->rows + gBoxMargin, gLineHeight);
        y = saturatingAdd(y, saturatingMul(run->last - run->first + 1, run->step));
    }
    m_gDrawBoxArray.setBlocks(blockCount, std::move(runs), gLineHeight);

    if (shown.empty()) {
        m_gFrontLenMin = std::numeric_limits<qint32>::max();
        return; // the frame stays
    }
    m_gLogSeqNumMax = digits(m_gSeqNumMax);
    m_w8 = m_metrics->width(gFont, QStringLiteral("8"));
    double width = 2.0 * double(gHMargin) + double(cpl) * gCharSpace + double(gNameMargin) + double(m_gNameLenMax);
    const double numberColumn = double(gNameMargin) + double(m_gLogSeqNumMax) * m_w8;
    if (bLeftNumber) width += numberColumn;
    if (bRightNumber) width += numberColumn;
    // Block 0 is the topmost, so its height above the origin plus its rows and the margins gives
    // the height of the frame.
    const DrawBoxDic top = m_gDrawBoxArray[0];
    const double height = double(top.y) + double(gVMargin) + double(g + top.rows) * double(gLineHeight);
    m_frame = QSizeF(width, height);
}

void MyView::FrontSpaceCleaning() {
    if (!m_factorDic) return;
    FactorDic& d = *m_factorDic;
    if (d.gSuperSeqArray.empty()) return;
    // The smallest front space is taken over gSuperSeqArray, so rows that are not shown count too
    // and shift by the same amount, which keeps the alignment.
    qint64 m = std::numeric_limits<qint64>::max();
    for (const SequencePtr& s : d.gSuperSeqArray)
        m = std::min<qint64>(m, s->gFrontSpace());
    qint64 shift = 0;
    // A minimum of -3 shifts the rows by 3, to 0. A minimum of 120 at 50 per line shifts them by
    // -100, to 20: only whole lines are taken away, so residues keep their place within a line.
    // From 0 to gCharPerLine - 1 nothing moves.
    if (m < 0)
        shift = -m;
    else if (m >= gCharPerLine)
        shift = -(m - m % gCharPerLine);
    if (shift == 0) return;
    for (const SequencePtr& s : d.gSuperSeqArray)
        s->setgFrontSpace(SeqInt(s->gFrontSpace() + shift));
    // Every record of the eight arrays and every best-position result moves along.
    m_records->recordsAfterAlignmentShift(shift);
}

bool MyView::removeEmptyShownRows() {
    if (!m_factorDic) return false;
    SequenceArray& shown = m_factorDic->gSequenceArray;
    const size_t before = shown.size();
    shown.erase(
        std::remove_if(shown.begin(), shown.end(), [](const SequencePtr& s) { return s->gSequence().isEmpty(); }),
        shown.end());
    return shown.size() != before;
}

// The boxes are checked after the shift, against the final columns, and the stack levels come last
// so that they count only the boxes that remain.
void MyView::tidyDocument() {
    removeEmptyShownRows();
    FrontSpaceCleaning();
    removeBoxesOffTheirResidues();
    _setStackNumberOfDic();
}

void MyView::finishEdit() {
    if (!gbKeepSearchArray) gSearchArray.clear();
    // Has to come before the tidying, since FrontSpaceCleaning divides by gCharPerLine; the layout
    // in turn needs the front spaces that the tidying leaves.
    setFactors(); // the edit may have changed settings the layout reads
    tidyDocument();
    makeBOXs();
    placeCursor();
}

void MyView::placeCursor() {
    qint64 n = 0;
    // The old point is read against the new layout, so the cursor snaps to the cell now under it.
    // Off the rows it stays where it was.
    const SequencePtr s = getSeqAndNumber(gCursorPoint, &n);
    if (!s) return;
    gCursorPoint = cursorPointAfter(s.get(), n);
}

// For a row of 50 residues at 50 per line, column 51 would belong to the next block, where the row
// may be absent; one cell to the right of column 50 is used instead.
QPointF MyView::cursorPointAfter(const Sequence* s, qint64 n) const {
    // After a row's last residue the cursor stays on that residue's row, also at a block's end.
    if (n == s->gFrontSpace() + seqLength(*s)) return getPointOf(s, n) + QPointF(gCharSpace, 0);
    return getPointOf(s, n + 1);
}

// ---- geometry ----

qint64 MyView::_getXofMargin() const {
    // The left edge of a block's first cell, right of the names and, if shown, the left numbers.
    // It relies on the name width, the largest number and m_w8 of the last makeBOXs.
    double x = double(m_gNameLenMax + gHMargin + gNameMargin);
    if (bLeftNumber) x += double(gNameMargin) + double(digits(m_gSeqNumMax)) * m_w8;
    return qint64(x);
}

qint64 MyView::_getXofCharNo(qint64 column) const {
    // Columns count from 1, so at 50 per line column 51 has the x of column 1. Column 0 falls one
    // cell left of the first.
    return qint64(double(_getXofMargin()) + double((column - 1) % gCharPerLine) * gCharSpace);
}

qint64 MyView::_getYatOtherBoxOf(const Sequence* s, qint64 column, qint64 add) const {
    // Shifts by `add` blocks, down the view for positive values. A block outside the layout gives
    // 0, and a row missing from the block gives the block's bottom.
    const qint64 b = (column - 1) / gCharPerLine + add;
    if (b < 0 || b >= m_gDrawBoxArray.size()) return 0;
    const DrawBoxDic& block = m_gDrawBoxArray[b];
    const qint64 i = m_gDrawBoxArray.indexInBlock(b, m_gDrawBoxArray.rowOf(s));
    if (i < 0) return block.y;
    // Rows are indexed from the top while y runs up: row 0 of three, in a block at 25 with line
    // height 15, lies at 25 + 2 x 15 = 55.
    return block.y + (block.rows - 1 - i) * gLineHeight;
}

QPointF MyView::getPointOf(const Sequence* s, qint64 column) const {
    return QPointF(double(_getXofCharNo(column) - 1), double(_getYatOtherBoxOf(s, column, 0)));
}

qsizetype MyView::blockAtY(double y, qint64* rowFromBottom) const {
    const DrawBoxArray& blocks = m_gDrawBoxArray;
    auto inside = [&](qsizetype b) {
        const DrawBoxDic& d = blocks[b];
        // The upper edge is excluded, so where blocks touch a height belongs to only one of them.
        return double(d.y) <= y && y < double(d.y + d.rows * gLineHeight);
    };
    qsizetype found = -1;
    if (gBoxMargin >= 0) {
        // Blocks go down the view: their "y" falls with the index.
        qsizetype lo = 0, hi = blocks.size();
        // Finds the first block whose bottom is not above y. The check after the loop then rejects
        // a height in the gap over that block.
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (double(blocks[mid].y) <= y)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo < blocks.size() && inside(lo)) found = lo;
    } else {
        found = blocks.firstBlockAt(y); // overlapping blocks: the first that holds the height
    }
    if (found >= 0 && rowFromBottom) *rowFromBottom = qint64((y - double(blocks[found].y)) / double(gLineHeight));
    return found;
}

SequencePtr MyView::getSeqAtCursor(qint64* number) const {
    qint64 n = 0;
    SequencePtr row = getSeqAndNumber(gCursorPoint, &n);
    // Column 0 is also what a point just left of a lower block's cells yields. Looking one cell to
    // the right finds the real place: column 51 there means the cursor stands after column 50.
    if (row && n == 0) {
        qint64 right = 0;
        if (SequencePtr r = getSeqAndNumber(gCursorPoint + QPointF(gCharSpace, 0), &right)) {
            row = r;
            n = right - 1;
        }
    }
    if (row) *number = n;
    return row;
}

SequencePtr MyView::getSeqAndNumber(QPointF point, qint64* number) const {
    const double x0 = double(_getXofMargin());
    // The limit itself still hits, and the cursor after a full line's last column, one point short
    // of it, gives that column.
    if (point.x() > x0 + double(gCharPerLine) * gCharSpace) return nullptr;
    qint64 k = 0;
    const qsizetype b = blockAtY(point.y(), &k);
    if (b < 0) return nullptr;
    const std::vector<qint32>& rows = m_gDrawBoxArray.rowsOf(b);
    // k counts from the bottom, the rows of the block from the top: with three rows, k = 2 is
    // index 0.
    const qint64 i = qint64(rows.size()) - 1 - k;
    if (i < 0 || i >= qint64(rows.size())) return nullptr;
    const SequencePtr& s = m_gDrawBoxArray.row(rows[size_t(i)]);
    // Stays 0 for a point over the names or left numbers.
    qint64 column = 0;
    if (point.x() >= x0 - 1) {
        // Floor, so that the cursor point one point left of a block's first cell gives the column before it.
        column = qint64(std::floor((point.x() - x0) / gCharSpace)) + qint64(b) * gCharPerLine + 1;
        // The blank columns before a row count as the place before its first residue. There is no
        // such limit at the row's end, so callers must check for columns beyond it.
        column = std::max<qint64>(column, s->gFrontSpace());
    }
    if (number) *number = column;
    return s;
}

char16_t MyView::getCharFromSequence(const Sequence& s, qint64 column) {
    // The step through uchar keeps a byte above 127 from being sign-extended where char is signed.
    return char16_t(uchar(s.residueAtColumn(column)));
}

IdentityRules MyView::identityRules() const {
    // Built anew from the fields on every call, so a changed setting takes effect at once; for
    // many columns identityColumns builds it once.
    IdentityRules r;
    r.gIdentityMode = gIdentityMode;
    r.gAppointedNumber = gAppointedNumber;
    r.gAppointedPercent = gAppointedPercent;
    r.bUpperLower = bUpperLower;
    r.bComplexCode = bComplexCode;
    r.bioProperty = bioProperty();
    r.switches = m_myBioFunctions ? m_myBioFunctions->codeCheckSwitches()
                                  : NucleotideCode::CodeCheckSwitches{r.bioProperty, bUpperLower, false};
    return r;
}

bool MyView::caseInsensitiveCompare(char16_t a, char16_t b) const {
    return identityRules().caseInsensitiveCompare(a, b);
}

bool MyView::identity(const Sequence& s, qint64 column) const {
    return m_factorDic && identityRules().identity(m_factorDic->gSequenceArray, s, column);
}

std::vector<IdentityColumn> MyView::identityColumns(qint64 first, qint64 count) const {
    // Without a document the result still has `count` default entries, so it can be indexed as
    // usual; a negative count gives none.
    if (!m_factorDic) return std::vector<IdentityColumn>(size_t(std::max<qint64>(count, 0)));
    return identityRules().identityColumns(m_factorDic->gSequenceArray, first, count);
}

Color MyView::charColor(char16_t ch, qint64 bioProperty, const Color& foreColor) {
    return IdentityRules::charColor(ch, bioProperty, foreColor);
}

Color MyView::_setCharColor(char16_t ch) {
    m_textColor = charColor(ch, bioProperty(), gForeColor);
    return m_textColor;
}

BoxDicArray MyView::_getBoxArray(qint64 column) const {
    BoxDicArray out;
    if (!m_factorDic) return out;
    // Both ends of a box are inclusive, and boxes are taken whichever row they belong to.
    for (const BoxDicPtr& box : m_factorDic->gBoxArray)
        if (box->charNo <= column && column <= box->charNo2) out.push_back(box);
    return out;
}

SequencePtr MyView::sequenceOfName(const QString& name) const {
    if (!m_factorDic) return nullptr;
    // With duplicate names the first shown row wins; a row that is not shown is not found.
    for (const SequencePtr& s : m_factorDic->gSequenceArray)
        if (s->gSequenceName() == name) return s;
    return nullptr;
}

bool MyView::validateMenuItem(const QString& action) const {
    if (action != QLatin1String("selectAll:")) return true;
    if (gTheMode != TheModeText) return false;
    return bCursor || (m_factorDic && !m_factorDic->gSelectedDicArray.empty());
}

// ---- the status line ----

QString MyView::statusTextAt(QPointF point) const {
    qint64 n = 0;
    const SequencePtr s = getSeqAndNumber(point, &n);
    // Only the row's own columns count: front space 5 and length 10 allow 6 to 15.
    if (!s || !(s->gFrontSpace() < n && n <= s->gFrontSpace() + seqLength(*s))) return {};
    auto zero = [this](qint64 v) { return Sequence::skipZero(v, gb0UnCount); };
    QString text;
    if (gSelectedDicComplete && gSelectedDic.Sequence) {
        qint64 k1 = 0;
        const SequencePtr s1 = getSeqAndNumber(gFirstMousePoint, &k1);
        if (s1) {
            // Turns a column into a residue number within the row where the mouse was pressed,
            // even if the pointer is now over another row. Column 9 with front space 5, HiFnCount
            // 1 and start number 0 gives 9 - 5 - 1 + 0 = 3.
            auto N = [&](qint64 m) { return m - s1->gFrontSpace() - s1->HiFnCount(m) + s1->gStartNumber(); };
            const qint64 nn = N(n), nk = N(k1);
            qint64 lo = std::min(nn, nk);
            const qint64 hi = std::max(nn, nk);
            // When the lower end of the range lies on a '-', the range begins with the next
            // number.
            if (s1->residueAtColumn(nn < nk ? n : k1) == '-') ++lo;
            // Needs two numbers at least, as in "3~7 (5)"; otherwise the text stays empty and the
            // single number below is used. The length comes from the raw values, before skipZero
            // adjusts the ends shown.
            if (hi - lo >= 1) text = QStringLiteral("%1~%2 (%3)").arg(zero(lo)).arg(zero(hi)).arg(hi - lo + 1);
        }
    }
    if (text.isEmpty()) text = QString::number(s->ResidueNumber(n, gb0UnCount));
    text += QLatin1Char(':');
    const BoxDicArray boxes =
        gTheMode == TheModeBox && m_factorDic && !m_factorDic->gBoxArray.empty() ? _getBoxArray(n) : BoxDicArray{};
    if (!boxes.empty()) {
        // A box on the row under the pointer is preferred; failing that, the first box over the
        // column is described, with the name of its own row.
        BoxDicPtr box = boxes.front();
        for (const BoxDicPtr& b : boxes)
            if (b->Sequence == s) {
                box = b;
                break;
            }
        QString comment = box->Comment.value_or(QString());
        text += comment;
        // Keeps a comment of several lines on the one status line.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += QLatin1Char(':');
        text += box->Sequence ? box->Sequence->gSequenceName() : QString();
    } else {
        text += s->gSequenceName();
    }
    return text;
}
