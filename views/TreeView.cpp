#include "views/TreeView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

constexpr double kPi = std::numbers::pi;

// NSUnionRect: an empty rectangle adds nothing.
QRectF unite(const QRectF& a, const QRectF& b) {
    if (a.width() <= 0 || a.height() <= 0) return b;
    if (b.width() <= 0 || b.height() <= 0) return a;
    const double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    const double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    const double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

void TreeView::setTree(std::shared_ptr<const DistanceTree> tree, std::vector<QString> names) {
    m_tree = std::move(tree);
    m_names = std::move(names);
}

double TreeView::scale() const {
    return std::pow(4.0, m_zoom) * 100.0;
}

bool TreeView::intersects(const QRectF& a, const QRectF& b) {
    if (a.width() <= 0 || a.height() <= 0 || b.width() <= 0 || b.height() <= 0) return false;
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() &&
           b.y() < a.y() + a.height();
}

void TreeView::moveTo(QPointF p) {
    m_branchPath.push_back({p});
}

void TreeView::lineTo(QPointF p) {
    if (m_branchPath.empty()) m_branchPath.push_back({QPointF(0, 0)});
    m_branchPath.back().push_back(p);
}

QRectF TreeView::pathBounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& run : m_branchPath) {
        for (const QPointF& p : run) {
            if (!any) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                any = true;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void TreeView::transformPath(double sx, double sy, QPointF offset) {
    for (auto& run : m_branchPath)
        for (QPointF& p : run)
            p = QPointF(p.x() * sx + offset.x(), p.y() * sy + offset.y());
}

void TreeView::addLabel(qsizetype node, double x, double y) {
    const QString& name = m_names[size_t(m_tree->nodes[size_t(node)].row)];
    NameRectDic label;
    label.x = x;
    label.y = y;
    label.width = m_metrics->width(m_labelFont, name);
    label.height = m_metrics->height(m_labelFont);
    label.name = name;
    m_gNameArray.push_back(std::move(label));
}

void TreeView::_drawNJBranchFrom(QPointF P, double r, const std::vector<qsizetype>& A, bool top) {
    const double k = m_sakura, z = std::pow(4.0, m_zoom);
    const double n = double(m_names.size());
    double W = 0, t = 0;
    for (qsizetype node : A) {
        const double count = double(m_tree->nodes[size_t(node)].count);
        W += (1 - k) * count + 1;
        t += count;
    }
    double a = r + kPi;
    if (!top) {
        // Half of the parent's share lies on each side of the way back to it.
        const double wp = (1 - k) * (n - t) + 1;
        W += wp;
        a += wp * kPi / W;
    }
    while (a > 2 * kPi)
        a -= 2 * kPi;
    for (qsizetype node : A) {
        const OTUNode& o = m_tree->nodes[size_t(node)];
        const double half = ((1 - k) * double(o.count) + 1) * kPi / W;
        const double theta = a + half;
        const double d = o.distance;
        QPointF delta(d * std::cos(theta), d * std::sin(theta));
        if (d < 0) delta = -delta; // every branch is |d| long in its own direction
        const QPointF Q = P + delta;
        moveTo(P);
        lineTo(Q);
        if (o.isLeaf()) {
            const QString& name = m_names[size_t(o.row)];
            const double w = m_metrics->width(m_labelFont, name), h = m_metrics->height(m_labelFont);
            double X = Q.x() * z * 100, Y = Q.y() * z * 100;
            if (std::abs(delta.y() / delta.x()) > 1) {
                X -= w / 2;
                if (delta.y() < 0) Y -= h;
            } else {
                Y -= h / 2;
                if (delta.x() < 0) X -= w;
            }
            addLabel(node, X, Y);
        } else {
            _drawNJBranchFrom(Q, theta, {o.child1, o.child2}, false);
        }
        a += 2 * half;
    }
}

void TreeView::drawUPGMALineFrom(QPointF from, qsizetype node) {
    const OTUNode& o = m_tree->nodes[size_t(node)];
    if (o.isLeaf()) {
        lineTo(QPointF(0, from.y()));
        addLabel(node, 5.0, from.y());
        return;
    }
    const double hx = double(o.averageDistance) - double(o.distance); // its own join height
    lineTo(QPointF(hx, from.y()));
    _drawUPGMABranchFrom(QPointF(hx, from.y()), o.child1, o.child2);
}

void TreeView::_drawUPGMABranchFrom(QPointF P, qsizetype a, qsizetype b) {
    const double ya = P.y() - 7.0 * double(m_tree->nodes[size_t(b)].count);
    const double yb = P.y() + 7.0 * double(m_tree->nodes[size_t(a)].count);
    moveTo(QPointF(P.x(), ya));
    drawUPGMALineFrom(QPointF(P.x(), ya), a);
    moveTo(QPointF(P.x(), ya));
    lineTo(QPointF(P.x(), yb));
    drawUPGMALineFrom(QPointF(P.x(), yb), b);
}

namespace {
// Two overlapping labels move 1 point apart in x and in y each (ri left and down when the centres are equal).
bool pushApart(NameRectDic& ri, NameRectDic& rj) {
    if (!TreeView::intersects(ri.rect(), rj.rect())) return false;
    const double dx = ri.x + ri.width / 2 > rj.x + rj.width / 2 ? 1 : -1;
    const double dy = ri.y + ri.height / 2 > rj.y + rj.height / 2 ? 1 : -1;
    ri.x += dx;
    rj.x -= dx;
    ri.y += dy;
    rj.y -= dy;
    return true;
}
} // namespace

bool TreeView::_nameRectRepelling(std::vector<NameRectDic>& labels) {
    bool overlap = false;
    const size_t n = labels.size();
    for (size_t i = 0; i < n; ++i) {
        NameRectDic& ri = labels[i];
        for (size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            NameRectDic& rj = labels[j];
            if (!pushApart(ri, rj)) continue;
            overlap = true;
        }
    }
    return !overlap;
}

namespace {

// The labels by the grid cells their rectangles meet, kept up to date as they move, so that a label's turn
// looks only at the labels near it. Empty rectangles meet nothing and are left out.
class LabelGrid {
public:
    static constexpr double kCell = 32;

    explicit LabelGrid(const std::vector<NameRectDic>& labels) : m_labels(labels), m_cells(labels.size()) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (!empty(i)) place(i);
    }
    // A label moved: its cells again.
    void moved(size_t i) {
        const Cells now = cellsOf(m_labels[i].rect());
        const Cells& was = m_cells[i];
        if (now.x0 == was.x0 && now.y0 == was.y0 && now.x1 == was.x1 && now.y1 == was.y1) return;
        forEach(was, [&](quint64 key) {
            std::vector<quint32>& v = m_grid[key];
            v.erase(std::find(v.begin(), v.end(), quint32(i)));
        });
        m_cells[i] = now;
        forEach(now, [&](quint64 key) { m_grid[key].push_back(quint32(i)); });
    }
    // The labels after `after` whose cells meet the area, ascending.
    void near(const QRectF& area, qsizetype after, std::vector<quint32>& out) {
        out.clear();
        // In a heap of labels a plain walk over all of them is cheaper than sorting the heap.
        size_t inCells = 0;
        forEach(cellsOf(area), [&](quint64 key) {
            const auto it = m_grid.find(key);
            if (it != m_grid.end()) inCells += it->second.size();
        });
        if (inCells * 4 > m_labels.size()) {
            for (size_t j = size_t(after + 1); j < m_labels.size(); ++j)
                out.push_back(quint32(j));
            return;
        }
        ++m_stamp;
        forEach(cellsOf(area), [&](quint64 key) {
            const auto it = m_grid.find(key);
            if (it == m_grid.end()) return;
            for (quint32 j : it->second) {
                if (qsizetype(j) <= after || m_seen[j] == m_stamp) continue;
                m_seen[j] = m_stamp;
                out.push_back(j);
            }
        });
        std::sort(out.begin(), out.end());
    }
    bool empty(size_t i) const { return m_labels[i].width <= 0 || m_labels[i].height <= 0; }

private:
    struct Cells {
        qint64 x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    static Cells cellsOf(const QRectF& r) {
        return {qint64(std::floor(r.x() / kCell)), qint64(std::floor(r.y() / kCell)),
                qint64(std::floor((r.x() + r.width()) / kCell)), qint64(std::floor((r.y() + r.height()) / kCell))};
    }
    template <class F> static void forEach(const Cells& c, F f) {
        for (qint64 x = c.x0; x <= c.x1; ++x)
            for (qint64 y = c.y0; y <= c.y1; ++y)
                f(quint64(quint32(qint32(x))) << 32 | quint32(qint32(y)));
    }
    void place(size_t i) {
        m_cells[i] = cellsOf(m_labels[i].rect());
        forEach(m_cells[i], [&](quint64 key) { m_grid[key].push_back(quint32(i)); });
    }

    const std::vector<NameRectDic>& m_labels;
    std::vector<Cells> m_cells;
    std::unordered_map<quint64, std::vector<quint32>> m_grid;
    std::vector<quint64> m_seen = std::vector<quint64>(m_labels.size(), 0);
    quint64 m_stamp = 0;
};

} // namespace

int TreeView::repel(std::vector<NameRectDic>& labels, int maxPasses, qint64 maxComparisons) {
    LabelGrid grid(labels);
    std::vector<quint32> candidates;
    int passes = 0;
    qint64 comparisons = 0;
    while (passes < maxPasses && comparisons < maxComparisons) {
        ++passes;
        bool overlap = false;
        for (size_t i = 0; i < labels.size(); ++i) {
            if (grid.empty(i)) continue;
            NameRectDic& ri = labels[i];
            // Every label that can meet ri while it moves less than `reach`; after as many hits, look again,
            // twice as far, so that a label in a heap looks only a few times.
            double reach = LabelGrid::kCell;
            grid.near(ri.rect().adjusted(-reach, -reach, reach, reach), -1, candidates);
            int hits = 0;
            comparisons += qint64(candidates.size());
            for (size_t c = 0; c < candidates.size(); ++c) {
                const size_t j = candidates[c];
                if (j == i) continue;
                NameRectDic& rj = labels[j];
                if (!pushApart(ri, rj)) continue;
                grid.moved(j);
                overlap = true;
                if (++hits >= reach) {
                    reach *= 2;
                    grid.near(ri.rect().adjusted(-reach, -reach, reach, reach), qsizetype(j), candidates);
                    comparisons += qint64(candidates.size());
                    hits = 0;
                    c = size_t(-1);
                }
            }
            grid.moved(i);
        }
        if (!overlap) break;
    }
    return passes;
}

void TreeView::reDrawRect(const QRectF& V) {
    m_branchPath.clear();
    m_gNameArray.clear();
    m_passes = 0;
    m_frame = V;
    if (!m_tree || m_tree->empty()) return;
    const double s = scale();
    QRectF B;
    if (m_tree->method == TreeMethod::NeighborJoining) {
        if (m_tree->top.size() != 3) return;
        _drawNJBranchFrom(QPointF(0, 0), 0, m_tree->top, true);
        transformPath(s, s, QPointF(0, 0));
        const QPointF o = V.center() - pathBounds().center();
        transformPath(1, 1, o);
        B = pathBounds();
        for (NameRectDic& l : m_gNameArray) {
            l.x += o.x();
            l.y += o.y();
        }
        m_passes = repel(m_gNameArray, kMaxRepellingPasses);
        for (const NameRectDic& l : m_gNameArray)
            B = unite(B, l.rect());
    } else {
        const OTUNode& root = m_tree->nodes[size_t(m_tree->top[0])];
        if (root.isLeaf()) return;
        const float m = float(m_sakura) * 30.0f;
        const double y0 = double((14 * qint64(m_names.size())) >> 1);
        const double H = double(m_tree->nodes[size_t(root.child1)].averageDistance) + 0.01;
        moveTo(QPointF(H, y0));
        lineTo(QPointF(H - 0.01, y0));
        _drawUPGMABranchFrom(QPointF(H - 0.01, y0), root.child1, root.child2);
        transformPath(-s, double(m), QPointF(0, 0));
        B = pathBounds();
        for (NameRectDic& l : m_gNameArray) {
            l.y = l.y * double(m) - 7.0;
            B = unite(B, l.rect());
        }
        const QPointF o = V.center() - B.center();
        transformPath(1, 1, o);
        B = pathBounds();
        for (NameRectDic& l : m_gNameArray) {
            l.x += o.x();
            l.y += o.y();
            // The frame holds the labels too, or the first and last names and the long ones are cut off.
            B = unite(B, l.rect());
        }
    }
    m_frame = V.width() > B.width() && V.height() > B.height() ? V : unite(B, V);
}

DrawList TreeView::drawRect(const QRectF& V) const {
    DrawList out;
    const PackedColor black = packColor(Color::black()), fore = packColor(m_foreColor);
    out.fill(V.x(), V.y(), V.width(), V.height(), packColor(Color::whiteColor()));
    for (const auto& run : m_branchPath)
        if (run.size() >= 2) out.polyline(run, 1.0, black);
    if (m_tree && !m_tree->empty()) {
        // The scale bar: 0.1 distance units at the frame's lower-left corner.
        const double fx = m_frame.x(), fy = m_frame.y();
        out.polyline({QPointF(fx + 10, fy + 10), QPointF(fx + 10 + 0.1 * scale(), fy + 10)}, 1.0, black);
        const QString bar = QStringLiteral("0.1");
        out.text(bar, fx + 20, fy + 20, m_metrics->width(m_labelFont, bar), m_metrics->height(m_labelFont), fore);
    }
    for (const NameRectDic& l : m_gNameArray)
        out.text(l.name, l.x, l.y, l.width, l.height, fore);
    return out;
}
