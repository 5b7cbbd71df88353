#include "ui/WaveViewWindow.h"

#include "ui/AlignmentPainter.h"
#include "ui/MyViewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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
    m_crisp.ops.clear();
    m_curves.ops.clear();
    const double eps = 0.1 / std::max(1.0, devicePixelRatioF());
    for (const DrawOp& op : m_layout.list.ops) {
        if (op.kind != DrawOp::Polyline) {
            m_crisp.ops.push_back(op);
            continue;
        }
        DrawOp curve;
        curve.kind = DrawOp::Polyline;
        curve.color = op.color;
        curve.lineWidth = op.lineWidth;
        curve.points = thinned(op.points, eps);
        m_curves.ops.push_back(std::move(curve));
    }
    setFixedSize(int(m_layout.frame.width()), std::max(1, int(m_layout.frame.height())));
    // The picture's buffer is kept while the size stays.
    const qreal dpr = devicePixelRatioF();
    const QSize size =
        (QSizeF(std::max(1.0, m_layout.frame.width()), std::max(1.0, m_layout.frame.height())) * dpr).toSize();
    if (m_image.size() != size || m_image.devicePixelRatio() != dpr) {
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
    }
    m_image.fill(Qt::white);
    QPainter p(&m_image);
    paintLayout(p);
    p.end();
    update();
}

WaveViewCanvas::WaveViewCanvas(const QtTextMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_metrics(metrics),
      m_painter(std::make_unique<AlignmentPainter>(metrics, WaveView::waveFont())) {}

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

void WaveViewCanvas::paintLayout(QPainter& painter) {
    // The curves lie over the panels' fills and under nothing else: they may come last.
    m_painter->setFlip(m_layout.frame.height(), 0, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter->paint(painter, m_crisp);
    // One path for each colour and width: a stroke call has a cost of its own, and a hundred
    // panels have four hundred curves.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const double H = m_layout.frame.height();
    std::vector<std::pair<std::pair<PackedColor, double>, QPainterPath>> paths;
    for (const DrawOp& op : m_curves.ops) {
        if (op.points.empty()) continue;
        const auto key = std::make_pair(op.color, op.lineWidth);
        auto it = std::find_if(paths.begin(), paths.end(), [&key](const auto& e) { return e.first == key; });
        if (it == paths.end()) it = paths.insert(paths.end(), {key, QPainterPath()});
        QPainterPath& path = it->second;
        path.moveTo(op.points.front().x(), H - op.points.front().y());
        for (size_t k = 1; k < op.points.size(); ++k)
            path.lineTo(op.points[k].x(), H - op.points[k].y());
    }
    for (const auto& [key, path] : paths) {
        painter.setPen(QPen(QColor::fromRgba(key.first), key.second, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(path);
    }
}

void WaveViewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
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
    bar->addStretch(1);
    layout->addWidget(controls);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new WaveViewCanvas(m_metrics);
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);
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
    WaveLayout layout = m_waveView.drawRect(QRectF(0, 0, vp.width(), vp.height()), controls(), cursor);
    m_sHight->setEnabled(layout.sHightEnabled);
    m_sPeakHight->setEnabled(layout.sPeakHightEnabled);
    m_canvas->setLayoutResult(std::move(layout));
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
