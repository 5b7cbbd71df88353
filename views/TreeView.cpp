#include "views/TreeView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <unordered_map>

#if defined(__x86_64__) && !defined(ALIGNARIX32)
#define ALIGNARIX_LABEL_SCAN_AVX2 1
#include <immintrin.h>
#endif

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

// The labels' rectangles side by side, the form a turn tests them in.
struct LabelBoxes {
    std::vector<double> x, y, w, h;
    bool empty(size_t i) const { return w[i] <= 0 || h[i] <= 0; }
    QRectF rect(size_t i) const { return QRectF(x[i], y[i], w[i], h[i]); }
    // Whether two labels intersect (both non-empty, overlapping), without branches.
    bool overlap(size_t i, size_t j) const {
        return (int(w[i] > 0) & int(h[i] > 0) & int(w[j] > 0) & int(h[j] > 0) & int(x[i] < x[j] + w[j]) &
                int(x[j] < x[i] + w[i]) & int(y[i] < y[j] + h[j]) & int(y[j] < y[i] + h[i])) != 0;
    }
    // The first label from `from` on that overlaps label i (i itself included), or the number of labels.
    size_t nextOverlap(size_t i, size_t from) const;
    // Two overlapping labels move 1 point apart in x and in y each (i left and down when the centres are equal).
    bool pushApart(size_t i, size_t j) {
        if (!overlap(i, j)) return false;
        const double dx = x[i] + w[i] / 2 > x[j] + w[j] / 2 ? 1 : -1;
        const double dy = y[i] + h[i] / 2 > y[j] + h[j] / 2 ? 1 : -1;
        x[i] += dx;
        x[j] -= dx;
        y[i] += dy;
        y[j] -= dy;
        return true;
    }
    // A label that meets the area, edges included.
    bool meets(size_t j, double x0, double y0, double x1, double y1) const {
        return (int(w[j] > 0) & int(h[j] > 0) & int(x[j] <= x1) & int(x0 <= x[j] + w[j]) & int(y[j] <= y1) &
                int(y0 <= y[j] + h[j])) != 0;
    }
};

#if defined(ALIGNARIX_LABEL_SCAN_AVX2)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// nextOverlap four labels at a time, by the same sums and comparisons.
__attribute__((target("avx2"))) size_t nextOverlapAvx2(const LabelBoxes& b, size_t i, size_t from) {
    const size_t n = b.x.size();
    const double xi = b.x[i], yi = b.y[i], xi1 = b.x[i] + b.w[i], yi1 = b.y[i] + b.h[i];
    const __m256d vx = _mm256_set1_pd(xi), vy = _mm256_set1_pd(yi), vx1 = _mm256_set1_pd(xi1),
                  vy1 = _mm256_set1_pd(yi1), zero = _mm256_setzero_pd();
    size_t j = from;
    for (; j + 4 <= n; j += 4) {
        const __m256d xj = _mm256_loadu_pd(b.x.data() + j), yj = _mm256_loadu_pd(b.y.data() + j);
        const __m256d wj = _mm256_loadu_pd(b.w.data() + j), hj = _mm256_loadu_pd(b.h.data() + j);
        const __m256d m = _mm256_and_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(wj, zero, _CMP_GT_OQ), _mm256_cmp_pd(hj, zero, _CMP_GT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(vx, _mm256_add_pd(xj, wj), _CMP_LT_OQ),
                                        _mm256_cmp_pd(xj, vx1, _CMP_LT_OQ))),
            _mm256_and_pd(_mm256_cmp_pd(vy, _mm256_add_pd(yj, hj), _CMP_LT_OQ), _mm256_cmp_pd(yj, vy1, _CMP_LT_OQ)));
        if (const int bits = _mm256_movemask_pd(m)) return j + size_t(std::countr_zero(unsigned(bits)));
    }
    for (; j < n; ++j)
        if (b.overlap(i, j)) return j;
    return n;
}

// A heap: the labels near a label are more than one in kHeapShare, where trying all of them in turn is cheaper.
const size_t kHeapShare = kHasAvx2 ? 32 : 8;
#else
const size_t kHeapShare = 8;
#endif

size_t LabelBoxes::nextOverlap(size_t i, size_t from) const {
    const size_t n = x.size();
    if (empty(i)) return n;
#if defined(ALIGNARIX_LABEL_SCAN_AVX2)
    if (kHasAvx2) return nextOverlapAvx2(*this, i, from);
#endif
    for (size_t j = from; j < n; ++j)
        if (overlap(i, j)) return j;
    return n;
}

// The labels by the grid cells their rectangles meet, kept up to date as they move, so that a label's turn
// looks only at the labels near it. A cell keeps how many labels meet it and the labels whose lower-left
// corner it holds; a search widens by the largest span. Empty rectangles meet nothing and are left out. The
// cells lie in one block that grows when a label leaves it.
class LabelGrid {
public:
    static constexpr double kCell = 32;

    explicit LabelGrid(const LabelBoxes& boxes)
        : m_boxes(boxes), m_cells(boxes.x.size()), m_found((boxes.x.size() + 63) / 64, 0) {
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (!boxes.empty(i)) {
                m_cells[i] = cellsOf(boxes.rect(i));
                widen(m_cells[i]);
                m_placed.push_back(quint32(i));
            }
        rebuild(8);
    }
    // A label moved: its cells again.
    void moved(size_t i) {
        const Cells now = cellsOf(m_boxes.rect(i));
        Cells& was = m_cells[i];
        if (now.x0 == was.x0 && now.y0 == was.y0 && now.x1 == was.x1 && now.y1 == was.y1) return;
        const bool corner = now.x0 != was.x0 || now.y0 != was.y0;
        if (corner) {
            std::vector<quint32>& v = at(was.x0, was.y0).corners;
            *std::find(v.begin(), v.end(), quint32(i)) = v.back();
            v.pop_back();
        }
        forEach(was, [](Cell& c) { --c.labels; });
        was = now;
        widen(now);
        if (now.x0 < m_x || now.y0 < m_y || now.x1 >= m_x + m_w || now.y1 >= m_y + m_h) {
            rebuild(std::max(m_w, m_h));
            return;
        }
        forEach(now, [](Cell& c) { ++c.labels; });
        if (corner) at(now.x0, now.y0).corners.push_back(quint32(i));
    }
    // The labels after `after` that meet the area, ascending, in out; false in a heap of labels (the cells hold
    // the labels more than n / kHeapShare times), where trying every label after `after` in turn is cheaper.
    bool near(const QRectF& area, qsizetype after, std::vector<quint32>& out) {
        out.clear();
        const double x0 = area.x(), y0 = area.y(), x1 = area.x() + area.width(), y1 = area.y() + area.height();
        const Cells c = cellsOf(area);
        size_t inCells = 0;
        forEach(clip(c), [&](const Cell& cell) { inCells += size_t(cell.labels); });
        if (inCells * kHeapShare > m_cells.size()) return false;
        const Cells corners = clip({c.x0 - m_spanX, c.y0 - m_spanY, c.x1, c.y1});
        // The labels found, marked in a bit set and read back in order.
        size_t lo = m_found.size(), hi = 0;
        forEach(corners, [&](const Cell& cell) {
            for (quint32 j : cell.corners) {
                const Cells& l = m_cells[j];
                if (l.x1 < c.x0 || l.y1 < c.y0 || qsizetype(j) <= after) continue;
                if (!m_boxes.meets(j, x0, y0, x1, y1)) continue;
                m_found[j >> 6] |= quint64(1) << (j & 63);
                lo = std::min(lo, size_t(j >> 6));
                hi = std::max(hi, size_t(j >> 6));
            }
        });
        for (size_t w = lo; w <= hi && w < m_found.size(); ++w) {
            for (quint64 bits = m_found[w]; bits; bits &= bits - 1)
                out.push_back(quint32(w * 64 + size_t(std::countr_zero(bits))));
            m_found[w] = 0;
        }
        return true;
    }

private:
    struct Cells {
        qint64 x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    struct Cell {
        qint32 labels = 0;            // labels that meet the cell
        std::vector<quint32> corners; // labels whose lower-left corner lies in it
    };
    // std::floor as an integer, without the call.
    static qint64 floorOf(double v) {
        const qint64 t = qint64(v);
        return double(t) > v ? t - 1 : t;
    }
    static Cells cellsOf(const QRectF& r) {
        // x / 32 and x * (1 / 32) are the same number.
        constexpr double f = 1 / kCell;
        return {floorOf(r.x() * f), floorOf(r.y() * f), floorOf((r.x() + r.width()) * f),
                floorOf((r.y() + r.height()) * f)};
    }
    void widen(const Cells& c) {
        m_spanX = std::max(m_spanX, c.x1 - c.x0);
        m_spanY = std::max(m_spanY, c.y1 - c.y0);
    }
    Cells clip(const Cells& c) const {
        return {std::max(c.x0, m_x), std::max(c.y0, m_y), std::min(c.x1, m_x + m_w - 1), std::min(c.y1, m_y + m_h - 1)};
    }
    Cell& at(qint64 x, qint64 y) { return m_grid[size_t((y - m_y) * m_w + (x - m_x))]; }
    template <class F> void forEach(const Cells& c, F f) {
        for (qint64 y = c.y0; y <= c.y1; ++y) {
            Cell* row = m_grid.data() + size_t((y - m_y) * m_w - m_x);
            for (qint64 x = c.x0; x <= c.x1; ++x)
                f(row[x]);
        }
    }
    // The block around every placed label with `margin` cells to spare, filled anew.
    void rebuild(qint64 margin) {
        qint64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (size_t k = 0; k < m_placed.size(); ++k) {
            const Cells& c = m_cells[m_placed[k]];
            x0 = k ? std::min(x0, c.x0) : c.x0;
            y0 = k ? std::min(y0, c.y0) : c.y0;
            x1 = k ? std::max(x1, c.x1) : c.x1;
            y1 = k ? std::max(y1, c.y1) : c.y1;
        }
        m_x = x0 - margin;
        m_y = y0 - margin;
        m_w = x1 - x0 + 1 + 2 * margin;
        m_h = y1 - y0 + 1 + 2 * margin;
        m_grid.assign(size_t(m_w * m_h), {});
        for (quint32 i : m_placed) {
            forEach(m_cells[i], [](Cell& c) { ++c.labels; });
            at(m_cells[i].x0, m_cells[i].y0).corners.push_back(i);
        }
    }

    const LabelBoxes& m_boxes;
    std::vector<Cells> m_cells;
    std::vector<quint32> m_placed; // the non-empty labels
    std::vector<quint64> m_found;  // near's bit set, kept clear between calls
    std::vector<Cell> m_grid;
    qint64 m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    qint64 m_spanX = 0, m_spanY = 0; // the widest and highest label, in cells less one
};

} // namespace

int TreeView::repellingPassesFor(qsizetype n) {
    if (n < 2) return kMaxRepellingPasses;
    const double pairs = double(n) * double(n - 1);
    return int(std::clamp(std::ceil(double(kMaxRepellingPairs) / pairs), 1.0, double(kMaxRepellingPasses)));
}

int TreeView::repel(std::vector<NameRectDic>& labels, int maxPasses) {
    LabelBoxes boxes;
    for (const NameRectDic& l : labels) {
        boxes.x.push_back(l.x);
        boxes.y.push_back(l.y);
        boxes.w.push_back(l.width);
        boxes.h.push_back(l.height);
    }
    const size_t n = labels.size();
    LabelGrid grid(boxes);
    std::vector<quint32> candidates;
    int passes = 0;
    while (passes < maxPasses) {
        ++passes;
        bool overlap = false;
        for (size_t i = 0; i < n; ++i) {
            if (boxes.empty(i)) continue;
            // Every label that can meet i while it moves less than `reach`; after as many hits, look again,
            // twice as far, so that a label in a heap looks only a few times. In a heap, every label in turn.
            double reach = 8;
            size_t from = grid.near(boxes.rect(i).adjusted(-reach, -reach, reach, reach), -1, candidates) ? n : 0;
            int hits = 0;
            for (size_t c = 0; c < candidates.size(); ++c) {
                const size_t j = candidates[c];
                if (j == i) continue;
                if (!boxes.pushApart(i, j)) continue;
                grid.moved(j);
                overlap = true;
                if (++hits >= reach) {
                    reach *= 2;
                    if (!grid.near(boxes.rect(i).adjusted(-reach, -reach, reach, reach), qsizetype(j), candidates)) {
                        from = j + 1;
                        break;
                    }
                    hits = 0;
                    c = size_t(-1);
                }
            }
            for (size_t j = from; (j = boxes.nextOverlap(i, j)) < n; ++j) {
                if (j == i) continue;
                boxes.pushApart(i, j);
                grid.moved(j);
                overlap = true;
            }
            grid.moved(i);
        }
        if (!overlap) break;
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i].x = boxes.x[i];
        labels[i].y = boxes.y[i];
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
        m_passes =
            repel(m_gNameArray, m_maxPasses >= 0 ? m_maxPasses : repellingPassesFor(qsizetype(m_gNameArray.size())));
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
