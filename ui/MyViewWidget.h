#pragma once

#include "ui/KeyTable.h"
#include "ui/PaintBands.h"
#include "ui/QtPasteboard.h"
#include "ui/QtTextMetrics.h"
#include "views/AlignmentRenderer.h"
#include "views/MyView.h"
#include "views/MyViewClipboard.h"
#include "views/MyViewKeyboard.h"
#include "views/MyViewMouse.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>

class GlyphCache;

// The alignment view's widget: a scroll area over the view's canvas, which may be far taller
// than a widget can be. It paints only the visible part, from an image of the rendered alignment
// that is kept until the layout, the scroll position or the size changes; selections, hits and
// the cursor are drawn over it on every paint.
class MyViewWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MyViewWidget(QWidget* parent = nullptr);
    ~MyViewWidget() override;

    MyView& view() { return m_view; }
    const MyView& view() const { return m_view; }
    // The mouse handling; the window answers its requests (rename, renumber, box sheet).
    MyViewMouse& mouse() { return m_mouse; }
    const QtTextMetrics& metrics() const { return m_metrics; }
    // Cut, copy, paste, select all, case and font over the system clipboard.
    MyViewClipboard& clipboard() { return m_clipboard; }

    // After any change of the document or of the settings: the fields, the layout and the scroll
    // ranges follow, and the view is repainted.
    void refresh();
    // What follows a new layout: scroll ranges, the slide buttons' state, a repaint. After an edit,
    // whose end laid the view out already.
    void afterLayout();

    // The visible part of the canvas in the view's coordinates (lower-left corner, y up).
    QRectF visibleRect() const;
    // A point of the viewport widget in the view's coordinates, and back.
    QPointF viewPointAt(QPointF widgetPoint) const;
    QPointF widgetPointOf(QPointF viewPoint) const;
    // scrollPoint: makes the point the lower-left corner of the visible part (as far as it can).
    void scrollPoint(QPointF viewPoint);
    void setScrollPointToTop();

    // The cursor timer's tick; `windowIsKey` says whether the document window is the active one.
    void cursorTimer(bool windowIsKey);
    // Where the status text goes, and who hears whether range selections exist (slide buttons).
    void setStatusHandler(std::function<void(const QString&)> handler) { m_status = std::move(handler); }
    void setRangeSelectionHandler(std::function<void(bool)> handler) { m_rangeSelection = std::move(handler); }
    // Who follows the row and column under the cursor (the trace viewer): told after a key, a click
    // or a refresh that moved them.
    void setCursorHandler(std::function<void(const SequencePtr&, qint64)> handler) {
        m_cursorMoved = std::move(handler);
    }
    // Who hears each mouse-up, with its point in the view's coordinates (the translation view).
    void setMouseUpHandler(std::function<void(QPointF)> handler) { m_mouseUp = std::move(handler); }
    // The row and the 1-based column under the cursor (none without a cursor).
    SequencePtr cursorRow(qint64* column) const;

    // Renders an area of the canvas (view coordinates) as the screen shows it, with the overlays.
    QImage renderArea(const QRectF& area, qreal devicePixelRatio = 1.0);
    // Times a viewport repaint for the benchmarks: the base image is rendered anew.
    void invalidateImage() { m_imageKey = {}; }

    // ---- keyboard ----
    MyViewKeyboard& keyboard() { return m_keyboard; }
    // Scrolls as little as needed to show the cursor.
    void scrollCursorIntoView();

Q_SIGNALS:
    // After every refresh: what the menus look at may have changed.
    void refreshed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // ---- keyboard ----
    void keyPressEvent(QKeyEvent* event) override;

    // ---- mouse ----
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct ImageKey {
        quint64 revision = ~quint64(0);
        int x = 0, y = 0;
        QSize size;
        qreal dpr = 0;
        bool operator==(const ImageKey& o) const {
            return revision == o.revision && x == o.x && y == o.y && size == o.size && dpr == o.dpr;
        }
    };
    void updateScrollBars();
    double canvasHeight() const;
    void paintArea(QPainter& painter, const QRectF& area, double originX, double originY, bool withBase);
    QRectF cursorDeviceRect() const;
    MouseEvent mouseEventFrom(const QMouseEvent& event, int clickCount) const;
    void autoscroll(QPoint widgetPoint);

    QtTextMetrics m_metrics;
    MyView m_view;
    std::unique_ptr<GlyphCache> m_glyphs; // the residues' images, kept across paints
    QtPasteboard m_pasteboard;
    MyViewMouse m_mouse{m_view};
    bool m_mouseDown = false;
    QImage m_image;
    ImageKey m_imageKey;
    PaintBands m_bands; // what the bands of m_image show
    DrawList m_drawList; // each paint's list, emptied and filled again in the buffer of the one before
    std::function<void(const QString&)> m_status;
    std::function<void(bool)> m_rangeSelection;
    std::function<void(const SequencePtr&, qint64)> m_cursorMoved;
    std::function<void(QPointF)> m_mouseUp;
    std::weak_ptr<Sequence> m_handedRow;
    qint64 m_handedColumn = -1;
    // ---- keyboard ----
    MyViewKeyboard m_keyboard{m_view};
    MyViewClipboard m_clipboard{m_view, m_keyboard, m_pasteboard};
    CapsLockState m_capsLock;
};
