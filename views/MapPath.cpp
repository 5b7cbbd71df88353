/*
 * Builds a path of moves, lines, cubics and closes, with text runs beside it, and maps or measures
 * the whole. The drawing calls share a current point, a subpath start and a pen flag, which decide
 * where the next element begins. Arcs are centred on the origin, so they are put in place by a
 * later transform. A transform moves only what has been added so far, which makes the order of
 * calls matter.
 */
#include "views/MapPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Affine Affine::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// This map is applied first and n second: a shift by (5, 0) then a quarter turn takes the origin
// to (0, 5), while the reverse order takes it to (5, 0).
Affine Affine::then(const Affine& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,          n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

void MapPath::moveTo(QPointF p) {
    m_elements.push_back({Move, {p, {}, {}}});
    m_current = m_subpathStart = p;
    m_penDown = true;
}

void MapPath::lineTo(QPointF p) {
    if (!m_penDown) {
        moveTo(p);
        return;
    }
    m_elements.push_back({Line, {p, {}, {}}});
    m_current = p;
}

void MapPath::curveTo(QPointF c1, QPointF c2, QPointF end) {
    if (!m_penDown) moveTo(m_current);
    m_elements.push_back({Cubic, {c1, c2, end}});
    m_current = end;
}

void MapPath::closePath() {
    if (!m_penDown || m_elements.empty() || m_elements.back().kind == Close) return;
    // The element carries the start point, which bounds() needs to know where a following curve
    // begins. The pen stays down, so drawing can go on from there without a new move.
    m_elements.push_back({Close, {m_subpathStart, {}, {}}});
    m_current = m_subpathStart;
}

void MapPath::appendArc(double r, double a1, double a2, bool clockwise) {
    constexpr double turn = 2 * std::numbers::pi;
    // The sweep is brought to the asked direction and at most one turn: from 0 to a quarter turn,
    // clockwise becomes minus three quarters. Equal angles give no sweep; a full circle needs a2 a
    // whole turn from a1 in the drawing direction.
    double sweep = a2 - a1;
    if (clockwise) {
        while (sweep > 0)
            sweep -= turn;
        sweep = std::max(sweep, -turn);
    } else {
        while (sweep < 0)
            sweep += turn;
        sweep = std::min(sweep, turn);
    }
    const QPointF start(r * std::cos(a1), r * std::sin(a1));
    if (m_penDown)
        lineTo(start);
    else
        moveTo(start);
    // Pieces of at most a quarter turn, each one cubic.
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (turn / 4) - 1e-9)));
    const double step = sweep / pieces;
    // Handle length for radius 1, about 0.552 for a quarter turn. A clockwise step makes it
    // negative, which turns the handles round without a separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a1;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        curveTo(QPointF(r * (ca - k * sa), r * (sa + k * ca)), QPointF(r * (cb + k * sb), r * (sb - k * cb)),
                QPointF(r * cb, r * sb));
        a = b;
    }
}

void MapPath::appendText(MapTextRun run) {
    // Replaces whatever matrix the run came with. The current point does not advance, so two runs
    // added in a row start at the same place.
    run.matrix = Affine::translation(m_current.x(), m_current.y());
    m_texts.push_back(std::move(run));
}

void MapPath::rotate(double radians) {
    transform(Affine::rotation(radians));
}

void MapPath::transform(const Affine& m) {
    for (Element& e : m_elements)
        for (QPointF& p : e.p)
            p = m.map(p);
    for (MapTextRun& t : m_texts)
        t.matrix = t.matrix.then(m);
    // The pen's points move too, so later drawing joins on to the moved path.
    m_current = m.map(m_current);
    m_subpathStart = m.map(m_subpathStart);
}

void MapPath::append(const MapPath& other) {
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    m_texts.insert(m_texts.end(), other.m_texts.begin(), other.m_texts.end());
    // A path holding only text leaves the pen where it was.
    if (!other.m_elements.empty()) {
        m_current = other.m_current;
        m_subpathStart = other.m_subpathStart;
        m_penDown = other.m_penDown;
    }
}

namespace {
struct Extent {
    // Starts inside out, so the first point sets all four sides and empty() holds until then.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(QPointF p) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    bool empty() const { return x0 > x1; }
};

// The parameters in (0, 1) where one coordinate of a cubic has an extremum.
int extrema(double p0, double p1, double p2, double p3, double t[2]) {
    // Coefficients of a third of the derivative, a t² + b t + c. For 0, 1, 1, 0 they are 0, -2 and
    // 1, so the linear case below finds t = 0.5.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    int n = 0;
    auto keep = [&](double v) {
        if (v > 0 && v < 1) t[n++] = v;
    };
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double q = std::sqrt(disc);
    keep((-b + q) / (2 * a));
    keep((-b - q) / (2 * a));
    return n;
}

QPointF cubicAt(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}
} // namespace

QRectF MapPath::bounds() const {
    Extent e;
    QPointF last;
    for (const Element& el : m_elements) {
        switch (el.kind) {
        case Move:
        case Line:
            e.add(el.p[0]);
            last = el.p[0];
            break;
        case Close:
            // The start point was already added by its move; only the place where the next element
            // begins changes.
            last = el.p[0];
            break;
        case Cubic: {
            e.add(el.p[2]);
            double t[2];
            // Control points are not added, as the curve may not reach them: 0, 1, 1, 0 peaks at
            // 0.75. The end point and the extrema on each axis give the tight box.
            for (int axis = 0; axis < 2; ++axis) {
                auto v = [axis](QPointF p) { return axis == 0 ? p.x() : p.y(); };
                const int n = extrema(v(last), v(el.p[0]), v(el.p[1]), v(el.p[2]), t);
                for (int i = 0; i < n; ++i)
                    e.add(cubicAt(last, el.p[0], el.p[1], el.p[2], t[i]));
            }
            last = el.p[2];
            break;
        }
        }
    }
    // All four corners are mapped, since a turned text box can reach furthest at any of them.
    for (const MapTextRun& r : m_texts)
        for (QPointF corner :
             {QPointF(0, -r.descent), QPointF(r.width, -r.descent), QPointF(0, r.ascent), QPointF(r.width, r.ascent)})
            e.add(r.matrix.map(corner));
    if (e.empty()) return {};
    return QRectF(QPointF(e.x0, e.y0), QPointF(e.x1, e.y1));
}
