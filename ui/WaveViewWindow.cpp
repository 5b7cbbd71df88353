#include "ui/WaveViewWindow.h"

#include "ui/AlignmentPainter.h"
#include "ui/MyViewWidget.h"
#include "ui/PagePrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Drops the points of a polyline that lie within `eps` of the line from the last kept point to the
// next one: the picture stays the same to a tenth of a pixel, with far fewer segments to stroke.
std::vector<QPointF> thinned(const std::vector<QPointF>& points, double eps) {
    if (points.size() < 3) return points;
    std::vector<QPointF> out;
    out.reserve(points.size());
    out.push_back(points.front());
    for (size_t k = 1; k + 1 < points.size(); ++k) {
        const QPointF a = out.back(), p = points[k], b = points[k + 1];
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), px = p.x() - a.x(), py = p.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        // The distance from the segment, squared and times its length squared; a point off the
        // segment's span (the curve turning back) is kept too.
        const double cross = dy * px - dx * py, along = px * dx + py * dy;
        const bool off =
            len2 > 0 ? cross * cross > eps * eps * len2 || along < 0 || along > len2 : px * px + py * py > eps * eps;
        if (off) out.push_back(p);
    }
    out.push_back(points.back());
    return out;
}
} // namespace

void WaveViewCanvas::setLayoutResult(WaveLayout layout) {
    m_layout = std::move(layout);
    const auto& ops = m_layout.list.ops;
    const auto& panels = m_layout.panels;
    m_base.ops.assign(ops.begin(), ops.begin() + qsizetype(panels.empty() ? ops.size() : panels.front().firstOp));
    m_crisp.assign(panels.size(), DrawList());
    m_curves.assign(panels.size(), DrawList());
    const double eps = 0.1 / std::max(1.0, devicePixelRatioF());
    for (size_t k = 0; k < panels.size(); ++k) {
        for (size_t i = panels[k].firstOp; i < panels[k].endOp; ++i) {
            const DrawOp& op = ops[i];
            if (op.kind != DrawOp::Polyline) {
                m_crisp[k].ops.push_back(op);
                continue;
            }
            DrawOp curve;
            curve.kind = DrawOp::Polyline;
            curve.color = op.color;
            curve.lineWidth = op.lineWidth;
            curve.points = thinned(op.points, eps);
            m_curves[k].ops.push_back(std::move(curve));
        }
    }
    setFixedSize(int(std::min(m_layout.frame.width(), double(QWIDGETSIZE_MAX))),
                 std::max(1, int(std::min(m_layout.frame.height(), double(QWIDGETSIZE_MAX)))));
    update();
}

WaveViewCanvas::WaveViewCanvas(const QtTextMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_metrics(metrics),
      m_painter(std::make_unique<AlignmentPainter>(metrics, WaveView::waveFont())) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

WaveViewCanvas::~WaveViewCanvas() = default;

QImage WaveViewCanvas::renderImage(qreal dpr) {
    const double W = m_layout.frame.width(), H = m_layout.frame.height();
    QImage image((QSizeF(std::max(1.0, W), std::max(1.0, H)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    paintLayout(p);
    return image;
}

void WaveViewCanvas::paintLayout(QPainter& painter, const QRectF& area) {
    const double H = m_layout.frame.height();
    m_painter->setFlip(H, 0, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter->paint(painter, m_base);
    // Only the panels that meet the area: a tall grid paints what shows.
    std::vector<size_t> shown;
    for (size_t k = 0; k < m_layout.panels.size(); ++k) {
        const QRectF& r = m_layout.panels[k].rect;
        if (area.isEmpty() || area.intersects(QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height())))
            shown.push_back(k);
    }
    for (size_t k : shown)
        m_painter->paint(painter, m_crisp[k]);
    // The curves lie over the panels' fills and under nothing else, so they come last: one path
    // for each colour and width, as a stroke call has a cost of its own.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    std::vector<std::pair<std::pair<PackedColor, double>, QPainterPath>> paths;
    for (size_t k : shown) {
        for (const DrawOp& op : m_curves[k].ops) {
            if (op.points.empty()) continue;
            const auto key = std::make_pair(op.color, op.lineWidth);
            auto it = std::find_if(paths.begin(), paths.end(), [&key](const auto& e) { return e.first == key; });
            if (it == paths.end()) it = paths.insert(paths.end(), {key, QPainterPath()});
            QPainterPath& path = it->second;
            path.moveTo(op.points.front().x(), H - op.points.front().y());
            for (size_t i = 1; i < op.points.size(); ++i)
                path.lineTo(op.points[i].x(), H - op.points[i].y());
        }
    }
    for (const auto& [key, path] : paths) {
        painter.setPen(QPen(QColor::fromRgba(key.first), key.second, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(path);
    }
}

void WaveViewCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setClipRect(event->rect());
    paintLayout(painter, event->rect());
}

QSlider* WaveViewWindow::slider(int min, int max, int value) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setRange(min, max);
    s->setValue(value);
    s->setMinimumWidth(90);
    connect(s, &QSlider::valueChanged, this, &WaveViewWindow::upDate);
    return s;
}

WaveViewWindow::WaveViewWindow(MyViewWidget* myView, QWidget* parent) : QWidget(parent, Qt::Window), m_myView(myView) {
    setObjectName(QStringLiteral("waveWindow"));
    setWindowTitle(tr("Trace"));
    const WaveControls initial;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The controls may be cut at the right: the window can be as narrow as the tiling makes it.
    auto* controls = new QWidget(this);
    controls->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* bar = new QHBoxLayout(controls);
    bar->setContentsMargins(0, 0, 0, 0);
    auto label = [this, bar](const QString& text, QWidget* w) {
        bar->addWidget(new QLabel(text, this));
        bar->addWidget(w);
    };
    // The sliders start at 1: a width or a scale of 0 has no meaning.
    m_sHight = slider(40, 600, int(initial.sHight));
    m_sPeakHight = slider(1, 16000, int(initial.sPeakHight));
    m_sWidht = slider(20, 2000, int(initial.sWidht));
    m_numPop = new QComboBox(this);
    for (int i = 1; i <= 4; ++i)
        m_numPop->addItem(QString::number(i));
    connect(m_numPop, qOverload<int>(&QComboBox::currentIndexChanged), this, &WaveViewWindow::upDate);
    label(tr("Height"), m_sHight);
    label(tr("Peak"), m_sPeakHight);
    label(tr("Width"), m_sWidht);
    label(tr("Columns"), m_numPop);
    auto check = [this, bar](const QString& text, bool on) {
        auto* c = new QCheckBox(text, this);
        c->setChecked(on);
        connect(c, &QCheckBox::toggled, this, &WaveViewWindow::upDate);
        bar->addWidget(c);
        return c;
    };
    m_AutoFit = check(tr("Fit"), initial.AutoFit);
    m_AutoPeakFit = check(tr("Peak fit"), initial.AutoPeakFit);
    m_Emphasis = check(tr("Emphasis"), initial.Emphasis);
    for (int c = 0; c < 4; ++c)
        m_base[c] = check(QString(QLatin1Char("ACGT"[c])), false);
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printWaveView"));
    connect(print, &QPushButton::clicked, this, &WaveViewWindow::printWaveView);
    bar->insertWidget(0, print); // first: a narrow window cuts the bar at the right
    bar->addStretch(1);
    layout->addWidget(controls);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new WaveViewCanvas(m_metrics);
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling shows other panels: they are laid out as they come into view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &WaveViewWindow::upDate);
    // Keys go to the alignment view: the controls take no focus from the keyboard.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    resize(900, 600);
}

WaveControls WaveViewWindow::controls() const {
    WaveControls c;
    c.sHight = m_sHight->value();
    c.sPeakHight = m_sPeakHight->value();
    c.sWidht = m_sWidht->value();
    c.numPop = m_numPop->currentIndex();
    c.AutoFit = m_AutoFit->isChecked();
    c.AutoPeakFit = m_AutoPeakFit->isChecked();
    c.Emphasis = m_Emphasis->isChecked();
    c.Abutton = m_base[0]->isChecked();
    c.Cbutton = m_base[1]->isChecked();
    c.Gbutton = m_base[2]->isChecked();
    c.Tbutton = m_base[3]->isChecked();
    return c;
}

void WaveViewWindow::setControls(const WaveControls& c) {
    const QSignalBlocker blocks[] = {
        QSignalBlocker(m_sHight),  QSignalBlocker(m_sPeakHight),  QSignalBlocker(m_sWidht),   QSignalBlocker(m_numPop),
        QSignalBlocker(m_AutoFit), QSignalBlocker(m_AutoPeakFit), QSignalBlocker(m_Emphasis), QSignalBlocker(m_base[0]),
        QSignalBlocker(m_base[1]), QSignalBlocker(m_base[2]),     QSignalBlocker(m_base[3])};
    m_sHight->setValue(int(c.sHight));
    m_sPeakHight->setValue(int(c.sPeakHight));
    m_sWidht->setValue(int(c.sWidht));
    m_numPop->setCurrentIndex(c.numPop);
    m_AutoFit->setChecked(c.AutoFit);
    m_AutoPeakFit->setChecked(c.AutoPeakFit);
    m_Emphasis->setChecked(c.Emphasis);
    const bool wide[4] = {c.Abutton, c.Cbutton, c.Gbutton, c.Tbutton};
    for (int k = 0; k < 4; ++k)
        m_base[k]->setChecked(wide[k]);
    upDate();
}

void WaveViewWindow::setFactorDic(std::shared_ptr<FactorDic> dic) {
    m_waveView.setFactorDic(std::move(dic));
    upDate();
}

void WaveViewWindow::setgPosition(const SequencePtr& sequence, qint64 charNo) {
    m_waveView.setgPosition(sequence, charNo);
    upDate();
}

void WaveViewWindow::upDate() {
    // A hidden window is laid out when it is shown.
    if (!isVisible()) return;
    const QSize vp = m_scroll->viewport()->size();
    const bool cursor = m_myView && m_myView->view().bCursor;
    // The part of the grid that shows, in the view's coordinates (y up from the grid's bottom), as
    // the grid's height after this layout will be.
    const WaveControls c = controls();
    WaveLayout layout = m_waveView.drawRect(QRectF(0, 0, vp.width(), vp.height()), c, cursor, QRectF(0, 0, 1, 1));
    const double H = layout.frame.height(), top = m_scroll->verticalScrollBar()->value();
    const QRectF visible(0, std::max(0.0, H - top - vp.height()), vp.width(), vp.height());
    layout = m_waveView.drawRect(QRectF(0, 0, vp.width(), vp.height()), c, cursor, visible);
    m_sHight->setEnabled(layout.sHightEnabled);
    m_sPeakHight->setEnabled(layout.sPeakHightEnabled);
    m_canvas->setLayoutResult(std::move(layout));
}

DrawList WaveViewWindow::picture(QSizeF* size) {
    const QSize vp = m_scroll->viewport()->size();
    const bool cursor = m_myView && m_myView->view().bCursor;
    // The same frame as the window's, with every panel drawn, not only those in view.
    WaveLayout layout = m_waveView.drawRect(QRectF(0, 0, vp.width(), vp.height()), controls(), cursor, QRectF());
    if (size) *size = layout.frame.size();
    return std::move(layout.list);
}

void WaveViewWindow::printWaveView() {
    if (!m_document) return;
    QSizeF size;
    const DrawList list = picture(&size);
    if (size.isEmpty()) return;
    printCompanionPicture(this, *m_document, list, size, WaveView::waveFont());
}

void WaveViewWindow::keyPressEvent(QKeyEvent* event) {
    if (!m_myView) return QWidget::keyPressEvent(event);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QApplication::sendEvent(m_myView, &copy);
    event->accept();
}

void WaveViewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    upDate();
}

bool WaveViewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) upDate();
    return QWidget::eventFilter(watched, event);
}

void WaveViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    upDate();
}
