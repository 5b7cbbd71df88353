/*
 * Shows a tree in a scroll area, turning the view's y-up coordinates into y-down pixels through
 * m_frame, the frame of the last layout. A new layout starts from the visible part, replaces
 * m_frame, then resizes and scrolls the widget to match.
 */
#include "ui/TreeViewWidget.h"

#include "ui/AlignmentPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

TreeViewWidget::TreeViewWidget(QScrollArea* scroll) : QWidget(scroll), m_scroll(scroll) {
    setObjectName(QStringLiteral("treeView"));
    setAutoFillBackground(false);
}

QRectF TreeViewWidget::visibleRect() const {
    const QSize port = m_scroll->viewport()->size();
    const double sx = m_scroll->horizontalScrollBar()->value(), sy = m_scroll->verticalScrollBar()->value();
    // For a frame 1000 high at y 0, a viewport 300 high and sy 0, y is 700: the picture's top end.
    return QRectF(m_frame.x() + sx, m_frame.y() + m_frame.height() - sy - port.height(), port.width(), port.height());
}

QPointF TreeViewWidget::toWidget(QPointF p) const {
    return QPointF(p.x() - m_frame.x(), m_frame.y() + m_frame.height() - p.y());
}

void TreeViewWidget::reDrawRect() {
    // Read before the layout, as it needs the old m_frame that fits the present scroll values.
    const QRectF V = visibleRect();
    m_view.reDrawRect(V);
    m_frame = m_view.frame();
    // The scroll bars clamp to a range that follows the widget's size, so the resize precedes
    // setValue.
    resize(int(std::ceil(m_frame.width())), int(std::ceil(m_frame.height())));
    // The frame holds V: scroll so that V stays in the viewport.
    m_scroll->horizontalScrollBar()->setValue(int(std::lround(V.x() - m_frame.x())));
    m_scroll->verticalScrollBar()->setValue(int(std::lround(m_frame.y() + m_frame.height() - (V.y() + V.height()))));
    update();
}

void TreeViewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    AlignmentPainter ap(m_metrics, m_view.labelFont());
    ap.setFlip(m_frame.y() + m_frame.height(), m_frame.x(), 0);
    ap.paint(painter, m_view.drawRect(m_frame));
}
