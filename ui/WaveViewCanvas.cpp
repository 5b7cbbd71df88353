#include "ui/WaveViewCanvas.h"

#include "ui/AlignmentPainter.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
QPen curvePen(const DrawOp& op) {
    return QPen(QColor::fromRgba(op.color), op.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// Points from..to of a curve stroked in device coordinates, the canvas being H high, moved by -origin.
void strokeCurve(QPainter& painter, const DrawOp& op, double H, QPointF origin, size_t from, size_t to) {
    if (from >= to) return;
    QPolygonF line;
    line.reserve(qsizetype(to - from));
    for (size_t i = from; i < to; ++i)
        line << QPointF(op.points[i].x() - origin.x(), H - op.points[i].y() - origin.y());
    painter.setPen(curvePen(op));
    painter.drawPolyline(line);
}

// An outline one pixel wide on whole pixels as the four fills that give its pixels, as a fill costs
// far less than a stroke; any other operation as it is.
void outlineAsFills(const DrawOp& op, DrawList& out) {
    const bool whole = op.x == std::floor(op.x) && op.y == std::floor(op.y) && op.w == std::floor(op.w) &&
                       op.h == std::floor(op.h) && op.w > 0 && op.h > 0;
    if (op.kind != DrawOp::Outline || op.lineWidth != 1 || !whole) return out.ops.push_back(op);
    // The pen covers the columns x..x+w and the device rows of the top edge to the bottom edge,
    // each edge included: view y - 1 .. y + h - 1.
    out.fill(op.x, op.y + op.h - 1, op.w + 1, 1, op.color);
    out.fill(op.x, op.y - 1, 1, op.h + 1, op.color);
    out.fill(op.x + op.w, op.y - 1, 1, op.h + 1, op.color);
    out.fill(op.x, op.y - 1, op.w + 1, 1, op.color);
}

// The threads that stroke the panels' curves: long-lived, so that a step starts none.
QThreadPool* curvePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 5));
        return p;
    }();
    return pool;
}
} // namespace

WaveViewCanvas::WaveViewCanvas(const QtTextMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_metrics(metrics),
      m_painter(std::make_unique<AlignmentPainter>(metrics, WaveView::waveFont())) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_painter->setKeepLayouts(true);
}

WaveViewCanvas::~WaveViewCanvas() = default;

void WaveViewCanvas::setLayoutResult(WaveLayout layout) {
    m_layout = std::move(layout);
    const auto& ops = m_layout.list.ops;
    const auto& panels = m_layout.panels;
    m_base.ops.assign(ops.begin(), ops.begin() + qsizetype(panels.empty() ? ops.size() : panels.front().firstOp));
    // The lists of the last layout are emptied, not dropped, so a step allocates little.
    m_crisp.resize(panels.size());
    m_crispFills.resize(panels.size());
    m_curves.resize(panels.size());
    for (size_t k = 0; k < panels.size(); ++k) {
        m_crisp[k].ops.clear();
        m_crispFills[k].ops.clear();
        m_curves[k].clear();
    }
    m_layers.resize(panels.size());
    for (size_t k = 0; k < panels.size(); ++k)
        for (size_t i = panels[k].firstOp; i < panels[k].endOp; ++i)
            if (ops[i].kind == DrawOp::Polyline) {
                m_curves[k].push_back(&ops[i]);
            } else {
                m_crisp[k].ops.push_back(ops[i]);
                outlineAsFills(ops[i], m_crispFills[k]);
            }
    setFixedSize(int(std::min(m_layout.frame.width(), double(QWIDGETSIZE_MAX))),
                 std::max(1, int(std::min(m_layout.frame.height(), double(QWIDGETSIZE_MAX)))));
    update();
}

QImage WaveViewCanvas::renderImage(qreal dpr, Curves curves) {
    const double W = m_layout.frame.width(), H = m_layout.frame.height();
    QImage image((QSizeF(std::max(1.0, W), std::max(1.0, H)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    paintLayout(p, QRectF(), curves);
    return image;
}

void WaveViewCanvas::strokeStraight(QPainter& painter, const std::vector<size_t>& shown) {
    const double H = m_layout.frame.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Panel after panel, a curve of each colour in the order of the layout.
    for (size_t k : shown)
        for (const DrawOp* op : m_curves[k])
            strokeCurve(painter, *op, H, QPointF(), 0, op->points.size());
}

namespace {
// The points of a curve whose segments may reach the columns lo..hi of a pen `margin` wide: those
// between, and one more on each side. The curve's x never decreases.
std::pair<size_t, size_t> pointsReaching(const std::vector<QPointF>& points, double dx, double lo, double hi,
                                         double margin) {
    size_t a = 0, b = points.size();
    while (a < points.size() && points[a].x() - dx < lo - margin)
        ++a;
    while (b > a && points[b - 1].x() - dx > hi + margin)
        --b;
    return {a > 0 ? a - 1 : a, std::min(points.size(), b + 1)};
}

// Whether two curves give the same pixels in the columns lo..hi, the first moved left by dx.
bool sameInColumns(const DrawOp& was, double dx, const DrawOp& now, double lo, double hi) {
    if (was.color != now.color || was.lineWidth != now.lineWidth) return false;
    const double margin = now.lineWidth + 2;
    const auto [a0, b0] = pointsReaching(was.points, dx, lo, hi, margin);
    const auto [a1, b1] = pointsReaching(now.points, 0, lo, hi, margin);
    if (b0 - a0 != b1 - a1) return false;
    for (size_t i = 0; i < b1 - a1; ++i) {
        const QPointF p = was.points[a0 + i] - QPointF(dx, 0), q = now.points[a1 + i];
        if (std::abs(p.x() - q.x()) > 1e-6 || std::abs(p.y() - q.y()) > 1e-6) return false;
    }
    return true;
}
} // namespace

void WaveViewCanvas::strokeLayer(size_t k, qreal dpr) {
    const double H = m_layout.frame.height();
    const WavePanel& panel = m_layout.panels[k];
    const std::vector<const DrawOp*>& raw = m_curves[k];
    Layer& layer = m_layers[k];
    // The device box of the panel's curves, widened for the pen and its smoothing, on whole points:
    // the panel below its clip line, or more where a crossing reaches past its edge.
    double margin = 0;
    QRectF box(panel.rect.x(), H - panel.rect.y() - std::max(0.0, panel.rect.height() - 36), panel.rect.width(),
               std::max(0.0, panel.rect.height() - 36));
    double left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    for (const DrawOp* op : raw) {
        for (const QPointF& p : op->points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, H - p.y());
            bottom = std::max(bottom, H - p.y());
        }
        margin = std::max(margin, op->lineWidth + 2);
    }
    box = QRectF(QPointF(left, top), QPointF(right, bottom));
    const QRect device = box.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    const QSize size = device.size() * int(dpr);
    const bool any = std::any_of(raw.begin(), raw.end(), [](const DrawOp* op) { return !op->points.empty(); });
    if (!any) {
        layer = Layer();
        return;
    }

    // The columns whose pixels the kept image holds already, moved by dx points. Its curves and these
    // go left to right (what the point rule gives), or nothing is kept.
    const bool monotone = std::all_of(raw.begin(), raw.end(), [](const DrawOp* op) {
        return std::is_sorted(op->points.begin(), op->points.end(),
                              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    });
    double lo = 1, hi = 0, dx = 0;
    const qint64 ds = panel.s - layer.s;
    if (monotone && layer.monotone && layer.image.size() == size && layer.image.devicePixelRatio() == dpr &&
        layer.at == device.topLeft() && layer.panel == panel.rect && layer.gWidth == m_layout.gWidth &&
        layer.curves.size() == raw.size() && (ds * m_layout.gWidth) % 200 == 0) {
        dx = double(ds * m_layout.gWidth / 200);
        double first = -1e300, last = 1e300;
        for (size_t c = 0; c < raw.size(); ++c) {
            const auto& was = layer.curves[c].points;
            const auto& now = raw[c]->points;
            if (was.empty() || now.empty()) continue;
            first = std::max({first, was.front().x() - dx, now.front().x()});
            last = std::min({last, was.back().x() - dx, now.back().x()});
        }
        // Off the ends of either curve, and near them, the two differ.
        lo = std::ceil(first + 2 * margin);
        hi = std::floor(last - 2 * margin);
        for (size_t c = 0; c < raw.size() && lo < hi; ++c)
            if (!sameInColumns(layer.curves[c], dx, *raw[c], lo, hi)) lo = 1, hi = 0;
    }
    QImage& image = layer.image;
    std::vector<QRect> strips; // the device columns stroked anew, in image pixels
    const int d = int(dpr);
    const int keepFrom = lo < hi ? int(lo - device.x()) * d : 0, keepTo = lo < hi ? int(hi - device.x()) * d : 0;
    const int shift = int(dx) * d;
    if (lo < hi && keepFrom >= 0 && keepTo <= image.width() && keepFrom + shift >= 0 &&
        keepTo + shift <= image.width()) {
        ++m_shifted;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            std::memmove(row + keepFrom, row + keepFrom + shift, size_t(keepTo - keepFrom) * 4);
            std::fill(row, row + keepFrom, 0u);
            std::fill(row + keepTo, row + image.width(), 0u);
        }
        strips = {QRect(0, 0, keepFrom, image.height()), QRect(keepTo, 0, image.width() - keepTo, image.height())};
    } else {
        if (image.size() != size || image.devicePixelRatio() != dpr) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
        }
        image.fill(Qt::transparent);
        strips = {QRect(QPoint(0, 0), size)};
        lo = 1, hi = 0;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    for (const QRect& strip : strips) {
        if (strip.isEmpty()) continue;
        const QRectF logical(QPointF(strip.topLeft()) / dpr, QSizeF(strip.size()) / dpr);
        p.setClipRect(logical);
        // A curve of each colour, in the order of the layout, as straight; of each only the segments
        // that reach the strip.
        const double x0 = logical.left() + device.x(), x1 = logical.right() + device.x();
        for (const DrawOp* op : raw) {
            const auto [from, to] = lo < hi ? pointsReaching(op->points, 0, x0, x1, op->lineWidth + 2)
                                            : std::pair<size_t, size_t>(0, op->points.size());
            strokeCurve(p, *op, H, device.topLeft(), from, to);
        }
    }
    p.end();
    layer.at = device.topLeft();
    layer.panel = panel.rect;
    layer.s = panel.s;
    layer.gWidth = m_layout.gWidth;
    layer.monotone = monotone;
    layer.curves.resize(raw.size());
    for (size_t c = 0; c < raw.size(); ++c)
        layer.curves[c] = *raw[c];
}

void WaveViewCanvas::paintLayout(QPainter& painter, const QRectF& area, Curves curves) {
    const double H = m_layout.frame.height();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    m_painter->setFlip(H, 0, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only the panels that meet the area: a tall grid paints what shows.
    m_shifted = 0;
    std::vector<size_t> shown;
    for (size_t k = 0; k < m_layout.panels.size(); ++k) {
        const QRectF& r = m_layout.panels[k].rect;
        if (area.isEmpty() || area.intersects(QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height())))
            shown.push_back(k);
    }
    // Layers drawn 1:1 onto a raster device, at whole device pixels, give the pixels a straight
    // stroke gives (to the rounding of one blend): the device must be raster and unscaled.
    const bool layered = curves == Curves::Layered && painter.paintEngine() &&
                         painter.paintEngine()->type() == QPaintEngine::Raster &&
                         painter.worldTransform().isIdentity() && dpr >= 1 && dpr == std::floor(dpr);
    // The workers stroke the curves, each panel into its own image, while the texts are painted here;
    // this thread takes its share when it is done, and waits only for the panels a worker took. Each
    // panel's curves and image are touched by the one thread that took its index. A worker that
    // starts late finds nothing left and touches only the shared counters.
    struct Share {
        std::vector<size_t> panels;
        std::atomic<size_t> next{0};
        QSemaphore strokedByWorkers;
    };
    const auto share = std::make_shared<Share>();
    share->panels = shown;
    if (layered) {
        QThreadPool* pool = curvePool();
        const int helpers = int(std::min<size_t>(size_t(pool->maxThreadCount()), shown.size() / 4));
        for (int t = 0; t < helpers; ++t)
            pool->start([this, share, dpr] {
                for (size_t i; (i = share->next.fetch_add(1)) < share->panels.size();) {
                    strokeLayer(share->panels[i], dpr);
                    share->strokedByWorkers.release();
                }
            });
    }
    m_painter->paint(painter, m_base);
    for (size_t k : shown)
        m_painter->paint(painter, layered && dpr == 1 ? m_crispFills[k] : m_crisp[k]);
    // The curves lie over the panels' fills and under nothing else, so they come last.
    if (!layered) return strokeStraight(painter, shown);
    size_t mine = 0;
    for (size_t i; (i = share->next.fetch_add(1)) < shown.size(); ++mine)
        strokeLayer(shown[i], dpr);
    share->strokedByWorkers.acquire(int(shown.size() - mine));
    std::vector<bool> kept(m_layers.size(), false);
    for (size_t k : shown) {
        kept[k] = true;
        if (!m_layers[k].image.isNull()) painter.drawImage(QPointF(m_layers[k].at), m_layers[k].image);
    }
    // Only the panels in view keep their pictures: a tall grid scrolled through holds no more.
    for (size_t k = 0; k < m_layers.size(); ++k)
        if (!kept[k]) m_layers[k] = Layer();
}

void WaveViewCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setClipRect(event->rect());
    paintLayout(painter, event->rect());
}
