#pragma once

#include "analysis/TreeBuilder.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "views/AlignmentRenderer.h"
#include "views/TextMetrics.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// One label of the tree picture: its rectangle in view points (x, y the lower-left corner) and the row's name.
struct NameRectDic {
    double x = 0, y = 0, width = 0, height = 0;
    QString name;
    QRectF rect() const { return QRectF(x, y, width, height); }
};

// The tree picture without its widget: the layout of a computed tree into branch lines and labels, in the
// view's own coordinates (points, y up), and its drawing as a draw list that the screen, the printer and EPS
// paint alike. A radial picture for neighbour joining, a dendrogram for UPGMA.
class TreeView {
public:
    // Repelling stops after this many passes, fewer for many labels: as many as compare this many ordered pairs
    // of labels in plain passes, n x (n - 1) a pass (251 passes for 2,000 labels), at least one.
    static constexpr int kMaxRepellingPasses = 2000;
    static constexpr qint64 kMaxRepellingPairs = 1'000'000'000;
    static int repellingPassesFor(qsizetype labels);

    explicit TreeView(const TextMetrics* metrics) : m_metrics(metrics) {}

    // The tree to draw and its rows' names; an empty tree draws nothing.
    void setTree(std::shared_ptr<const DistanceTree> tree, std::vector<QString> names);
    void clearTree() { setTree(nullptr, {}); }
    const DistanceTree* tree() const { return m_tree.get(); }

    static Font defaultLabelFont() {
        Font f;
        f.name = QStringLiteral("Helvetica");
        f.size = 14.0f;
        return f;
    }

    // The sliders: zoom v (4^v x 100 points per distance unit) and spread k.
    void setZoom(double v) { m_zoom = v; }
    void setSakura(double k) { m_sakura = k; }
    double scale() const;
    // The label attributes: "Helvetica" 14 unless told, in the document's foreground colour.
    void setLabelFont(const Font& font) { m_labelFont = font; }
    const Font& labelFont() const { return m_labelFont; }
    void setForeColor(const Color& c) { m_foreColor = c; }
    // The bound of the repelling passes; below zero, repellingPassesFor the labels.
    void setMaxRepellingPasses(int passes) { m_maxPasses = passes; }

    // reDrawRect: lays the tree out around the visible rectangle V and sets the frame.
    void reDrawRect(const QRectF& visible);
    // drawRect: the picture of the last layout; changes nothing.
    DrawList drawRect(const QRectF& visible) const;

    // What the last layout made.
    const QRectF& frame() const { return m_frame; }
    // branchPath: each entry one run of straight segments, in view points.
    const std::vector<std::vector<QPointF>>& branchPath() const { return m_branchPath; }
    const std::vector<NameRectDic>& gNameArray() const { return m_gNameArray; }
    QRectF _getRectAt(qsizetype i) const { return m_gNameArray[size_t(i)].rect(); }
    int repellingPasses() const { return m_passes; }

    // One repelling pass over the labels, every pair tried; true when no two of them overlapped.
    static bool _nameRectRepelling(std::vector<NameRectDic>& labels);
    // The same passes until one finds no overlap, at most maxPasses; each label tries only the labels near it,
    // found through bands of the view across and up. The passes it made.
    static int repel(std::vector<NameRectDic>& labels, int maxPasses);
    // NSIntersectsRect: both rectangles non-empty and overlapping.
    static bool intersects(const QRectF& a, const QRectF& b);

private:
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    QRectF pathBounds() const;
    void transformPath(double sx, double sy, QPointF offset);
    void addLabel(qsizetype node, double x, double y);
    void _drawNJBranchFrom(QPointF P, double r, const std::vector<qsizetype>& A, bool top);
    void _drawUPGMABranchFrom(QPointF P, qsizetype a, qsizetype b);
    void drawUPGMALineFrom(QPointF from, qsizetype node);

    const TextMetrics* m_metrics;
    std::shared_ptr<const DistanceTree> m_tree;
    std::vector<QString> m_names;
    double m_zoom = 0, m_sakura = 0.05;
    Font m_labelFont = defaultLabelFont();
    Color m_foreColor = Color::black();

    std::vector<std::vector<QPointF>> m_branchPath;
    std::vector<NameRectDic> m_gNameArray;
    QRectF m_frame;
    int m_passes = 0;
    int m_maxPasses = -1;
};
