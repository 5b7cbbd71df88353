#include "views/TreeView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <unordered_map>

#if defined(__x86_64__) && !defined(ALIGNARIX32)
#define ALIGNARIX_LABEL_BANDS_AVX2 1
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
// Two overlapping labels move 1 point apart in x and in y each (a left and down when the centres are equal).
inline void moveApart(double& ax, double& ay, double aw, double ah, double& bx, double& by, double bw, double bh) {
    const double dx = ax + aw / 2 > bx + bw / 2 ? 1 : -1;
    const double dy = ay + ah / 2 > by + bh / 2 ? 1 : -1;
    ax += dx;
    bx -= dx;
    ay += dy;
    by -= dy;
}

bool pushApart(NameRectDic& ri, NameRectDic& rj) {
    if (!TreeView::intersects(ri.rect(), rj.rect())) return false;
    moveApart(ri.x, ri.y, ri.width, ri.height, rj.x, rj.y, rj.width, rj.height);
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

// A label's rectangle as a turn tests it, with the first and last band it meets across and up.
struct LabelBox {
    double x, y, w, h;
    qint32 bands[4] = {0, -1, 0, -1};
    bool empty() const { return w <= 0 || h <= 0; }
};

// Two non-empty labels that overlap move apart; the overlap is tested without branches.
inline bool pushApart(LabelBox& a, LabelBox& b) {
    if (!(int(a.x < b.x + b.w) & int(b.x < a.x + a.w) & int(a.y < b.y + b.h) & int(b.y < a.y + a.h))) return false;
    moveApart(a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h);
    return true;
}

// The labels along one axis, cut into bands: each band a bit set of the labels whose extent on that axis meets
// it, kept up to date as they move. A label that meets an area meets a band of the area's on both axes, so the
// bands of an area give every label near it, in the order of the labels. A value beyond the first or last band
// counts in that band, and marks the bands for filling anew around where the labels now are. Empty labels meet
// nothing and stand in no band.
template <int Axis> class LabelBands {
public:
    // Bands `band` points wide along x (Axis 0) or y (Axis 1).
    explicit LabelBands(double band) : m_band(band) {}

    // Bit-set words per band: the labels' words, rounded up to whole blocks of four.
    static size_t wordsFor(size_t labels) { return ((labels + 63) / 64 + 3) & ~size_t(3); }
    size_t words() const { return m_words; }
    bool strayed() const { return m_strayed; }
    const quint64* band(qint64 k) const { return m_bits.data() + size_t(k) * m_words; }

    // Bands around the labels, three times their extent, every label entered.
    void fill(std::vector<LabelBox>& labels) {
        const size_t n = labels.size();
        m_words = wordsFor(n);
        bool any = false;
        double lo = 0, hi = 0;
        for (const LabelBox& l : labels) {
            const double a = at(l), b = a + size(l);
            if (l.empty() || !std::isfinite(a) || !std::isfinite(b)) continue;
            lo = any ? std::min(lo, a) : a;
            hi = any ? std::max(hi, b) : b;
            any = true;
        }
        const double extent = hi - lo, margin = extent + 8 * m_band;
        // At most 2^20 words of bands: wider bands for many labels over a long way.
        const qint64 most = std::max<qint64>(64, qint64(1 << 20) / qint64(m_words));
        const double wanted = std::ceil((extent + 2 * margin) / m_band);
        m_count = std::isfinite(wanted) ? std::clamp<qint64>(qint64(std::min(wanted, double(most))), 1, most) : 1;
        m_origin = lo - margin;
        m_scale = double(m_count) / (extent + 2 * margin);
        m_strayed = false;
        m_bits.assign(size_t(m_count) * m_words, 0);
        for (size_t i = 0; i < n; ++i) {
            LabelBox& l = labels[i];
            qint32 &first = l.bands[m_slot], &last = l.bands[m_slot + 1];
            first = 0;
            last = -1;
            if (l.empty()) continue;
            first = qint32(bandOf(at(l)));
            last = qint32(bandOf(at(l) + size(l)));
            for (qint64 k = first; k <= last; ++k)
                flip(k, i);
        }
    }
    // Label i moved: its bands again.
    void moved(size_t i, LabelBox& l) {
        // Mostly a move within the label's own bands.
        const double f0 = (at(l) - m_origin) * m_scale, f1 = (at(l) + size(l) - m_origin) * m_scale;
        if (f0 >= 0 && f1 < double(m_count) && qint32(f0) == l.bands[m_slot] && qint32(f1) == l.bands[m_slot + 1])
            return;
        rebanded(i, l);
    }
    // The band a value falls in, the first or last for a value beyond them.
    qint64 bandOf(double v) const {
        const double f = (v - m_origin) * m_scale;
        if (f >= 0 && f < double(m_count)) return qint64(f);
        return f >= double(m_count) ? m_count - 1 : 0;
    }

private:
    [[gnu::noinline]] void rebanded(size_t i, LabelBox& l) {
        qint32 &was0 = l.bands[m_slot], &was1 = l.bands[m_slot + 1];
        const qint32 first = qint32(placed(at(l))), last = qint32(placed(at(l) + size(l)));
        if (first == was0 && last == was1) return;
        for (qint64 k = was0; k <= was1; ++k)
            if (k < first || k > last) flip(k, i);
        for (qint64 k = first; k <= last; ++k)
            if (k < was0 || k > was1) flip(k, i);
        was0 = first;
        was1 = last;
    }
    // The band of a label's edge; a finite edge beyond the bands asks for new ones. Values that are not finite
    // meet no label.
    qint64 placed(double v) {
        const double f = (v - m_origin) * m_scale;
        if (f >= 0 && f < double(m_count)) return qint64(f);
        m_strayed = m_strayed || std::isfinite(f);
        return bandOf(v);
    }
    void flip(qint64 k, size_t i) { m_bits[size_t(k) * m_words + (i >> 6)] ^= quint64(1) << (i & 63); }

    static double at(const LabelBox& l) { return Axis ? l.y : l.x; }
    static double size(const LabelBox& l) { return Axis ? l.h : l.w; }
    static constexpr int m_slot = 2 * Axis; // the label's entries of its bands

    double m_band;
    double m_origin = 0, m_scale = 1;
    qint64 m_count = 1;
    size_t m_words = 0;
    bool m_strayed = false;
    std::vector<quint64> m_bits;
};

// The labels in x bands xa..xb and in y bands ya..yb, in words w0 on of out.
void gatherPlain(const LabelBands<0>& X, qint64 xa, qint64 xb, const LabelBands<1>& Y, qint64 ya, qint64 yb, size_t w0,
                 quint64* out) {
    for (size_t w = w0; w < X.words(); ++w) {
        quint64 ox = 0, oy = 0;
        for (qint64 k = xa; k <= xb; ++k)
            ox |= X.band(k)[w];
        for (qint64 k = ya; k <= yb; ++k)
            oy |= Y.band(k)[w];
        out[w] = ox & oy;
    }
}

#if defined(ALIGNARIX_LABEL_BANDS_AVX2)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) inline __m256i loadWords(const quint64* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// gatherPlain four words at a time; w0 a multiple of four.
__attribute__((target("avx2"))) void gatherAvx2(const LabelBands<0>& X, qint64 xa, qint64 xb, const LabelBands<1>& Y,
                                                qint64 ya, qint64 yb, size_t w0, quint64* out) {
    for (size_t w = w0; w < X.words(); w += 4) {
        __m256i ox = loadWords(X.band(xa) + w), oy = loadWords(Y.band(ya) + w);
        for (qint64 k = xa + 1; k <= xb; ++k)
            ox = _mm256_or_si256(ox, loadWords(X.band(k) + w));
        for (qint64 k = ya + 1; k <= yb; ++k)
            oy = _mm256_or_si256(oy, loadWords(Y.band(k) + w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + w), _mm256_and_si256(ox, oy));
    }
}
#endif

} // namespace

int TreeView::repellingPassesFor(qsizetype n) {
    if (n < 2) return kMaxRepellingPasses;
    const double pairs = double(n) * double(n - 1);
    return int(std::clamp(std::ceil(double(kMaxRepellingPairs) / pairs), 1.0, double(kMaxRepellingPasses)));
}

int TreeView::repel(std::vector<NameRectDic>& labels, int maxPasses) {
    const size_t n = labels.size();
    std::vector<LabelBox> b;
    b.reserve(n);
    for (const NameRectDic& l : labels)
        b.push_back({l.x, l.y, l.width, l.height, {0, -1, 0, -1}});
    // Bands of 32 points across, 8 up: about a character's width and half a line.
    LabelBands<0> X(32);
    LabelBands<1> Y(8);
    X.fill(b);
    Y.fill(b);
    const size_t words = X.words();
    std::vector<quint64> near(words);
    // The labels that meet label l's rectangle grown by r, in words w0 (rounded down to a block) on of near.
    const auto look = [&](const LabelBox& l, double r, size_t w0) {
        const qint64 xa = X.bandOf(l.x - r), xb = X.bandOf(l.x + l.w + r);
        const qint64 ya = Y.bandOf(l.y - r), yb = Y.bandOf(l.y + l.h + r);
#if defined(ALIGNARIX_LABEL_BANDS_AVX2)
        if (kHasAvx2) return gatherAvx2(X, xa, xb, Y, ya, yb, w0 & ~size_t(3), near.data());
#endif
        gatherPlain(X, xa, xb, Y, ya, yb, w0, near.data());
    };
    int passes = 0;
    while (passes < maxPasses) {
        ++passes;
        bool moved = false;
        for (size_t i = 0; i < n; ++i) {
            // Label i in hand apart from the others, which its pushes cannot change under it.
            LabelBox bi = b[i];
            if (bi.empty()) continue;
            // Every label that can meet i while it moves less than kReach points; after as many pushes, look again
            // from the next label on. The labels after the one in hand have not moved since.
            constexpr int kReach = 8;
            int hits = 0;
            look(bi, kReach, 0);
            size_t w = 0;
            quint64 bits = near[0];
            for (;;) {
                while (!bits) {
                    if (++w >= words) break;
                    bits = near[w];
                }
                if (w >= words) break;
                const size_t j = w * 64 + size_t(std::countr_zero(bits));
                bits &= bits - 1;
                if (j == i || !pushApart(bi, b[j])) continue;
                X.moved(j, b[j]);
                Y.moved(j, b[j]);
                moved = true;
                if (++hits >= kReach) {
                    hits = 0;
                    look(bi, kReach, w);
                    const unsigned bit = unsigned(j & 63);
                    bits = bit == 63 ? 0 : near[w] & (~quint64(0) << (bit + 1));
                }
            }
            b[i].x = bi.x;
            b[i].y = bi.y;
            X.moved(i, b[i]);
            Y.moved(i, b[i]);
            if (X.strayed()) X.fill(b);
            if (Y.strayed()) Y.fill(b);
        }
        if (!moved) break;
    }
    for (size_t i = 0; i < n; ++i) {
        labels[i].x = b[i].x;
        labels[i].y = b[i].y;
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
