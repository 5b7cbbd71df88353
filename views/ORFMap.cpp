/*
 * Turns ORF search rows into drawing items appended to the caller's list, and turns a press back
 * into a frame row and a start codon. The constructor fixes the horizontal scale from the longest
 * row; drawing and picking then share the coordinates given by x and rowY. drawMap hands the
 * blocks that meet a band to drawRow, while a press goes through placeAt first and its result into
 * startAt. The rows are only pointed to, so the caller's vector must outlive the map and stay
 * unchanged.
 */
#include "views/ORFMap.h"

#include <algorithm>
#include <cmath>

namespace {
// C++ % keeps the sign of the dividend, so the remainder is shifted into 0..2: -1 gives 2.
qint64 mod3(qint64 v) {
    return ((v % 3) + 3) % 3;
}
const Color kGreen = Color::rgb(0, 0.6f, 0);
const Color kRed = Color::red();
const Color kBlue = Color::rgb(0, 0, 1);
} // namespace

// rows must not be null here, since the loop reads it at once. m_k is 7 with both strands shown (3
// + 3 + the label row) and 4 with one. m_gMaxLength is taken once, so changed rows need a new map.
ORFMap::ORFMap(const std::vector<ORFRow>* rows, bool bRevDisp, double width, qint64 gHMargin, qint64 gVMargin,
               bool gb0UnCount)
    : m_rows(rows), m_rev(bRevDisp), m_gb0UnCount(gb0UnCount), m_k(bRevDisp ? 7 : 4), m_width(width),
      m_hMargin(gHMargin), m_vMargin(gVMargin) {
    m_Wi = std::max<qint64>(0, qint64(width - 2 * double(gHMargin)));
    for (const ORFRow& r : *rows)
        m_gMaxLength = std::max(m_gMaxLength, r.pos(r.e));
}

double ORFMap::height() const {
    const size_t n = m_rows ? m_rows->size() : 0;
    return double(n) * double(m_k * kRowHeight) + 2.0 * double(m_vMargin);
}

// Multiplies before the integer division to keep the scale. With width 620, margin 10 and a
// longest row of 300, m_Wi is 600: x(1) = 10, x(2) = 12, and x(301) = 610 is the right edge of the
// last position.
qint64 ORFMap::x(qint64 p) const {
    if (m_gMaxLength <= 0) return m_hMargin;
    return (p - 1) * m_Wi / m_gMaxLength + m_hMargin;
}

double ORFMap::rowY(size_t row, qint64 local) const {
    const qint64 b = qint64(m_rows->size()) - 1 - qint64(row); // blocks from the bottom, the last row lowest
    return double(m_vMargin + b * m_k * kRowHeight + local * kRowHeight);
}

const ORFRow* ORFMap::rowOf(const SequencePtr& s) const {
    if (!m_rows) return nullptr;
    for (const ORFRow& r : *m_rows)
        if (r.sequence == s) return &r;
    return nullptr;
}

void ORFMap::drawMap(double yLow, double yHigh, std::vector<ORFMapItem>& out) const {
    if (!m_rows || m_gMaxLength <= 0) return;
    const double block = double(m_k * kRowHeight);
    const qint64 n = qint64(m_rows->size());
    const qint64 bLow = std::max<qint64>(0, qint64(std::floor((yLow - double(m_vMargin)) / block)));
    // floor matters below the margin: a band that ends there gives -1 and the loop draws nothing,
    // where a plain cast could round up to block 0.
    const qint64 bHigh = std::min<qint64>(n - 1, qint64(std::floor((yHigh - double(m_vMargin)) / block)));
    for (qint64 b = bHigh; b >= bLow; --b)
        drawRow(size_t(n - 1 - b), out);
}

void ORFMap::drawRow(size_t i, std::vector<ORFMapItem>& out) const {
    const ORFRow& r = (*m_rows)[i];
    const qint64 left = r.f * m_Wi / m_gMaxLength + m_hMargin;
    const qint64 width = (r.pos(r.e) - r.f) * m_Wi / m_gMaxLength;
    for (qint64 j = 0; j < m_k - 1; ++j) {
        ORFMapItem frame;
        frame.kind = ORFMapItem::Frame;
        frame.color = Color::black();
        frame.rect = QRectF(double(left), rowY(i, j), double(width), double(kRowHeight));
        out.push_back(frame);
    }
    auto line = [&out](double x, double y0, double y1, const Color& c) {
        ORFMapItem l;
        l.kind = ORFMapItem::Line;
        l.color = c;
        l.line = QLineF(x, y0, x, y1);
        out.push_back(l);
    };
    auto flag = [&out](double x, double yTop, double dx, double dy) {
        ORFMapItem f;
        f.kind = ORFMapItem::Flag;
        f.color = kGreen;
        f.flag[0] = QPointF(x, yTop);
        f.flag[1] = QPointF(x + dx, yTop + dy / 2);
        f.flag[2] = QPointF(x, yTop + dy);
        out.push_back(f);
    };
    // The label: name, first and last residue numbers; a line down from it where numbering reaches 1
    // (under the codons).
    const Sequence& s = *r.sequence;
    const qint64 start = s.gStartNumber();
    // With m_gb0UnCount the numbering has no 0, so negative numbers move down by one. For start -5
    // and ten map positions the label reads -5 ~ 5 with it and -4 ~ 5 without it.
    const qint64 first = start < 0 && m_gb0UnCount ? start : start + 1;
    const qint64 lastNumber = r.pos(r.e) - r.f + start;
    const qint64 last = lastNumber < 0 && m_gb0UnCount ? lastNumber - 1 : lastNumber;
    ORFMapItem label;
    label.kind = ORFMapItem::Label;
    label.color = Color::black();
    label.rect = QRectF(double(left), rowY(i, m_k - 1), double(std::max<qint64>(width, 1)), double(kRowHeight));
    label.text = s.gSequenceName() + QStringLiteral("\t%1 ~ %2").arg(first).arg(last);
    out.push_back(label);
    const qint64 k = std::max<qint64>(1, 1 - start); // the residue numbered 1
    qint64 p = r.f + k;
    if (!r.ignoreHiFn) { // map positions are columns: the column of that residue
        const QByteArray& res = s.gSequence();
        qint64 seen = 0;
        // Gaps fail the first test, so seen counts residues only: in A-CG, k = 2 stops at c = 2
        // and p becomes r.f + 3.
        for (qint64 c = 0; c < res.size(); ++c)
            if (res.constData()[c] != '-' && ++seen == k) {
                p = r.f + c + 1;
                break;
            }
    }
    if (p <= r.pos(r.e)) {
        const double top = rowY(i, m_k - 1);
        line(double(x(p)), top, top - 90, Color::black());
    }
    // Codons whose first map position lies past the row's end (across the origin) are drawn at their place
    // in the first lap.
    const qint64 lap = r.pos(r.e) - r.f;
    auto inLap = [&](qint64 p) { return p > r.pos(r.e) ? p - lap : p; };
    for (const CodonHit& h : r.starts) {
        const qint64 p = r.pos(h.charNo);
        const double y = rowY(i, frameRow(false, r.startFrame(h, false)));
        const double xx = double(x(inLap(p)));
        line(xx, y, y + 20, kGreen);
        flag(xx, y + 20, 5, -10);
    }
    for (const CodonHit& h : r.stops) {
        const qint64 q = r.pos(h.charNo2);
        const double y = rowY(i, frameRow(false, r.stopFrame(h, false)));
        line(double(x(inLap(q) + 1)), y, y + kRowHeight, kRed);
    }
    if (m_rev) {
        for (const CodonHit& h : r.startsR) {
            const qint64 p = r.pos(h.charNo);
            const double y = rowY(i, frameRow(true, r.startFrame(h, true)));
            // Mirrors the forward start: this strand reads leftwards, so the codon begins at the
            // right edge of its first position, the stem hangs from the row's upper edge and the
            // flag points left.
            const double xx = double(x(inLap(p) + 1));
            line(xx, y + kRowHeight, y + 10, kGreen);
            flag(xx, y + 10, -5, 10);
        }
        for (const CodonHit& h : r.stopsR) {
            const qint64 q = r.pos(h.charNo2);
            const double y = rowY(i, frameRow(true, r.stopFrame(h, true)));
            line(double(x(q)), y, y + kRowHeight, kRed);
        }
    }
}

qint64 ORFMap::pieceFrame(const ORFRow& r, const SelectionDic& piece) const {
    const bool reverse = piece.charNo > piece.charNo2;
    // A piece that ends at the origin takes the frame of its start, the piece after it that of its stop.
    const bool endsAtOrigin = reverse ? piece.charNo2 == r.f + 1 : piece.charNo2 == r.e;
    if (endsAtOrigin) return r.startFrame({qint32(piece.charNo), qint32(piece.charNo2)}, reverse);
    return mod3(r.pos(piece.charNo2));
}

void ORFMap::drawSelected(const SelectionDicArray& pieces, std::vector<ORFMapItem>& out) const {
    if (!m_rows || m_gMaxLength <= 0) return;
    for (const SelectionDicPtr& o : pieces) {
        const ORFRow* r = rowOf(o->Sequence);
        if (!r) continue;
        const size_t i = size_t(r - m_rows->data());
        const bool reverse = o->charNo > o->charNo2;
        const qint64 frame = pieceFrame(*r, *o);
        // Without the complementary rows, frameRow(true, ...) would still give a row counted from
        // the bottom of the block and mark the forward strand.
        if (reverse && !m_rev) continue;
        const double y = rowY(i, frameRow(reverse, frame));
        // The ends swap for a reverse piece so that x0 stays the left one. The + 1 takes the right
        // edge of the last position.
        const qint64 x0 = reverse ? x(r->pos(o->charNo2)) : x(r->pos(o->charNo));
        const qint64 x1 = reverse ? x(r->pos(o->charNo) + 1) : x(r->pos(o->charNo2) + 1);
        ORFMapItem pick;
        pick.kind = ORFMapItem::Picked;
        pick.color = kBlue;
        pick.rect = QRectF(double(x0), y, double(std::max<qint64>(x1 - x0, 1)), double(kRowHeight));
        out.push_back(pick);
    }
}

std::optional<ORFMapPlace> ORFMap::placeAt(QPointF point) const {
    // Points below the margin are refused before the cast, which truncates towards zero and would
    // count a point just under the blocks as row 0.
    if (!m_rows || m_rows->empty() || point.y() < double(m_vMargin)) return std::nullopt;
    const qint64 r = qint64((point.y() - double(m_vMargin)) / double(kRowHeight));
    const qint64 local = r % m_k;
    const qint64 b = r / m_k;
    const qint64 n = qint64(m_rows->size());
    if (local == m_k - 1 || b >= n) return std::nullopt;
    ORFMapPlace place;
    place.row = size_t(n - 1 - b);
    // With m_k 7, local 0..2 is the complementary strand and 3..5 the forward one, so % 3 gives g
    // for both. At margin 10, y = 125 falls in row 3 from the bottom: the lowest block, forward, g
    // = 0.
    place.reverse = m_rev && local < 3;
    place.g = local % 3;
    return place;
}

std::optional<CodonHit> ORFMap::startAt(const ORFMapPlace& place, double px) const {
    const ORFRow* r = row(place.row);
    if (!r || m_gMaxLength <= 0) return std::nullopt;
    const std::vector<CodonHit>& starts = place.reverse ? r->startsR : r->starts;
    // The scan starts at the back and takes the first hit on the wanted side of px, so that hit is
    // the nearest only while starts runs in ascending map order and startsR in descending order.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (2 - r->startFrame(*it, place.reverse) != place.g) continue;
        const double left = double(x(r->pos(it->charNo)));
        if (place.reverse ? left >= px : left <= px) return *it;
    }
    return std::nullopt;
}
