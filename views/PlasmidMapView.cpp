/*
 * Turns a document into a finished picture of concentric rings, one per sequence row, with feature
 * boxes drawn on them. build makes a fresh object for one pass, and run fixes the scale, draws the
 * rings, then sizes the frame from what was drawn. Each ring builds its arcs through _drawCircle,
 * tries to fit a band's comment inside it with _writeComment, and otherwise leaves the text to
 * outsideLabel, which asks _checkComment for a free place. Shapes, leader lines and labels gather
 * in separate members and are joined only after the last ring, while grow keeps extending the
 * frame.
 */
#include "views/PlasmidMapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;
const Color kLeaderGrey = Color::white(0.6667f);
} // namespace

bool FixedMapTextMetrics::_checkFont(const Font&, const QString& text) const {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x3000; });
}

Font FixedMapTextMetrics::fallbackFont(const QString&, float size) const {
    Font f;
    f.name = QStringLiteral("Fallback");
    f.size = size;
    return f;
}

// Fraction 0 lies at the top of the circle and growing fractions run clockwise. In degrees, 0
// gives 450, reduced to 90; 0.25 gives 360, kept because the test is strict; 0.5 gives 270.
// Fractions 0 and 1 share one angle, so a full ring needs special care in _drawCircle. One turn at
// most is taken off, which is enough for fractions from 0 to 1.
double PlasmidMapView::_getRadianOf(bool radians, double fraction) {
    if (radians) {
        double a = (1 - fraction) * kTurn + kPi / 2;
        if (a > kTurn) a -= kTurn;
        return a;
    }
    double a = (1 - fraction) * 360 + 90;
    if (a > 360) a -= 360;
    return a;
}

QPointF PlasmidMapView::_getPointOf(double angle, double radius) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

PlasmidMapView::PlasmidMapView(const Input& input, const PlasmidMapSettings& settings) : m_in(input), m_s(settings) {}

// The settings are copied, so the limits applied in run reach the caller only through the
// picture's size and thickness. factorDic and metrics must be set and stay alive for the call;
// gMapBoxArray may be null, and then no box is drawn.
PlasmidMapPicture PlasmidMapView::build(const Input& input, const PlasmidMapSettings& settings) {
    PlasmidMapView v(input, settings);
    v.run();
    return std::move(v.m_p);
}

Font PlasmidMapView::mapFont(double scale) const {
    Font f = m_in.factorDic->gAttributeDic.NSFont.value_or(Font{});
    f.size = float(double(m_s.charSize) * scale);
    return f;
}

// Width, ascent and descent come from the font passed in, so a fallback face has to be chosen
// before this call or the measures would not match the glyphs.
MapTextRun PlasmidMapView::textRun(const QString& text, const Font& font) const {
    MapTextRun r;
    r.text = text;
    r.font = font;
    r.width = m_in.metrics->width(font, text);
    r.ascent = m_in.metrics->ascent(font);
    r.descent = m_in.metrics->descent(font);
    return r;
}

// A default QRectF is null and united then returns the other rectangle, so the first shape sets
// the frame without pulling the origin in.
void PlasmidMapView::grow(const QRectF& r) {
    m_p.gFrameRect = m_p.gFrameRect.united(r);
}

// The under layer and the label layer are kept apart and joined at the end of the pass, with the
// leader lines between them: inserting at gCount keeps the order without moving the labels each time.
void PlasmidMapView::insertUnder(MapPathDic entry) {
    m_under.push_back(std::move(entry));
    ++m_p.gCount;
}

void PlasmidMapView::run() {
    const FactorDic& d = *m_in.factorDic;
    const qint64 n = qint64(d.gSequenceArray.size());
    m_s.charSize = std::clamp<qint64>(m_s.charSize, 1, 200);
    // Every radius stays positive and rings at least one point apart.
    m_s.size = std::max(m_s.size, minimumSize(n));
    // The size is settled first because the limit depends on it: size 100 with 3 rings allows (300
    // - 10) / 3, about 96.7. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    m_s.thickness = std::clamp(m_s.thickness, 1.0, std::max(1.0, thicknessLimit(m_s.size, n)));
    m_p.size = m_s.size;
    m_p.thickness = m_s.thickness;
    m_p.background = d.gBackGroundColor;

    m_L = std::max<qint64>(0, m_in.gSeqLenMax - m_in.gFrontLenMin);
    m_gIgnoreHiFn = n == 1 && m_s.ignoreHiFn;
    // HiFnCount up to the last column gives the gaps of the single row, so the circle's full turn
    // stands for residues only. _drawMap must shift each column by the same count, or boxes would
    // drift from the backbone.
    if (m_gIgnoreHiFn) m_L -= d.gSequenceArray[0]->HiFnCount(m_in.gSeqLenMax);
    m_p.gSeqLenMax = m_L;
    m_u = m_s.thickness * 0.2;
    m_T = 3 * m_u;
    m_p.gfBoxThickness = m_T;

    // The listed boxes, shorter first (the document's own order stays as it is).
    std::unordered_set<const BoxDic*> listed;
    if (m_in.gMapBoxArray)
        for (const BoxDicPtr& b : *m_in.gMapBoxArray)
            listed.insert(b.get());
    for (const BoxDicPtr& b : d.gBoxArray)
        if (listed.count(b.get()) && b->mapDisplay.value_or(true)) m_boxes.push_back(b);
    // _drawMap walks this list backwards, so long boxes are drawn first and short ones end up on
    // top of them. The long ones also get first choice of the label places.
    std::stable_sort(m_boxes.begin(), m_boxes.end(), [](const BoxDicPtr& a, const BoxDicPtr& b) {
        return a->charNo2 - a->charNo < b->charNo2 - b->charNo;
    });

    // fraction divides by m_L, so no ring is drawn for an empty extent. The innermost ring goes
    // first and row 0, the outermost, last.
    if (m_L > 0)
        for (qint64 i = n - 1; i >= 0; --i)
            _drawMap(i);
    m_p.pathArray = std::move(m_under);
    m_p.pathArray.push_back(MapPathDic{std::move(m_gLinePath), kLeaderGrey, true, 1});
    m_p.pathArray.insert(m_p.pathArray.end(), std::make_move_iterator(m_labels.begin()),
                         std::make_move_iterator(m_labels.end()));

    // Title and frame.
    const Font titleFont = mapFont(2);
    const QString title = m_in.title;
    const double tw = m_in.metrics->width(titleFont, title), th = m_in.metrics->height(titleFont);
    // The title's room is added before the offset and frame size are read from gFrameRect;
    // anything grown later would fall outside the frame.
    grow(QRectF(m_T / 2 - tw / 2, m_T / 2 - th, tw, th));
    const double ox = m_p.gFrameRect.x(), oy = m_p.gFrameRect.y();
    const double W = m_p.gFrameRect.width(), H = m_p.gFrameRect.height();
    const double cs = double(m_s.charSize);
    m_p.frame = QSizeF(W + m_T, H + m_T + cs + 20);
    m_p.offset = QPointF(m_T / 2 - ox, m_T / 2 - oy);
    // A text drawn at a point has its line's lower-left corner there.
    auto textAt = [&](const QString& text, const Font& font, double x, double y) {
        MapTextRun r = textRun(text, font);
        r.matrix = Affine::translation(x, y + r.descent);
        m_p.texts.push_back({std::move(r), Color::black()});
    };
    if (!m_s.charHide) {
        // The map's centre lies at the offset in view coordinates. The title stands with its lower
        // edge on that point and the length label hangs directly below it, both centred.
        textAt(title, titleFont, m_T / 2 - ox - tw / 2, m_T / 2 - oy);
        const Font bpFont = mapFont(1.5);
        const QString bp = QStringLiteral("%1 bp").arg(m_L);
        const double bw = m_in.metrics->width(bpFont, bp), bh = m_in.metrics->height(bpFont);
        textAt(bp, bpFont, m_T / 2 - ox - bw / 2, m_T / 2 - oy - bh);
    }
    if (n == 1 && m_L > 0) {
        // The bar's unit is a power of ten, one digit below the length's own magnitude. For 5000
        // residues log10 is 3.7, less 1 and truncated gives 2, so the bar stands for 100; at size
        // 100 it measures 100 * 2 pi * 300 / 5000, about 37.7. Short lengths fall back to a unit
        // of 1.
        const qint64 e = std::max<qint64>(0, qint64(std::trunc(std::log10(double(m_L)) - 1)));
        const qint64 U = qint64(std::llround(std::pow(10.0, double(e))));
        const double len = double(U) * kTurn * (3 * m_s.size) / double(m_L);
        const double Hf = m_p.frame.height();
        m_p.scaleBar = QRectF(m_T / 2 + 10, Hf - (cs + 20), len, 5);
        m_p.scaleBarColor = m_s.charHide ? d.gBackGroundColor : Color::black();
        textAt(QString::asprintf("%lld bp = %.1f pix", static_cast<long long>(U), len), mapFont(), m_T / 2 + 10,
               Hf - (cs + 20) + 10);
    }
}

// Appends one edge of a shape as an arc, with arrowhead parts where the code asks for them. For
// bands, 4 puts a head at the end with the higher column, 8 at the lower one, and 12 at both.
// Codes 2 and -2 give a half-arrow at the end of the arc being drawn.
void PlasmidMapView::_drawCircle(MapPath& path, double f1, double f2, double r, bool clockwise, int arrow) const {
    // A full ring would start and end at the same angle and collapse to nothing, so the end stops
    // just short of the full turn.
    if (f1 == 0) f2 = std::min(f2, 0.99999);
    double t1 = _getRadianOf(true, f1), t2 = _getRadianOf(true, f2);
    const double T = m_T;
    const bool band = arrow == 4 || arrow == 8 || arrow == 12;
    int K = 0, flags = 0;
    if (arrow == 2) {
        K = 2;
        flags = 4;
    } else if (arrow == -2) {
        K = -2;
        flags = 8;
    } else if (band) {
        K = clockwise ? 3 : -3;
        flags = arrow;
    }
    // For a band both edges are measured on the centre line: the outer edge takes off T / 2 and
    // the inner adds it. Both calls therefore reach the same decision about whether the arrowheads
    // fit.
    const double rr = band ? (clockwise ? r - T / 2 : r + T / 2) : r;
    // h is the head's length along the arc and dr how far the barb sticks out, negative meaning
    // towards the centre. With T = 12 a band has h = 9 and dr = 6.75, a half-arrow h = 6 and dr =
    // 3.
    const double h = std::abs(K) * T / 4, dr = K * h / 4;
    double s = std::abs((t2 - t1) * rr);
    // An arc that passes angle 0 has its end on the wrong side of its start, so the plain
    // difference would measure the rest of the circle instead.
    if (clockwise && t2 > t1) s = std::abs((kTurn - t2 + t1) * rr);
    if (!clockwise && t1 > t2) s = std::abs((kTurn - t1 + t2) * rr);
    // Shapes shorter than two head lengths are drawn as plain arcs, since the heads would eat up
    // the whole body.
    if (K == 0 || s < 2 * h) {
        path.appendArc(r, t1, t2, clockwise);
        return;
    }
    auto barb = [dr](double angle) { return QPointF(dr * std::cos(angle), dr * std::sin(angle)); };
    if (clockwise) {
        const double delta = h / (r - T / 2);
        if (flags & 8) {
            t1 -= delta;
            path.lineTo(_getPointOf(t1, r) + barb(t1));
            path.lineTo(_getPointOf(t1, r));
        }
        if (flags & 4) {
            path.appendArc(r, t1, t2 + delta, true);
            path.relativeLineTo(barb(t2 + delta));
        } else {
            path.appendArc(r, t1, t2, true);
        }
        return;
    }
    const double delta = h / (r + T / 2);
    // The band's inner edge is drawn first and supplies both tips, on the centre line. The
    // clockwise outer edge then adds only its own barbs, and closing the path runs back to the tip
    // at the higher column. Swapping the two calls in _drawMap would break the heads.
    if (flags & 4) {
        path.moveTo(_getPointOf(t1, r + T / 2));
        t1 += delta;
        path.lineTo(_getPointOf(t1, r) + barb(t1));
        path.lineTo(_getPointOf(t1, r));
    }
    if (flags & 8) {
        const double t2b = t2 - delta;
        path.appendArc(r, t1, t2b, false);
        path.relativeLineTo(barb(t2b));
        path.lineTo(_getPointOf(t2, band ? r + T / 2 : r + T / 4));
    } else {
        path.appendArc(r, t1, t2, false);
    }
}

void PlasmidMapView::_drawMap(qint64 i) {
    const FactorDic& d = *m_in.factorDic;
    const SequencePtr S = d.gSequenceArray[size_t(i)];
    const double T = m_T, u = m_u;
    // Five units make one thickness, so at size 100 and thickness 20 the rings lie at 300, 280,
    // 260. A band is three units wide, here 12, which leaves 8 between neighbouring bands.
    const double R = 3 * m_s.size - 5 * double(i) * u;
    const qint64 f = S->gFrontSpace(), len = S->gSequence().size();
    auto gaps = [&](qint64 column) { return m_gIgnoreHiFn ? S->HiFnCount(column) : 0; };

    MapPath backbone;
    // Label places are kept per ring; without this the ring would avoid labels that belong to
    // another radius.
    m_gIndexArray.clear();
    _drawCircle(backbone, fraction(double(f)), fraction(double(f + len - gaps(f + len))), R, true, 0);
    grow(backbone.bounds());
    insertUnder({std::move(backbone), d.gForeColor, true, u + 1});

    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it) {
        const BoxDic& box = **it;
        const qint64 p = box.Property.value_or(0);
        const bool own = box.Sequence == S;
        // Property 4 is drawn across each ring, whichever row the box belongs to; other boxes
        // appear on their own row's ring only.
        if (!(p == 4 || own) || !m_in.boxDisplayMatrix(p)) continue;
        // charNo is inclusive and counted from 1, so taking 1 off gives the left border of the
        // first column. A box from 11 to 20 becomes 10 to 20, which covers ten columns, with its
        // middle at 15.
        qint64 c1 = box.charNo - 1, c2 = box.charNo2;
        c1 -= gaps(c1);
        c2 -= gaps(c2);
        const double a = fraction(double(c1)), b = fraction(double(c2));
        const double tm = _getRadianOf(true, fraction(std::floor(double(c1 + c2) / 2)));
        const Color color = box.BoxColor.value_or(d.gBoxColor);
        const bool fwd = box.arrowForward.value_or(false), back = box.arrowBackward.value_or(false);
        MapPath F;
        QPointF leader;
        bool placed = false, stroke = false;
        switch (p) {
        case 4:
            F.moveTo(_getPointOf(tm, R - T));
            F.lineTo(_getPointOf(tm, R + T));
            leader = _getPointOf(tm, R + T);
            stroke = true;
            break;
        case 1:
        case 3:
            _drawCircle(F, b, a, R + T / 4, false, 0);
            _drawCircle(F, a, b, R + T / 2, true, p == 1 ? 2 : 0);
            leader = _getPointOf(tm, R + T / 2);
            break;
        case 2:
        case 86:
            _drawCircle(F, a, b, R - T / 4, true, 0);
            _drawCircle(F, b, a, R - T / 2, false, p == 2 ? -2 : 0);
            leader = _getPointOf(tm, R - T / 2);
            break;
        case 0:
        case 5: {
            const int code = (fwd ? 4 : 0) | (back ? 8 : 0);
            _drawCircle(F, b, a, R - T / 2, false, code);
            _drawCircle(F, a, b, R + T / 2, true, code);
            leader = _getPointOf(tm, back && !fwd ? R - T / 2 : R + T / 2);
            placed = _writeComment(box, a, b, R, back && !fwd);
            stroke = p == 0;
            break;
        }
        default:
            continue;
        }
        // The leader starts here whether or not a label follows; outsideLabel adds the line
        // itself, so a hidden or already placed comment leaves only this move.
        m_gLinePath.moveTo(leader);
        F.closePath();
        if (!F.isEmpty()) grow(F.bounds());
        // The outline alone would let the backbone show through, so a fill in the background
        // colour goes beneath it.
        if (p == 0) insertUnder({F, d.gBackGroundColor, false, 1});
        insertUnder({std::move(F), color, stroke, 1});
        if (!m_s.charHide) outsideLabel(box, i, placed, R, tm, (p == 0 || p == 5) && back && !fwd);
    }
}

// Tries the comment along the band first, then across it, and returns false when neither fits so
// that outsideLabel takes over. Both tests are strict: with 12-point text the band must be more
// than 12 wide, so a thickness of 20 is not yet enough to run text along it.
bool PlasmidMapView::_writeComment(const BoxDic& box, double a, double b, double R, bool reverse) {
    if (!m_s.charInBox || m_s.charHide) return false;
    const QString text = box.Comment.value_or(QString());
    // Characters the map's face lacks are drawn in a face that has them, as a text layout substitutes.
    Font font = mapFont();
    if (!m_in.metrics->_checkFont(font, text)) font = m_in.metrics->fallbackFont(text, font.size);
    const double w = m_in.metrics->width(font, text), h = m_in.metrics->height(font);
    const double tc = _getRadianOf(true, (a + b) / 2);
    const double s = (b - a) * kTurn * R;
    const double cs = double(m_s.charSize);
    MapPath Q;
    if (s > w && m_T > cs) {
        double W = 0;
        for (qsizetype k = 0; k < text.size(); ++k) {
            MapTextRun ch = textRun(text.mid(k, 1), font);
            const double wk = ch.width;
            Q.moveTo(QPointF(0, R - h / 4));
            // Each character is set at the top of the circle between two half turns of its own
            // width. The first half centres it there, the second makes room for the next one, and
            // both carry the earlier characters along.
            Q.rotate(wk / (2 * R));
            Q.appendText(std::move(ch));
            Q.rotate(wk / (2 * R));
            Q.closePath();
            W += wk;
        }
        // The finished text ends at the top, so half its arc is turned back to centre it before it
        // moves to the band's middle.
        Q.rotate(-W / (2 * R));
        Q.rotate(tc - kPi / 2);
    } else if (s > cs && m_T > w) {
        Q.moveTo(reverse ? QPointF(R - w / 2, -h / 4) : QPointF(-R - w / 2, -h / 4));
        Q.appendText(textRun(text, font));
        Q.closePath();
        Q.rotate(reverse ? tc : tc + kPi);
    } else {
        return false;
    }
    grow(Q.bounds());
    m_labels.push_back({std::move(Q), m_in.factorDic->gForeColor, false, 1});
    return true;
}

qint64 PlasmidMapView::_checkComment(qint64 rung, double R, double angle) {
    const qint64 span = m_s.charSize;
    for (;; ++rung) {
        const qint64 start = qint64(std::trunc(labelRadius(R, rung) * angle));
        std::map<qint64, qint64>& ring = m_gIndexArray[rung];
        // Ranges on a rung are disjoint and sorted, so only the last one starting at or before
        // this label's end can overlap it. With R = 300, T = 12 and size 12, a label at angle 1.0
        // takes 312 to 323 on rung 1. One at 1.02 would start at 318, so it moves to rung 2 and
        // takes 342 to 353. The search ends because an unused rung is empty.
        auto next = ring.upper_bound(start + span - 1);
        if (next == ring.begin() || std::prev(next)->second < start) {
            ring.emplace(start, start + span - 1);
            return rung;
        }
        if (angle > kTurn) angle -= kTurn;
    }
}

void PlasmidMapView::outsideLabel(const BoxDic& box, qint64 ringIndex, bool placed, double R, double tm,
                                  bool reverseBand) {
    const qint64 p = box.Property.value_or(0);
    const bool own = box.Sequence == m_in.factorDic->gSequenceArray[size_t(ringIndex)];
    enum { None, Outer, Inner } kind = None;
    if (p == 4) {
        // A Property 4 line crosses all rings but is labelled once, on the outermost.
        if (ringIndex == 0) kind = Outer;
    } else if (!own) {
        kind = None;
    } else if (p == 2 || p == 86) {
        kind = Inner;
    } else if (reverseBand && !placed) {
        kind = Inner;
    } else if (!placed) {
        kind = Outer;
    }
    if (kind == None) return;

    const QString text = box.Comment.value_or(QString());
    Font font = mapFont();
    if (!m_in.metrics->_checkFont(font, text)) font = m_in.metrics->fallbackFont(text, font.size);
    MapTextRun run = textRun(text, font);
    const double cw = run.width, ch = m_in.metrics->height(font);
    const Color color = m_s.useBoxColor ? box.BoxColor.value_or(m_in.factorDic->gBoxColor) : m_in.factorDic->gForeColor;
    const double T = m_T;
    // Label rings lie at R - T + 2kT: rung 0 is the first inner ring, rung 1 (R + T) the first outer one.
    MapPath Q;
    double rotation = 0;
    if (kind == Outer) {
        const double r = labelRadius(R, _checkComment(1, R, tm));
        m_gLinePath.lineTo(_getPointOf(tm, r));
        // The text is laid out on the left of the circle and turned by an extra half turn, so it
        // reads inwards and ends at the label ring.
        Q.moveTo(QPointF(-r - cw, -ch / 4));
        rotation = tm + kPi;
    } else {
        const qint64 k = _checkComment(0, R, tm);
        const double r = labelRadius(R, k);
        if (k == 0) {
            m_gLinePath.lineTo(_getPointOf(tm, r));
            Q.moveTo(QPointF(r - cw, -ch / 4));
        } else {
            // Rungs from 1 up lie outside the ring, so an inner label that found rung 0 taken gets
            // a new leader from the shape's outer edge and starts at its rung instead of ending
            // there.
            m_gLinePath.moveTo(_getPointOf(tm, reverseBand ? R + T / 2 : R - T / 4));
            m_gLinePath.lineTo(_getPointOf(tm, r));
            Q.moveTo(QPointF(r, -ch / 4));
        }
        rotation = tm;
    }
    Q.appendText(std::move(run));
    Q.closePath();
    Q.rotate(rotation);
    grow(Q.bounds());
    m_labels.push_back({std::move(Q), color, false, 1});
}
