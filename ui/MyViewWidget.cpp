/*
 * Shows the alignment in a scroll area and turns Qt's mouse, key, scroll and paint events into the
 * terms of m_view, which holds the layout and the cursor state. View coordinates grow upwards from
 * the canvas's lower edge and widget coordinates downwards, so conversions need the canvas height
 * and the scroll bar values. A press, a release or a handled key runs as a command, after which
 * afterLayout updates the scroll bars and reports selection and cursor. Painting keeps the base
 * drawing in a cached image and lays the overlays and the text cursor over it at each paint.
 */
#include "ui/MyViewWidget.h"

#include "ui/CommandGuard.h"

#include "ui/AlignmentPainter.h"
#include "ui/KeyTable.h"

#include "analysis/BioFunctions.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Bounds the value before the cast, because converting a double outside int's range is undefined.
// Negative values become 0.
int clampToInt(double v) {
    return int(std::clamp(v, 0.0, double(INT_MAX)));
}
Color colorOf(const QColor& c) {
    return Color::rgb(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
}
} // namespace

MyViewWidget::MyViewWidget(QWidget* parent)
    : QAbstractScrollArea(parent), m_view(&m_metrics), m_glyphs(std::make_unique<GlyphCache>()) {
    setFocusPolicy(Qt::StrongFocus); // acceptsFirstResponder
    // Qt no longer erases the background, so paintEvent has to cover the viewport itself; a paint
    // that draws nothing leaves the earlier picture standing.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(15);
}

// Destroying m_glyphs needs GlyphCache as a complete type at this point.
MyViewWidget::~MyViewWidget() = default;

// Rebuilds the layout and then runs afterLayout, which can also be called alone when a command has
// already made the new layout, as keyPressEvent does.
void MyViewWidget::refresh() {
    m_view.setFactors();
    m_view.makeBOXs();
    afterLayout();
}

void MyViewWidget::afterLayout() {
    updateScrollBars();
    // The callback gets true when at least one selected record is not a name record; an empty
    // selection or one of names alone gives false.
    if (m_rangeSelection && m_view.hasDocument()) {
        const auto& sel = m_view.factorDic().gSelectedDicArray;
        m_rangeSelection(
            std::any_of(sel.begin(), sel.end(), [](const SelectionDicPtr& r) { return !r->isNameRecord(); }));
    }
    viewport()->update();
    if (m_cursorMoved && m_view.hasDocument()) {
        qint64 column = 0;
        const SequencePtr row = cursorRow(&column);
        // The callback runs only when the row or column differs from the last one handed out. The
        // row is remembered weakly, so this memory does not keep a removed sequence alive.
        if (row != m_handedRow.lock() || column != m_handedColumn) {
            m_handedRow = row;
            m_handedColumn = column;
            m_cursorMoved(row, column);
        }
    }
    Q_EMIT refreshed();
}

// Returns null and column 0 when no cursor is set or no row lies at it. With a front space of 3
// the first residue is column 4: a cursor count of 2 is raised to 4, while 9 stays 9.
SequencePtr MyViewWidget::cursorRow(qint64* column) const {
    *column = 0;
    if (!m_view.bCursor) return nullptr;
    qint64 n = 0;
    const SequencePtr row = m_view.getSeqAtCursor(&n);
    // The residue left of the cursor; before a row's first residue, that residue.
    if (row) *column = std::max<qint64>(n, row->gFrontSpace() + 1);
    return row;
}

double MyViewWidget::canvasHeight() const {
    return m_view.frameSize().height();
}

void MyViewWidget::updateScrollBars() {
    const QSizeF frame = m_view.frameSize();
    const QSize vp = viewport()->size();
    // A canvas smaller than the viewport gives the range 0 to 0: a width of 500.2 in a viewport of
    // 800 makes 501 - 800 = -299, clamped to 0.
    horizontalScrollBar()->setRange(0, clampToInt(std::ceil(frame.width()) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, clampToInt(std::ceil(frame.height()) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
}

// The part of the canvas on screen, in view coordinates. With a canvas height of 1000, a viewport
// height of 300 and a vertical scroll value of 100, the upper edge is at 900 and the rectangle
// starts at y 600.
QRectF MyViewWidget::visibleRect() const {
    const QSize vp = viewport()->size();
    const double x = horizontalScrollBar()->value();
    const double top = canvasHeight() - verticalScrollBar()->value(); // y of the viewport's upper edge
    return QRectF(x, top - vp.height(), vp.width(), vp.height());
}

// Inverse of widgetPointOf. With a canvas height of 1000 and a scroll value of 100, widget y 50
// becomes view y 850, and the same subtraction turns 850 back into 50.
QPointF MyViewWidget::viewPointAt(QPointF p) const {
    return QPointF(p.x() + horizontalScrollBar()->value(), canvasHeight() - verticalScrollBar()->value() - p.y());
}

QPointF MyViewWidget::widgetPointOf(QPointF p) const {
    return QPointF(p.x() - horizontalScrollBar()->value(), canvasHeight() - verticalScrollBar()->value() - p.y());
}

// Brings p to the viewport's lower left corner. For p.y 600, canvas height 1000 and viewport
// height 300 the scroll value is 100. The scroll bars limit the value to their range, so
// updateScrollBars must have seen the current layout first.
void MyViewWidget::scrollPoint(QPointF p) {
    horizontalScrollBar()->setValue(clampToInt(std::round(p.x())));
    // The lower edge at p.y: the upper edge at p.y + viewport height.
    verticalScrollBar()->setValue(clampToInt(std::round(canvasHeight() - p.y() - viewport()->height())));
}

void MyViewWidget::setScrollPointToTop() {
    scrollPoint(m_view.scrollPointToTop());
}

void MyViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Pixels are not shifted: the whole viewport is repainted from the new scroll values. The flag is
// consumed by the next cursorTimer tick.
void MyViewWidget::scrollContentsBy(int, int) {
    m_view.gScrolled = true; // scrolled
    viewport()->update();
}

QRectF MyViewWidget::cursorDeviceRect() const {
    const QRectF& r = m_view.gCursorRect;
    // In view coordinates the rectangle's y is its lower edge, so the height is added to reach the
    // edge that is uppermost on screen.
    const QPointF topLeft = widgetPointOf(QPointF(r.x(), r.y() + r.height()));
    return QRectF(topLeft, r.size());
}

// paintEvent passes withBase as false because its cached image already holds the base; renderArea
// passes true. This clears the shared m_drawList, so a caller must have finished painting its own
// list.
void MyViewWidget::paintArea(QPainter& painter, const QRectF& area, double originX, double originY, bool withBase) {
    AlignmentRenderer renderer(m_view);
    renderer.setSelectedControlColor(colorOf(palette().color(QPalette::Highlight)));
    renderer.setCellRuns(true);
    AlignmentPainter ap(m_metrics, m_view.gFont);
    ap.setGlyphCache(m_glyphs.get());
    ap.setFlip(canvasHeight(), originX, originY);
    DrawList& list = m_drawList;
    list.ops.clear();
    if (withBase) renderer.renderBase(area, list);
    renderer.renderOverlays(area, list);
    ap.paint(painter, list);
}

void MyViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const bool ready = m_view.hasDocument() && !(m_view.myBioFunctions() && m_view.myBioFunctions()->gbContinue());
    if (!ready) {
        // Nothing is drawn while the read alignment computes.
        if (!m_view.hasDocument()) painter.fillRect(viewport()->rect(), Qt::white);
        return;
    }
    const QRectF area = visibleRect();
    const qreal dpr = viewport()->devicePixelRatioF();
    // Holds what the base image depends on. A cursor blink changes none of it, so such a paint
    // reuses the image.
    const ImageKey key{m_view.revision(), horizontalScrollBar()->value(), verticalScrollBar()->value(),
                       viewport()->size(), dpr};
    if (!(key == m_imageKey) || m_image.isNull()) {
        AlignmentRenderer renderer(m_view);
        renderer.setCellRuns(true);
        DrawList& list = m_drawList;
        list.ops.clear();
        renderer.renderBase(area, list);
        // The same place and size: only the bands whose drawing changed are painted again.
        const bool sameFrame = !m_image.isNull() && key.x == m_imageKey.x && key.y == m_imageKey.y &&
                               key.size == m_imageKey.size && key.dpr == m_imageKey.dpr;
        if (!sameFrame) {
            // Opaque, on white as renderArea draws: the screen takes it by plain copy, with no blending.
            m_image = QImage(viewport()->size() * dpr, QImage::Format_RGB32);
            // Lets the painter work in logical pixels: a viewport of 800 by 600 at ratio 2 has an
            // image of 1600 by 1200 but is still drawn in 800 by 600.
            m_image.setDevicePixelRatio(dpr);
            // A new QImage has uninitialised pixels.
            m_image.fill(Qt::white);
        }
        QPainter ip(&m_image);
        AlignmentPainter ap(m_metrics, m_view.gFont);
        ap.setGlyphCache(m_glyphs.get());
        ap.setFlip(canvasHeight(), key.x, key.y);
        // Hashed for a new frame too, so that the next change at the same place has bands to
        // compare with.
        std::vector<quint64> bands = m_bands.hashes(list, ap, viewport()->height());
        if (sameFrame) {
            const QRegion changed = m_bands.changedRegion(bands, viewport()->width());
            if (!changed.isEmpty()) {
                // The full list is replayed, but the clip confines it to the changed bands; the
                // white fill first removes their old drawing.
                ip.setClipRegion(changed);
                ip.fillRect(QRect(QPoint(0, 0), viewport()->size()), Qt::white);
                ap.paint(ip, list);
            }
        } else {
            ap.paint(ip, list);
        }
        m_bands.keep(std::move(bands));
        ip.end();
        // Stored even when no band changed, so the new revision is not rendered again at the next
        // paint.
        m_imageKey = key;
    }
    painter.drawImage(QPointF(0, 0), m_image);
    m_view.gMouseDragged = false;
    paintArea(painter, area, key.x, key.y, false);
    // The blink phase is the timer's: a paint shows the cursor as the last tick left it.
    if (m_view.gTheMode == TheModeText && m_view.bCursor && m_view.bCursorOnOff)
        painter.fillRect(cursorDeviceRect(), QColor::fromRgba(packColor(m_view.gForeColor)));
}

// Draws base and overlays into an image of its own, leaving the cached one and its key untouched.
// The text cursor is absent, since paintEvent alone fills it.
QImage MyViewWidget::renderArea(const QRectF& area, qreal dpr) {
    QImage image((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The area's upper edge lands on the image's first row.
    const double originY = canvasHeight() - (area.y() + area.height());
    paintArea(painter, area, area.x(), originY, true);
    return image;
}

// The first tick after a scroll just repaints; status text and blinking resume with the next. Both
// need the window to be key and a document to be present.
void MyViewWidget::cursorTimer(bool windowIsKey) {
    if (m_view.gScrolled) {
        m_view.gScrolled = false;
        viewport()->update();
        return;
    }
    if (windowIsKey && m_view.hasDocument()) {
        const QPointF mouse = viewPointAt(viewport()->mapFromGlobal(QCursor::pos()));
        if (m_status) m_status(m_view.statusTextAt(mouse));
        if (m_view.gTheMode == TheModeText && m_view.bCursor) {
            // Taken before gCursorRect can move, so that the old place is repainted as well as the
            // new one; otherwise a moved cursor would leave its bar behind.
            const QRectF old = cursorDeviceRect();
            if (!m_view.bCursorOnOff) {
                m_view.gCursorRect = QRectF(m_view.gCursorPoint, QSizeF(2, double(m_view.gLineHeight)));
                m_view.bCursorOnOff = true;
            } else {
                m_view.bCursorOnOff = false;
            }
            viewport()->update(old.toAlignedRect().adjusted(-1, -1, 1, 1));
            viewport()->update(cursorDeviceRect().toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
}

// ---- mouse ----

MouseEvent MyViewWidget::mouseEventFrom(const QMouseEvent& event, int clickCount) const {
#if QT_VERSION_MAJOR >= 6
    const QPointF at = event.position();
#else
    const QPointF at = event.localPos();
#endif
    // The click count comes from the caller, because Qt reports a double click through a separate
    // handler.
    return MouseEvent{viewPointAt(at), modifierFlagsFromQt(event.modifiers()), clickCount};
}

void MyViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    m_mouseDown = true;
    runCommand([&] { m_mouse.mouseDown(mouseEventFrom(*event, 1)); });
    refresh();
}

// Qt sends this event in place of the second press, so m_mouseDown must be set here too, or the
// following release would go to the base class.
void MyViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    m_mouseDown = true;
    runCommand([&] { m_mouse.mouseDown(mouseEventFrom(*event, 2)); });
    refresh();
}

void MyViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseDown || !(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    // Scrolls first, so that the drag point below is converted with the new scroll values.
    autoscroll(event->pos());
    runCommand([&] { m_mouse.mouseDragged(mouseEventFrom(*event, 1)); });
    // The layout stays: only the overlays change.
    viewport()->update();
}

void MyViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_mouseDown) return QAbstractScrollArea::mouseReleaseEvent(event);
    m_mouseDown = false;
    // Converted once, before refresh can change the canvas height or the scroll range, so
    // m_mouseUp gets the same point as the command.
    const MouseEvent up = mouseEventFrom(*event, 1);
    runCommand([&] { m_mouse.mouseUp(up); });
    refresh();
    if (m_mouseUp) m_mouseUp(up.point);
}

// A drag outside the viewport scrolls towards the mouse.
void MyViewWidget::autoscroll(QPoint p) {
    // QRect's right edge is the last pixel inside: in a viewport 800 wide, x 799 does not scroll
    // and x 800 does. Each move event adds one step, so a mouse held still outside stops
    // scrolling.
    const QRect r = viewport()->rect();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (p.x() < r.left()) h->setValue(h->value() - h->singleStep());
    if (p.x() > r.right()) h->setValue(h->value() + h->singleStep());
    if (p.y() < r.top()) v->setValue(v->value() - v->singleStep());
    if (p.y() > r.bottom()) v->setValue(v->value() + v->singleStep());
}

// ---- keyboard ----

void MyViewWidget::keyPressEvent(QKeyEvent* event) {
    // Noted before the early return below, so keys handed to the base class also count for the
    // Caps Lock state.
    m_capsLock.note(*event);
    const KeyEvent key = keyEventFromQt(*event, m_capsLock.on());
    if (!m_view.hasDocument() || key.characters.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event); // page keys scroll
        return;
    }
    // This and the flag below are read before the command runs, because the command may change
    // what they are read from.
    const quint64 revision = m_view.revision();
    // A delete of whole columns leaves the cursor in the last row; the view stays where it was.
    const bool wholeColumns = m_view.gbCommandShift && !m_view.bCursor;
    runCommand([&] { m_keyboard.keyDown(key); });
    // An edit ends with a new layout; a cursor move or a selection change needs one here.
    if (m_view.revision() == revision)
        refresh();
    else
        afterLayout();
    if (m_view.bCursor && m_view.gTheMode == TheModeText) {
        // The cursor shows at once where the key left it.
        m_view.gCursorRect = QRectF(m_view.gCursorPoint, QSizeF(2, double(m_view.gLineHeight)));
        m_view.bCursorOnOff = true;
        // The view follows the cursor except after an edit that began with whole columns selected.
        if (!(wholeColumns && m_view.revision() != revision)) scrollCursorIntoView();
    }
    event->accept();
}

// Scrolls by the least amount that shows the cursor, with one character's width to spare at the
// sides. With x 200 to 1000 visible, a character space of 10 and the cursor at 995, the right side
// needs 1005, so x becomes 205.
void MyViewWidget::scrollCursorIntoView() {
    const QRectF visible = visibleRect();
    const QPointF c = m_view.gCursorPoint;
    const double w = m_view.gCharSpace, h = double(m_view.gLineHeight);
    double x = visible.x(), y = visible.y();
    if (c.x() - w < visible.left())
        x = c.x() - w;
    else if (c.x() + w > visible.right())
        x = c.x() + w - visible.width();
    if (c.y() < visible.top())
        y = c.y();
    else if (c.y() + h > visible.bottom())
        y = c.y() + h - visible.height();
    // An exact comparison is enough, since x and y are plain copies unless a branch above replaced
    // them.
    if (x != visible.x() || y != visible.y()) scrollPoint(QPointF(std::max(0.0, x), std::max(0.0, y)));
}
