#pragma once

#include "analysis/WindowPlots.h"
#include "views/AlignmentRenderer.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class MyDocument;
class MyView;
class TextMetrics;

// The window plots' logic: the paths of every shown row for the chosen type and window, and the
// chart as a draw list in points, y up. GUI-free; the sheet (ui/PlotsWindow) holds the menus.
class PlotsView {
public:
    // setFactorDic: keeps the dictionary and the alignment view (width, box display switches);
    // the type menu's titles follow the document type.
    void setFactorDic(std::shared_ptr<const FactorDic> dic, const MyView* myView);
    QStringList typeTitles() const { return m_titles; }

    // upDate: steps 2 to 7 for a plot type and window length.
    void recompute(qint64 type, qint64 W);
    const std::vector<PlotPath>& gPathArray() const { return m_gPathArray; }
    qint64 type() const { return m_type; }
    qint64 W() const { return m_W; }
    // "%@  Window length = %d"
    QString title() const;
    // The alignment width the x axis spans: 0 without shown rows.
    qint64 gSeqLenMax() const;

    // The colour of a row: the archived colour under "color"; black when absent or unreadable.
    static Color rowColor(const Sequence& row);
    // A colour as the row stores it.
    static QByteArray archivedColor(const Color& color);
    // The colour well's step: stores a colour in a row as one undo step of the document.
    static void setRowColor(MyDocument& document, const SequencePtr& row, const Color& color);
    // The font of the chart's texts: Helvetica 14.
    static Font font();

    // drawRect: the chart of bounds width x height (origin 0, 0).
    void drawRect(double width, double height, const TextMetrics& metrics, DrawList& out) const;

private:
    void drawYScale(double fx, double fy, double fw, double fh, const TextMetrics& metrics,
                    std::vector<std::vector<QPointF>>& axis, DrawList& out) const;

    std::shared_ptr<const FactorDic> m_factorDic;
    const MyView* m_myView = nullptr;
    QStringList m_titles;
    std::vector<PlotPath> m_gPathArray;
    qint64 m_type = 0, m_W = 7;
};
