// The window plots' paths and chart.
#include "views/PlotsView.h"

#include "document/MyDocument.h"
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"
#include "views/MyView.h"
#include "views/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <thread>

// The paths still belong to the previous document until recompute runs, so call that next. The
// view is held as a plain pointer and must outlive its use here; null is allowed and makes every
// box count as displayed.
void PlotsView::setFactorDic(std::shared_ptr<const FactorDic> dic, const MyView* myView) {
    m_factorDic = std::move(dic);
    m_myView = myView;
    m_titles = WindowPlots::typeTitles(m_factorDic ? m_factorDic->gBioProperty : 0);
}

void PlotsView::recompute(qint64 type, qint64 W) {
    m_type = type;
    m_W = W;
    // Cleared before the null test, so losing the document also drops its curves. Type and window
    // length are kept regardless, since the title and the y scale read them.
    m_gPathArray.clear();
    if (!m_factorDic) return;
    const MyView* view = m_myView;
    m_gPathArray =
        WindowPlots::paths(*m_factorDic, type, W, [view](qint64 p) { return view ? view->boxDisplayMatrix(p) : true; });
}

QString PlotsView::title() const {
    return QStringLiteral("%1  Window length = %2").arg(m_titles.value(int(m_type)), QString::number(m_W));
}

qint64 PlotsView::gSeqLenMax() const {
    if (!m_factorDic || m_factorDic->gSequenceArray.empty()) return 0;
    // The view's extent wins so that the chart spans the same columns as the alignment; the row
    // scan serves only when no view is attached. A result of 0 makes drawRect stop after the axes.
    if (m_myView) return m_myView->gSeqLenMax();
    qint64 w = 0;
    for (const SequencePtr& s : m_factorDic->gSequenceArray)
        w = std::max<qint64>(w, s->gFrontSpace() + s->gSequence().size());
    return w;
}

Color PlotsView::rowColor(const Sequence& row) {
    const std::optional<QByteArray>& data = row.gSequenceDic().color;
    if (!data) return Color::black();
    const arc::ReadResult read = arc::readArchive(*data);
    // The cast pointer refers into the read result, so the colour is returned by value while that
    // is still alive. Missing data, a failed read or a root of another type all end in black.
    if (auto* c = dynamic_cast<const arc::ColorObject*>(read.root.get()); read.ok() && c) return c->color;
    return Color::black();
}

QByteArray PlotsView::archivedColor(const Color& color) {
    arc::Encoder coder;
    coder.encodeRootObject(arc::ColorObject(color));
    return coder.takeBytes();
}

void PlotsView::setRowColor(MyDocument& document, const SequencePtr& row, const Color& color) {
    if (!row) return;
    // The write has to sit between the two notifications, as the document is told before and after
    // the change. A null row returns earlier and leaves the document untouched.
    document.changeWillOccur();
    row->gSequenceDic().color = archivedColor(color);
    document.changeHadOccur();
}

Font PlotsView::font() {
    Font f;
    f.name = QStringLiteral("Helvetica");
    f.size = 14;
    return f;
}

namespace {
void strokeLines(const std::vector<std::vector<QPointF>>& lines, PackedColor c, DrawList& out) {
    for (const auto& l : lines)
        out.polyline(l, 1.0, c);
}

// The points of a path that a pixel column shows, in device points: per column the first, lowest,
// highest and last point in their order, so the stroke looks as the whole path would.
std::vector<QPointF> thinned(const std::vector<QPointF>& path, double sx, double sy, double fx, double fy) {
    std::vector<QPointF> out;
    out.reserve(std::min<size_t>(path.size(), 4096));
    auto dev = [&](size_t i) { return QPointF(path[i].x() * sx + fx, path[i].y() * sy + fy); };
    size_t i = 0;
    while (i < path.size()) {
        // A column is a run of consecutive points with the same whole device x; a path that came
        // back to an earlier x would start a new run there.
        const double column = std::floor(path[i].x() * sx + fx);
        size_t j = i, lo = i, hi = i;
        while (j < path.size() && std::floor(path[j].x() * sx + fx) == column) {
            if (path[j].y() < path[lo].y()) lo = j;
            if (path[j].y() > path[hi].y()) hi = j;
            ++j;
        }
        // The indices are put in ascending order, so equal ones are neighbours and one comparison
        // with the previous drops duplicates. A run at 10 to 14 with heights 3, 9, 1, 4, 5 keeps
        // 10, 11, 12 and 14; a flat run keeps its first and last point, and a single point is kept
        // once.
        const size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1]) out.push_back(dev(keep[k]));
        i = j;
    }
    return out;
}
} // namespace

// Adds ticks and the zero line to axis, which the caller strokes afterwards, but draws the grey
// threshold at once so that the black lines lie over it. A value of -1 in zero or gray means there
// is no such line.
void PlotsView::drawYScale(double fx, double fy, double fw, double fh, const TextMetrics& metrics,
                           std::vector<std::vector<QPointF>>& axis, DrawList& out) const {
    const bool amino = m_factorDic && m_factorDic->gBioProperty == 1;
    const double ymax = WindowPlots::factor(m_type);
    double step = 20, zero = -1, gray = -1;
    if (amino && m_type >= 1) {
        // The table is indexed by plot type, so amino acid plots may have types 0 to 3 only.
        static constexpr double kZero[] = {0, 50, 30, 35};
        zero = kZero[m_type];
        step = m_type == 1 ? 10 : 5;
        if (m_type == 1 && (m_W == 19 || m_W == 21)) gray = 66;
        if (m_type == 2 && m_W == 21) gray = 34.2;
    } else if (m_type == 1) {
        gray = 50;
    }
    auto yOf = [&](double v) { return fh * v / ymax + fy; };
    if (zero >= 0) axis.push_back({QPointF(fx, yOf(zero)), QPointF(fx + fw, yOf(zero))});
    if (gray >= 0)
        out.polyline({QPointF(fx, yOf(gray)), QPointF(fx + fw, yOf(gray))}, 1.0,
                     packColor(Color::rgb(0.5f, 0.5f, 0.5f)));
    const Font f = font();
    const PackedColor fore = packColor(m_factorDic ? m_factorDic->gForeColor : Color::black());
    for (int k = 0; k * step <= ymax + 1e-9; ++k) {
        const double v = k * step, Y = yOf(v);
        axis.push_back({QPointF(fx - 5, Y), QPointF(fx, Y)});
        // Scales with a zero line store values shifted and multiplied by ten. For type 1 the zero
        // is 50, so a height of 60 is labelled 1.0 and the grey line at 66 stands for 1.6.
        const QString label = zero >= 0 ? QString::asprintf("%.1f", (v - zero) / 10) : QString::number(qint64(v));
        const double tw = metrics.width(f, label), th = metrics.height(f);
        out.text(label, fx - tw - 20, Y - th / 2, tw, th, fore);
    }
}

// Draws background, title, frame and axes first, then the curves with their box comments. y grows
// upwards, so the title's position near h is the top edge. The curves come from the last
// recompute, while the vertical scale follows the current type.
void PlotsView::drawRect(double w, double h, const TextMetrics& metrics, DrawList& out) const {
    const Font f = font();
    const PackedColor black = packColor(Color::black());
    const PackedColor fore = packColor(m_factorDic ? m_factorDic->gForeColor : Color::black());
    out.fill(0, 0, w, h, packColor(Color::white(1)));
    const QString t = title();
    const double tw = metrics.width(f, t), th = metrics.height(f);
    out.text(t, w / 2 - tw / 2, h - th - 2, tw, th, fore);
    // The margins are 50 on the left, 20 on the right, 34 below for the numbers and 54 above for
    // the title and box comments.
    const double fx = 50, fy = 34, fw = w - 70, fh = h - 88;
    out.outline(fx, fy, fw, fh, 1.0, black);

    std::vector<std::vector<QPointF>> axis;
    const qint64 L = gSeqLenMax();
    if (L > 0 && fw > 0) {
        const qint64 fifth = L / 5;
        // The tick step is the largest power of ten not above a fifth of the length: 1200 gives
        // 240 and so 100. Lengths under 5 have a fifth of 0, whose logarithm must be avoided, and
        // use 1.
        const qint64 step =
            fifth > 0 ? std::max<qint64>(1, qint64(std::pow(10.0, std::trunc(std::log10(double(fifth)))))) : 1;
        for (qint64 i = 0; i <= L; i += step) {
            const double X = double(i) * fw / double(L) + fx;
            // With steps of ten or more, every fifth tick is long and numbered: at step 100 these
            // are 0, 500 and 1000. At step 1 the remainder is always 0, so each tick gets a
            // number.
            if ((i / 5) % step == 0) {
                axis.push_back({QPointF(X, fy - 5), QPointF(X, fy + 5)});
                const QString n = QString::number(i);
                const double nw = metrics.width(f, n);
                out.text(n, X - nw / 2, fy - 5 - th, nw, th, fore);
            } else {
                axis.push_back({QPointF(X, fy - 5), QPointF(X, fy)});
            }
        }
    }
    drawYScale(fx, fy, fw, fh, metrics, axis, out);
    strokeLines(axis, black, out);
    if (L <= 0 || !m_factorDic) return;

    const double sx = fw / double(L), sy = fh / double(WindowPlots::factor(m_type));
    const SequenceArray& rows = m_factorDic->gSequenceArray;
    // The paths may date from before a change in the rows, so only indices present in both lists
    // are drawn.
    const size_t count = std::min(rows.size(), m_gPathArray.size());
    // The device paths, thinned to pixel columns; rows are independent, so a few threads share them.
    std::vector<std::vector<QPointF>> strokes(count);
    // Each thread takes every used-th row starting at its own number and writes only those slots.
    // The result vector already has its full size, so no lock is needed.
    auto work = [&](size_t t, size_t used) {
        for (size_t r = t; r < count; r += used)
            if (m_gPathArray[r].points.size() >= 2) strokes[r] = thinned(m_gPathArray[r].points, sx, sy, fx, fy);
    };
    // One thread is used per 64 whole rows, up to 8 or the hardware's count, which may be reported
    // as 0 and is raised to 1. 200 rows give at most 3 threads; below 128 the caller does all the
    // work.
    const size_t used = std::min<size_t>(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8),
                                         std::max<size_t>(1, count / 64));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < used; ++t)
        pool.emplace_back(work, t, used);
    work(0, used);
    // The threads refer to local variables and fill strokes, so they must be finished before the
    // drawing below reads them.
    for (std::thread& t : pool)
        t.join();
    for (size_t r = count; r-- > 0;) { // row 0 last, on top
        const PlotPath& path = m_gPathArray[r];
        const PackedColor c = packColor(rowColor(*rows[r]));
        const MyView* view = m_myView;
        for (const BoxDicPtr& box : m_factorDic->gBoxArray) {
            if (box->Sequence != rows[r] || !(view ? view->boxDisplayMatrix(box->Property.value_or(0)) : true))
                continue;
            const QString comment = box->Comment.value_or(QString());
            if (comment.isEmpty()) continue;
            const double cw = metrics.width(f, comment);
            // The comment is centred on the middle of the box, so 10 to 20 puts it over column 15.
            // Its height is fixed just above the frame, the same for all rows.
            const double cx = (double(box->charNo + box->charNo2) * 0.5) * sx + fx;
            out.text(comment, cx - cw / 2, fh * 1.03 + fy + 3, cw, th, c);
        }
        // Paths with fewer than two points left an empty stroke and are skipped. Each stroke is
        // used once, so its points can be moved out.
        if (!strokes[r].empty()) out.polyline(std::move(strokes[r]), 1.0, c);
        for (const QLineF& seg : path.boxSegments)
            out.polyline(
                {QPointF(seg.x1() * sx + fx, seg.y1() * sy + fy), QPointF(seg.x2() * sx + fx, seg.y2() * sy + fy)}, 1.0,
                c);
    }
}
