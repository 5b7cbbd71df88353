/*
 * Shows trace panels in a scroll area under a bar of controls. Nearly every change, be it a
 * control, a scroll, a resize or new data, ends in upDate, which reads the controls and the scroll
 * position, has m_waveView lay out the visible part and passes the result to the canvas. While the
 * window is hidden upDate does nothing, so setters only store their data and showEvent makes the
 * layout. Printing goes through picture, which uses the same frame and controls but asks for every
 * panel.
 */
#include "ui/WaveViewWindow.h"

#include "ui/MyViewWidget.h"
#include "ui/PagePrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

// The range comes first, because a slider clips its value to the range it has at that moment, 0 to
// 99 by default. The connection comes last, so that setting the start value does not call upDate.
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
    // The start values come from a default WaveControls, so a new window and a fresh struct agree,
    // apart from the clipping by the sliders.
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
    // Connected after the items are added: the first item moves the index from -1 to 0, which
    // would call upDate.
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
    // The canvas keeps the size it is given and is not stretched to the viewport; the scroll range
    // follows from that size.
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
    // The window itself takes the focus that its children gave up, so key presses reach
    // keyPressEvent. A control created after the loop above would keep its own focus policy.
    setFocusPolicy(Qt::StrongFocus);
    resize(900, 600);
}

WaveControls WaveViewWindow::controls() const {
    WaveControls c;
    c.sHight = m_sHight->value();
    c.sPeakHight = m_sPeakHight->value();
    c.sWidht = m_sWidht->value();
    // The index is stored, not the number shown: the entry "3" gives numPop 2. setControls takes
    // the index back in the same way.
    c.numPop = m_numPop->currentIndex();
    c.AutoFit = m_AutoFit->isChecked();
    c.AutoPeakFit = m_AutoPeakFit->isChecked();
    c.Emphasis = m_Emphasis->isChecked();
    // The order in m_base is A, C, G, T, as the constructor makes the boxes; setControls relies on
    // the same order.
    c.Abutton = m_base[0]->isChecked();
    c.Cbutton = m_base[1]->isChecked();
    c.Gbutton = m_base[2]->isChecked();
    c.Tbutton = m_base[3]->isChecked();
    return c;
}

// Signals of all eleven controls are blocked, so that the new values lead to one layout at the end
// and not to one for each control. The sliders drop fractions and clip to their ranges: an sHight
// of 1000 becomes 600, and controls() then returns 600.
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

// Makes the layout for the present viewport, controls and scroll position. It is cheap to call
// from anywhere, since it returns at once while the window is hidden.
void WaveViewWindow::upDate() {
    // A hidden window is laid out when it is shown.
    if (!isVisible()) return;
    const QSize vp = m_scroll->viewport()->size();
    const bool cursor = m_myView && m_myView->view().bCursor;
    // The part of the grid that shows, in the view's coordinates (y up from the grid's bottom), as
    // the grid's height after this layout will be.
    const WaveControls c = controls();
    const QRectF enclosing(0, 0, vp.width(), vp.height());
    // The scroll value counts down from the top, the view's y up from the bottom. With H 1000, a
    // viewport 300 high and a scroll value of 200, the visible part starts at 1000 - 200 - 300 =
    // 500 and ends at 800. A grid lower than the viewport would give a negative start, which is
    // raised to 0.
    const double H = m_waveView.frameOf(enclosing, c).height(), top = m_scroll->verticalScrollBar()->value();
    const QRectF visible(0, std::max(0.0, H - top - vp.height()), vp.width(), vp.height());
    WaveLayout layout = m_waveView.drawRect(enclosing, c, cursor, visible);
    // The flags are read before the layout is moved into the canvas below.
    m_sHight->setEnabled(layout.sHightEnabled);
    m_sPeakHight->setEnabled(layout.sPeakHightEnabled);
    m_canvas->setLayoutResult(std::move(layout));
}

// The viewport's size sets the frame, so the picture changes with the window's size. The caller
// may pass null when it does not need the size.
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
    // A width or height of zero leaves nothing to scale to the page.
    if (size.isEmpty()) return;
    printCompanionPicture(this, *m_document, list, size, WaveView::waveFont());
}

// Passes the key on to the alignment view as a copy, since the original is still being delivered
// to this window. sendEvent returns only after the view has handled it, so the copy can live on
// the stack. The original is accepted in any case and does not travel on to the parent.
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

// The viewport can change size while the window does not, for instance when the vertical scroll
// bar appears, so resizeEvent alone is not enough. The event is only watched and still reaches the
// viewport.
bool WaveViewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) upDate();
    return QWidget::eventFilter(watched, event);
}

// Qt marks the widget visible before it sends this event, so upDate passes its visibility test
// here and catches up with what was set while hidden.
void WaveViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    upDate();
}
