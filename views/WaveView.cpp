/*
 * Lays out and draws a panel of trace curves for each read that has a trace and a residue in the
 * cursor column. drawRect takes the panel grid from grid(), which frameOf shares, finds the sample
 * window around the cursor residue's peak and hands each visible panel to drawPanel. That adds
 * background, name, letters and numbers, then passes the four channels point by point through
 * _checkRect. The scale travels between these methods in members, not arguments, so drawRect sets
 * the width and peak settings first, and a start call must precede a curve's samples.
 */
#include "views/WaveView.h"

#include <algorithm>
#include <cmath>

namespace {
const FixedTextMetrics kFallbackMetrics;
constexpr double kFree = 36; // the top of a panel, for the name line and the letter line
// At this cap neighbouring samples lie 100000 / 200 = 500 points apart.
constexpr qint64 kMaxWidth = 100000;

SeqSample at(const SharedArray<SeqSample>& d, qint64 i) {
    // Before the first sample and after the last the channel counts as 0.
    return i >= 0 && size_t(i) < d.size() ? d[size_t(i)] : 0;
}

PackedColor rgb(quint32 rgb) {
    return 0xff000000u | rgb;
}
} // namespace

// The metrics are kept as a bare pointer, so a caller's object must outlive the view; null selects
// the constant above.
WaveView::WaveView(const TextMetrics* metrics) : m_metrics(metrics ? metrics : &kFallbackMetrics), m_font(waveFont()) {}

Font WaveView::waveFont() {
    Font f;
    f.name = QStringLiteral("Helvetica");
    f.size = 14;
    return f;
}

// Takes effect at the next drawRect. The column decides which reads get panels, the read only
// which panel is marked under Emphasis.
void WaveView::setgPosition(SequencePtr sequence, qint64 charNo) {
    m_gSequence = std::move(sequence);
    m_gPosition = charNo;
}

double WaveView::letterWidth(uchar c) {
    double& w = m_letterWidth[c];
    // 0 means not yet measured, so the floor of 1e-9 keeps a zero-width letter from being measured
    // at every call. The cache stays valid because the font is set only at construction.
    if (w <= 0) w = std::max(1e-9, measureWidth(QString(QChar(char16_t(c)))));
    return w;
}

bool WaveView::_isCharNoSelected(qint64 q, const Sequence& sequence, const SelectionDicArray& selections) {
    // Residues count from 0, columns from 1: after 4 leading spaces residue 0 stands in column 5.
    // Both ends of a selection are inclusive.
    const qint64 col = sequence.gFrontSpace() + q + 1;
    for (const SelectionDicPtr& r : selections)
        if (r->Sequence.get() == &sequence && !r->isNameRecord() && r->charNo <= col && r->charNo2 >= col) return true;
    return false;
}

QPointF WaveView::_checkRect(const QRectF& rect, const SharedArray<SeqSample>& D, qint64 i, qint64 s,
                             std::vector<QPointF>& path) {
    const double x = rect.x(), y = rect.y(), h = rect.height();
    if (s == kStartMarker) {
        const qint64 room = qint64(h - kFree);
        // The scale brings the window's largest sample up to the clip line. A panel 136 points
        // high has room for 100; a peak of 800 gives 100 * 1600 / 800 = 200, and sample 800 then
        // lies 200 * 800 / 1600 = 100 points up.
        if (m_autoPeakFit) {
            m_hight = m_gPeakHightInRect;
            m_aPeakHight = m_hight > 0 ? room * 1600 / m_hight : 0;
        } else {
            m_aPeakHight = m_gPeakHight;
            // Here the scale is given and the threshold follows: with room for 100 points and a
            // scale of 3200, samples above 50 are clipped.
            m_hight = m_aPeakHight > 0 ? room * 1600 / m_aPeakHight : 0;
        }
        // No room above the bottom, or a window of zeros under AutoPeakFit: the curve lies flat.
        m_flat = room <= 0 || m_hight <= 0 || m_aPeakHight <= 0;
        const SeqSample v = at(D, i);
        QPointF p(x, y);
        if (!m_flat)
            p = v > m_hight ? QPointF(x, y + (h - kFree))
                            : QPointF(x, y + double(m_aPeakHight * std::max<SeqSample>(v, 0)) / 1600);
        path.push_back(p);
        return p;
    }
    // The division drops fractions: at width 150 the third sample after s lies 450 / 200 = 2
    // points from the edge.
    auto X = [&](qint64 k) { return x + double(((k - s) * m_gWidth) / 200); };
    // Samples below 0 lie on the bottom.
    auto Y = [&](double v) { return y + double(m_aPeakHight) * std::max(v, 0.0) / 1600; };
    // Sample 0 and positions before it lie on the bottom too, whatever their value.
    if (i < 1 || m_flat) return QPointF(X(i), y);
    const double v = double(at(D, i)), hi = double(m_hight);
    if (v <= hi) return QPointF(X(i), Y(v));
    const double P = double(at(D, i - 1)), N = double(at(D, i + 1));
    const double clip = Y(hi);
    // The falling crossing, for a next sample at or below the line.
    auto xf = [&] { return X(i + 1) + (X(i) - X(i + 1)) * (hi - N) / (v - N); };
    // The curve rises through the line: with hi 100, P 50 and v 150 the crossing is halfway
    // between the samples. If N is below the line as well, the peak needs two points, so the
    // rising one is pushed here, ahead of the falling one the caller appends. If N equals hi, its
    // own point ends the flat top.
    if (P <= hi) {
        const double xr = X(i - 1) + (X(i) - X(i - 1)) * (hi - P) / (v - P);
        if (N < hi) {
            path.push_back(QPointF(xr, clip));
            return QPointF(xf(), clip);
        }
        return QPointF(xr, clip);
    }
    if (N <= hi) return QPointF(xf(), clip);
    // Inside a flat top the last point is repeated; the falling crossing later draws the level
    // line.
    return path.empty() ? QPointF(X(i), clip) : path.back();
}

WaveView::Grid WaveView::grid(const QRectF& enclosing, const WaveControls& controls) const {
    Grid g;
    if (!m_factorDic) return g;
    // The reads that get panels: trace reads whose residues reach the cursor column.
    for (const SequencePtr& s : m_factorDic->gSequenceArray) {
        const qint64 f = s->gFrontSpace(), L = qint64(s->gSequence().size());
        // A read with 4 leading spaces and 10 residues gets a panel for columns 5 to 14.
        if (s->hasTrace() && f < m_gPosition && m_gPosition <= f + L) g.reads.push_back(s);
    }
    const qint64 n = qint64(g.reads.size());
    g.W = std::max(0.0, enclosing.width());
    const double H = std::max(0.0, enclosing.height());
    g.cols = std::max(1, controls.numPop + 1);
    // Rounded up, so 5 reads in 2 columns make 3 rows. Without reads one row remains, which keeps
    // the division below defined.
    g.rows = std::max<qint64>(1, n / g.cols + (n % g.cols > 0 ? 1 : 0));
    // Heights are whole points: 500 over 3 rows gives 166 and leaves 2 unused. AutoFit can give 0,
    // and drawRect then draws no panel.
    g.ph = controls.AutoFit ? qint64(H / double(g.rows)) : std::max<qint64>(1, controls.sHight);
    return g;
}

QRectF WaveView::frameOf(const QRectF& enclosing, const WaveControls& controls) const {
    const Grid g = grid(enclosing, controls);
    return QRectF(enclosing.x(), enclosing.y(), g.W, double(g.rows * g.ph));
}

WaveLayout WaveView::drawRect(const QRectF& enclosing, const WaveControls& controls, bool cursorShown,
                              const QRectF& visible) {
    WaveLayout out;
    if (!m_factorDic) return out;
    const Grid g = grid(enclosing, controls);
    const std::vector<SequencePtr>& reads = g.reads;
    const qint64 n = qint64(reads.size());
    m_gWidth = std::clamp<qint64>(controls.sWidht, 1, kMaxWidth);
    const double W = g.W;
    const qint64 cols = g.cols, rows = g.rows, ph = g.ph;
    out.sHightEnabled = !controls.AutoFit;
    m_autoPeakFit = controls.AutoPeakFit;
    out.sPeakHightEnabled = !controls.AutoPeakFit;
    m_gPeakHight = std::max<qint64>(1, controls.sPeakHight);
    out.frame = QRectF(enclosing.x(), enclosing.y(), W, double(rows * ph));
    out.gWidth = m_gWidth;
    if (controls.Emphasis) out.list.fill(0, 0, W, double(rows * ph), rgb(0xd3d3d3));
    const qint64 pw = qint64(W / double(cols));
    // As many operations as the last layout had, most likely.
    out.panels.reserve(size_t(n));
    out.list.ops.reserve(m_lastOps);

    for (qint64 k = 0; k < n; ++k) {
        WavePanel p;
        p.sequence = reads[size_t(k)];
        // Panels fill a column from the top down before the next one starts; y points up, hence
        // the reversed row. With 3 rows, panel 3 heads the second column at y = 2 * ph.
        p.rect = QRectF(double((k / rows) * pw), double((rows - 1 - k % rows) * ph), double(pw), double(ph));
        const qint64 j = m_gPosition - p.sequence->gFrontSpace() - 1;
        const auto& pos = p.sequence->Position();
        if (j >= 0 && size_t(j) < pos.size()) {
            p.hasWindow = true;
            p.centre = qint64(pos[size_t(j)]);
            // Half the panel's width in samples: 400 points at width 400 show 200 samples, so a
            // peak at 1000 gives the window 900 to 1100.
            const double hw = double(pw) / double(m_gWidth) * 200 * 0.5;
            p.s = qint64(double(p.centre) - hw);
            p.e = qint64(double(p.centre) + hw);
        }
        // A panel that is not drawn gets firstOp equal to endOp, an empty range.
        p.firstOp = out.list.ops.size();
        if (ph >= 1 && (visible.isEmpty() || visible.intersects(p.rect)))
            drawPanel(p, controls, p.sequence == m_gSequence, cursorShown, out.list);
        p.endOp = out.list.ops.size();
        out.panels.push_back(std::move(p));
    }
    m_lastOps = out.list.ops.size();
    return out;
}

void WaveView::drawPanel(const WavePanel& panel, const WaveControls& controls, bool current, bool cursorShown,
                         DrawList& out) {
    const FactorDic& d = *m_factorDic;
    const Sequence& S = *panel.sequence;
    const QRectF& r = panel.rect;
    const double px = r.x(), py = r.y(), pw = r.width(), ph = r.height();
    const PackedColor fore = packColor(d.gForeColor), selected = packColor(d.gSelectedColor);
    const double lineH = m_metrics->height(m_font);
    // Each path is built where its operation keeps it: room for a point a sample, and a crossing
    // or two more now and then.
    const size_t room = size_t(std::clamp<qint64>(panel.e - panel.s, 0, 1 << 20)) + 8;
    for (auto& path : m_path) {
        // The previous panel's paths were moved into the draw list, so each is emptied and given
        // its capacity again.
        path.clear();
        path.reserve(room);
    }
    auto xOf = [&](qint64 i) { return px + double(((i - panel.s) * m_gWidth) / 200); };

    if (controls.Emphasis && current) {
        out.fill(px, py, pw, ph, rgb(0xffffff));
        if (cursorShown && panel.hasWindow) {
            const double wI = measureWidth(QStringLiteral("I"));
            // The block sits on the letter line, starting half an "I" right of the peak, and is
            // filled before the letters are added.
            out.fill(xOf(panel.centre) + wI / 2, py + ph - 2 * lineH, wI, lineH, selected);
        }
    }
    out.outline(px, py, pw, ph, 1, rgb(0x000000));

    // The name line, centred at the top.
    const qint64 direction = S.gSequenceDic().direction.value_or(0);
    const QString name =
        direction > 0 ? S.gSequenceName() + QStringLiteral(" ->") : QStringLiteral("<- ") + S.gSequenceName();
    const double wN = measureWidth(name), hN = lineH;
    const double nameX = px + pw / 2 - wN / 2, nameY = py + ph - hN;
    out.text(name, nameX, nameY, wN, hN, fore);
    if (!panel.hasWindow) return;

    // Letters and the numbers at both ends.
    auto number = [&](qint64 q) {
        return Sequence::skipZero(S.gStartNumber() + q + 1 - S.HiFnCount(S.gFrontSpace() + q), d.gb0UnCount);
    };
    bool firstDone = false, lastDone = false;
    double letterY = nameY - hN;
    const auto& pos = S.Position();
    const qint64 count = std::min<qint64>(qint64(S.gSequence().size()), qint64(pos.size()));
    for (qint64 q = 0; q < count; ++q) {
        const qint64 p = qint64(pos[size_t(q)]);
        if (panel.s < p && p < panel.e) {
            if (!firstDone) {
                letterY = nameY - hN;
                const QString t = QString::number(number(q));
                const double wn = measureWidth(t);
                // Drawn only if more than 10 points stay free before the name: a number 30 wide
                // needs the name to start over 50 points from the edge.
                if (nameX > px + 10 + wn + 10) out.text(t, px + 10, nameY, wn, lineH, fore);
                firstDone = true;
            }
            const uchar ch = uchar(S.gSequence().at(q));
            const double w = letterWidth(ch);
            const double lx = xOf(p) - w / 2;
            if (_isCharNoSelected(q, S, d.gSelectedDicArray)) out.fill(lx, letterY, w, lineH, selected);
            // A letter is a glyph in a cell of exactly its width: drawn where a text would be.
            out.glyph(char16_t(ch), lx, letterY, w, lineH, fore);
        } else if (!lastDone && p >= panel.e) {
            // The first residue at or past the window's end triggers the number of the one before
            // it. A read that ends inside the window gets no number here.
            const QString t = QString::number(number(q - 1));
            const double wn = measureWidth(t);
            const double x = px + pw - wn - 10;
            if (x - 10 > nameX + wN) out.text(t, x, letterY + lineH, wn, lineH, fore);
            lastDone = true;
        }
    }

    // The scale of AutoPeakFit: the largest sample of the window.
    const qint64 samples = S.gSequenceDic().waveSamples.value_or(0);
    const SharedArray<SeqSample>* channel[4] = {&S.A(), &S.C(), &S.G(), &S.T()};
    if (controls.AutoPeakFit) {
        // One maximum serves all four channels, so their heights stay comparable. It must be known
        // before the start calls below, which derive the scale from it.
        m_gPeakHightInRect = 0;
        const qint64 from = std::max<qint64>(panel.s, 0), to = std::min(panel.e, samples);
        for (const auto* c : channel) {
            const qint64 end = std::min<qint64>(to, qint64(c->size()));
            for (qint64 i = from; i < end; ++i)
                m_gPeakHightInRect = std::max<qint64>(m_gPeakHightInRect, (*c)[size_t(i)]);
        }
    }
    // The curves: a start call each, then every sample of the window.
    qint64 hights[4] = {}, scales[4] = {};
    bool flats[4] = {};
    for (int c = 0; c < 4; ++c) {
        _checkRect(r, *channel[c], std::max<qint64>(panel.s, 0), kStartMarker, m_path[c]);
        // _checkRect leaves its results in members, so they are saved for each channel and put
        // back before its samples are converted.
        hights[c] = m_hight;
        scales[c] = m_aPeakHight;
        flats[c] = m_flat;
    }
    const qint64 end = std::min(panel.e, samples);
    for (int c = 0; c < 4; ++c) {
        m_hight = hights[c];
        m_aPeakHight = scales[c];
        m_flat = flats[c];
        // A channel shorter than the read's sample count draws what it has.
        const qint64 last = std::min<qint64>(end, std::max<qint64>(qint64(channel[c]->size()), panel.s));
        for (qint64 i = panel.s; i < last; ++i)
            m_path[c].push_back(_checkRect(r, *channel[c], i, panel.s, m_path[c]));
    }
    const PackedColor colors[4] = {rgb(0xff0000), rgb(0x0000ff), rgb(0x000000), rgb(0x00a000)};
    const bool wide[4] = {controls.Abutton, controls.Cbutton, controls.Gbutton, controls.Tbutton};
    // Colours, switches and paths share the order A, C, G, T used for the channels above.
    for (int c = 0; c < 4; ++c)
        out.polyline(std::move(m_path[c]), wide[c] ? 3 : 1, colors[c]);
}
