/*
 * Builds the small pictures of an alignment's rows as draw lists and carries out the table's edits
 * on the document. Columns are scaled by the alignment view's longest row, so nothing but the
 * empty scale is drawn while that length is 0. setView stacks the same pictures that _strokePath
 * makes for single cells, with the scale row at the bottom. Edits check their arguments first and
 * then change the sequences between changeWillOccur and changeHadOccur, so a refused edit leaves
 * no undo step. setFactorDic must come before drawing, and both of its pointers stay owned by the
 * caller.
 */
#include "views/OverViewView.h"

#include "document/MyDocument.h"
#include "views/MyView.h"
#include "views/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr PackedColor kWhite = 0xffffffff, kBlack = 0xff000000;

qint64 decimalExponent(qint64 L) {
    qint64 e = 0;
    for (qint64 v = L; v >= 10; v /= 10)
        ++e;
    return e;
}
} // namespace

// The two lengths are the fine and the coarse tick steps of the scale. L = 1234 has exponent 3 and
// gives 100bp/1000bp. For L = 50000, 1000 is shortened to 1k first, and the 0 put after its
// leading 1 makes 10k. Below 10 columns no lengths are given.
QString OverViewView::_getScaleString(qint64 L) {
    const qint64 k = L > 0 ? decimalExponent(L) : 0;
    if (k == 0) return QStringLiteral("Scale(bp)");
    QString m = QStringLiteral("1") + QString(int(k - 1), u'0');
    if (m.size() >= 4) m = m.left(m.size() - 3) + u'k';
    const QString n = m.left(1) + u'0' + m.mid(1);
    return QStringLiteral("Scale(%1bp/%2bp)").arg(m, n);
}

OverViewView::Bars OverViewView::strokePathInRect(double W, double h, const Sequence& row, qint64 L, double ws) {
    Bars bars;
    if (L <= 0) return bars;
    const QByteArray& s = row.gSequence();
    const qint64 f = row.gFrontSpace(), n = s.size();
    const double unit = W / double(L);
    bars.span = QLineF(double(f) * unit, h / 2, double(f + n) * unit, h / 2);
    const char* p = s.constData();
    for (qint64 q = 0; q < n;) {
        if (p[q] == '-') {
            ++q;
            continue;
        }
        qint64 e = q;
        while (e < n && p[e] != '-')
            ++e;
        const double x1 = double(f + q) * unit + 1, x2 = double(f + e) * unit;
        bars.runs.push_back(QRectF(x1, h / 2 - ws, x2 - x1, 2 * ws));
        q = e;
    }
    return bars;
}

void OverViewView::setFactorDic(MyDocument* document, const MyView* myView) {
    m_document = document;
    m_myView = myView;
}

qint64 OverViewView::sequenceCount() const {
    return m_document ? qint64(m_document->factorDic().gSequenceArray.size()) : 0;
}

qint64 OverViewView::numberOfRows() const {
    return sequenceCount() + 1;
}

qint64 OverViewView::L() const {
    return m_myView ? m_myView->gSeqLenMax() : 0;
}

SequencePtr OverViewView::sequenceAt(qint64 row) const {
    if (row < 0 || row >= sequenceCount()) return nullptr;
    return m_document->factorDic().gSequenceArray[size_t(row)];
}

QString OverViewView::nameAt(qint64 row) const {
    if (const SequencePtr s = sequenceAt(row)) return s->gSequenceName();
    return row == sequenceCount() ? _getScaleString(L()) : QString();
}

// Only rows with a trace get a direction colour, but *direction is set for the others too, because
// the caller draws the head from it.
PackedColor OverViewView::_setColorOfSequence(const Sequence& row, qint64* direction) const {
    const FactorDic& d = m_document->factorDic();
    *direction = row.gSequenceDic().direction.value_or(0);
    if (row.hasTrace() && *direction == 1) return packColor(d.gFindColorF);
    if (row.hasTrace() && *direction == -1) return packColor(d.gFindColorR);
    return packColor(d.gForeColor);
}

void OverViewView::_strokePath(const Sequence* row, double pictWidth, double rh, QPointF o, DrawList& out) const {
    // The 20 points kept free on the right hold the direction head, which reaches 8 past the end
    // of a row that fills all L columns.
    const double W = pictWidth - 20;
    const qint64 L = this->L();
    auto at = [o](double x, double y) { return QPointF(o.x() + x, o.y() + y); };
    if (!row) {
        out.polyline({at(0, 0), at(0, rh)}, 1, kBlack);
        out.polyline({at(W, 0), at(W, rh)}, 1, kBlack);
        out.polyline({at(0, rh / 2), at(W, rh / 2)}, 1, kBlack);
        if (L <= 0) return;
        // For L = 1234 the coarse ticks stand at 0 and 1000 and the fine ones every 100 up to
        // 1200. As L has e + 1 digits, there are at most 10 coarse and 100 fine ticks, however
        // long the alignment is.
        const qint64 e = decimalExponent(L), m = std::max<qint64>(0, e - 1);
        auto ticks = [&](qint64 exponent, double y1, double y2) {
            qint64 step = 1;
            for (qint64 i = 0; i < exponent; ++i)
                step *= 10;
            for (qint64 p = 0; p <= L; p += step) {
                const double x = double(p) * W / double(L);
                out.polyline({at(x, y1), at(x, y2)}, 1, kBlack);
            }
        };
        ticks(e, 0, rh / 2);
        ticks(m, rh - 5, rh / 2);
        return;
    }
    if (L <= 0) return;
    qint64 direction = 0;
    const PackedColor color = _setColorOfSequence(*row, &direction);
    const Bars bars = strokePathInRect(W, rh, *row, L, ws);
    out.polyline({at(bars.span.x1(), bars.span.y1()), at(bars.span.x2(), bars.span.y2())}, 2, color);
    // The bars follow the span line so that their white fill covers it, leaving the line visible
    // only across the gaps.
    for (const QRectF& r : bars.runs) {
        out.outline(o.x() + r.x(), o.y() + r.y(), r.width(), r.height(), 2, color);
        out.fill(o.x() + r.x(), o.y() + r.y(), r.width(), r.height(), kWhite);
    }
    const double start = bars.span.x1(), end = bars.span.x2(), mid = rh / 2;
    if (direction == 1)
        out.polygon({at(end + 8, mid), at(end, mid + ws), at(end, mid - ws)}, 1, color);
    else if (direction == -1)
        out.polygon({at(start - 8, mid), at(start, mid + ws), at(start, mid - ws)}, 1, color);

    const FactorDic& d = m_document->factorDic();
    // Runs backwards so that the first box of the array is drawn last, over the others. A box with
    // property 4 is drawn on every sequence row, the others only on their own sequence's row.
    for (auto it = d.gBoxArray.rbegin(); it != d.gBoxArray.rend(); ++it) {
        const BoxDic* box = it->get();
        if (!box) continue;
        const qint64 property = box->Property.value_or(0);
        if (m_myView && !m_myView->boxDisplayMatrix(property)) continue;
        if (property != 4 && box->Sequence.get() != row) continue;
        // The box covers its first column: it starts where that column starts.
        double x1 = std::trunc(double(box->charNo - 1) * W / double(L));
        double x2 = std::trunc(double(box->charNo2) * W / double(L));
        // Keeps a narrow box visible. With W = 500 and L = 10000, columns 41 to 50 truncate to x1
        // = 2 and x2 = 2, and the box becomes one point wide.
        if (x1 == x2) x2 += 1;
        const PackedColor c = packColor(box->BoxColor.value_or(d.gBoxColor));
        // With y up, 0 outlines and 5 fills the height of the residue bars, 1 and 3 fill a strip
        // in the upper part of the row, 2 and 86 one in the lower part, and 4 draws a thin line
        // over the full height at the box's middle.
        switch (property) {
        case 0:
            out.outline(o.x() + x1, o.y() + mid - ws, x2 - x1, 2 * ws, 2, c);
            break;
        case 5:
            out.fill(o.x() + x1, o.y() + mid - ws, x2 - x1, 2 * ws, c);
            break;
        case 1:
        case 3: {
            const double y = (rh + ws) / 2 + 1;
            out.fill(o.x() + x1, o.y() + y, x2 - x1, rh - y, c);
            break;
        }
        case 2:
        case 86:
            out.fill(o.x() + x1, o.y(), x2 - x1, (rh - ws) / 2 - 1, c);
            break;
        case 4:
            out.fill(o.x() + std::trunc((x1 + x2) / 2), o.y(), 1, rh, c);
            break;
        default:
            break;
        }
    }
}

void OverViewView::setView(double pictWidth, double rh, const TextMetrics& metrics, DrawList& out, QSizeF* size) const {
    const FactorDic& d = m_document->factorDic();
    const Font font = d.gAttributeDic.NSFont.value_or(Font{});
    const PackedColor fore = packColor(d.gForeColor);
    const double pitch = std::trunc(rh + 2);
    const qint64 rows = numberOfRows();
    const QString ruler = _getScaleString(L());
    const double nameMax = m_myView ? double(m_myView->gNameLenMax()) : 0;
    // The name column fits the longest name or the ruler text, whichever is wider. Pictures start
    // 10 points after it, which leaves room for a head that points left from column 0.
    const double nw = std::trunc(std::max(nameMax + 10, metrics.width(font, ruler) + 10));
    *size = QSizeF(pictWidth + nw + 5, double(rows) * pitch);
    const double th = metrics.height(font);
    auto name = [&](const QString& text, double y) {
        const double w = metrics.width(font, text);
        out.text(text, (nw - w) / 2, y + (pitch - th) / 2, w, th, fore);
    };
    name(ruler, 0);
    _strokePath(nullptr, pictWidth, rh, QPointF(nw + 10, 0), out);
    for (qint64 i = 0; i < rows - 1; ++i) {
        const double y = pitch * double(rows - 1 - i);
        const Sequence& s = *d.gSequenceArray[size_t(i)];
        name(s.gSequenceName(), y);
        _strokePath(&s, pictWidth, rh, QPointF(nw + 10, y), out);
    }
}

// An empty result means no alert, which also covers an unchanged name and the scale row; neither
// of these touches the document.
QString OverViewView::rename(qint64 row, const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Name!nil");
    const SequencePtr s = sequenceAt(row);
    if (!s || s->gSequenceName() == text) return {};
    m_document->changeWillOccur();
    s->setgSequenceName(text);
    m_document->changeHadOccur();
    return {};
}

// Rows without a sequence are dropped before the undo step opens, so selecting the scale row alone
// changes nothing. A row listed twice would advance two steps in the cycle.
bool OverViewView::changeDirection(const std::vector<qint64>& rows) {
    std::vector<SequencePtr> targets;
    for (qint64 r : rows)
        if (const SequencePtr s = sequenceAt(r)) targets.push_back(s);
    if (targets.empty()) return false;
    m_document->changeWillOccur();
    for (const SequencePtr& s : targets) {
        const qint64 d = s->gSequenceDic().direction.value_or(0);
        s->gSequenceDic().direction = d == 0 ? 1 : d == 1 ? -1 : 0;
    }
    m_document->changeHadOccur();
    return true;
}

// r counts rows before the move, so the insertion point drops by the number of dragged rows above
// it. With A B C D E, dragging rows 1 and 3 to r = 4 leaves A C E and at = 2: the result is A C B
// D E, and the pair (2, 3) is returned. r = n puts the rows after the last sequence.
std::optional<std::pair<qint64, qint64>> OverViewView::acceptDrop(const std::vector<qint64>& dragged, qint64 r,
                                                                  bool onto) {
    const qint64 n = sequenceCount();
    if (r < 0 || r > n || onto) return std::nullopt;
    std::vector<qint64> indexes;
    // Duplicates are dropped here because a row taken twice would be inserted twice and not be
    // found at its second erase.
    for (qint64 i : dragged)
        if (i >= 0 && i < n && std::find(indexes.begin(), indexes.end(), i) == indexes.end()) indexes.push_back(i);
    if (indexes.empty()) return std::nullopt;
    m_document->changeWillOccur();
    std::vector<SequencePtr>& rows = m_document->factorDic().gSequenceArray;
    std::vector<SequencePtr> moving;
    qint64 below = 0;
    for (qint64 i : indexes) {
        moving.push_back(rows[size_t(i)]);
        if (i < r) ++below;
    }
    // Erases by pointer, not by index, since each erase shifts the rows behind it.
    for (const SequencePtr& s : moving)
        rows.erase(std::find(rows.begin(), rows.end(), s));
    const qint64 at = r - below;
    rows.insert(rows.begin() + at, moving.begin(), moving.end());
    m_document->changeHadOccur();
    return std::make_pair(at, at + qint64(moving.size()) - 1);
}
