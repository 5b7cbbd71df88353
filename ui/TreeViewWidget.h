#pragma once

#include "ui/QtTextMetrics.h"
#include "views/TreeView.h"

#include <QWidget>

class QScrollArea;

// The tree picture in the sheet's scroll area: lays the tree out around the visible part, sizes itself to the
// frame and paints the draw list with one flip.
class TreeViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit TreeViewWidget(QScrollArea* scroll);

    TreeView& view() { return m_view; }
    const TreeView& view() const { return m_view; }
    // reDrawRect: the layout around the visible part; the picture stays where the user looks.
    void reDrawRect();
    // The visible part in the view's coordinates (y up).
    QRectF visibleRect() const;
    // A point of the view's coordinates in the widget's pixels.
    QPointF toWidget(QPointF p) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QtTextMetrics m_metrics;
    TreeView m_view{&m_metrics};
    QRectF m_frame; // as the widget is sized
};
