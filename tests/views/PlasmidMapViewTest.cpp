#include "views/PlasmidMapView.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace alxtest;

namespace {

constexpr double kPi = std::numbers::pi;

struct MapFixture {
    FactorDic dic;
    FixedMapTextMetrics metrics;
    PlasmidMapSettings settings;
    BoxDicArray listed;
    bool listAll = true;
    std::function<bool(qint64)> matrix = [](qint64 p) { return p <= 5 || p == 86; };

    SequencePtr add(qint64 length, qint64 front = 0) {
        const SequencePtr s = row("r", residues(length).constData(), front);
        dic.gSequenceArray.push_back(s);
        dic.gSuperSeqArray.push_back(s);
        return s;
    }
    BoxDicPtr box(const SequencePtr& s, qint64 c1, qint64 c2, qint64 property, const char* comment = "",
                  std::optional<bool> fwd = {}, std::optional<bool> back = {}) {
        auto b = record<BoxDic>(s, c1, c2);
        b->Property = property;
        b->Comment = QString::fromUtf8(comment);
        b->arrowForward = fwd;
        b->arrowBackward = back;
        dic.gBoxArray.push_back(b);
        return b;
    }
    PlasmidMapPicture build() {
        qint64 front = std::numeric_limits<qint64>::max(), end = 0;
        for (const SequencePtr& s : dic.gSequenceArray) {
            front = std::min<qint64>(front, s->gFrontSpace());
            end = std::max<qint64>(end, s->gFrontSpace() + s->gSequence().size());
        }
        if (listAll) listed = dic.gBoxArray;
        PlasmidMapView::Input in;
        in.factorDic = &dic;
        in.gFrontLenMin = dic.gSequenceArray.empty() ? 0 : front;
        in.gSeqLenMax = end;
        in.gMapBoxArray = &listed;
        in.boxDisplayMatrix = matrix;
        in.title = QStringLiteral("title");
        in.metrics = &metrics;
        return PlasmidMapView::build(in, settings);
    }
};

double radius(QPointF p) {
    return std::hypot(p.x(), p.y());
}

// The end points of a path's elements (the curves' control points left out).
std::vector<QPointF> vertices(const MapPath& path) {
    std::vector<QPointF> out;
    for (const MapPath::Element& e : path.elements())
        if (e.kind != MapPath::Close) out.push_back(e.kind == MapPath::Cubic ? e.p[2] : e.p[0]);
    return out;
}

std::pair<double, double> radiusRange(const MapPath& path) {
    double lo = INFINITY, hi = -INFINITY;
    for (QPointF p : vertices(path)) {
        lo = std::min(lo, radius(p));
        hi = std::max(hi, radius(p));
    }
    return {lo, hi};
}

// The shape entries: the under layer without the backbones and the background copies of normal bands.
std::vector<const MapPathDic*> shapes(const PlasmidMapPicture& pic, const FactorDic& dic) {
    std::vector<const MapPathDic*> out;
    for (qint64 i = 0; i < pic.gCount; ++i) {
        const MapPathDic& e = pic.pathArray[size_t(i)];
        if (e.lineWidth != 1 || e.Color == dic.gBackGroundColor) continue;
        out.push_back(&e);
    }
    return out;
}

} // namespace

TEST(PlasmidMap, AnglesOfFractions) {
    const std::pair<double, double> cases[] = {
        {0, kPi / 2}, {0.25, 2 * kPi}, {0.5, 1.5 * kPi}, {0.75, kPi}, {1, kPi / 2}};
    for (auto [f, a] : cases) {
        EXPECT_NEAR(PlasmidMapView::_getRadianOf(true, f), a, 1e-12) << f;
        EXPECT_NEAR(PlasmidMapView::_getRadianOf(false, f), a * 180 / kPi, 1e-9) << f;
    }
    const QPointF p = PlasmidMapView::_getPointOf(kPi / 2, 10);
    EXPECT_NEAR(p.x(), 0, 1e-12);
    EXPECT_NEAR(p.y(), 10, 1e-12);
}

TEST(PlasmidMap, RingsThicknessLimitAndLayers) {
    MapFixture fx;
    const SequencePtr s0 = fx.add(1000), s1 = fx.add(1000);
    fx.box(s0, 101, 200, 1, "a");
    fx.box(s1, 301, 400, 5, "b");
    fx.box(s1, 501, 510, 4, "short, last");
    const BoxDicArray order = fx.dic.gBoxArray;
    PlasmidMapPicture pic = fx.build();
    EXPECT_EQ(fx.dic.gBoxArray, order); // drawing sorts its own copy
    EXPECT_FALSE(fx.dic.PlasmidMapSize.has_value());
    EXPECT_DOUBLE_EQ(pic.gfBoxThickness, 12);
    // Backbones: ring 1 (radius 280) first, then ring 0 (300), each stroked u + 1 wide in gForeColor.
    ASSERT_GE(pic.pathArray.size(), 5u);
    const MapPathDic& inner = pic.pathArray[0];
    EXPECT_TRUE(inner.stroke);
    EXPECT_DOUBLE_EQ(inner.lineWidth, 5);
    auto [lo1, hi1] = radiusRange(inner.Path);
    EXPECT_NEAR(lo1, 280, 1e-9);
    EXPECT_NEAR(hi1, 280, 1e-9);
    const auto ring0 = std::find_if(pic.pathArray.begin() + 1, pic.pathArray.end(),
                                    [](const MapPathDic& e) { return e.lineWidth == 5; });
    ASSERT_NE(ring0, pic.pathArray.end());
    EXPECT_NEAR(radiusRange(ring0->Path).first, 300, 1e-9);
    // Under layer, then the grey leader lines, then the labels.
    const MapPathDic& leaders = pic.pathArray[size_t(pic.gCount)];
    EXPECT_TRUE(leaders.stroke);
    EXPECT_EQ(leaders.Color, Color::white(0.6667f));
    EXPECT_EQ(qint64(pic.pathArray.size()) - pic.gCount - 1, 3); // three labels
    for (size_t i = size_t(pic.gCount) + 1; i < pic.pathArray.size(); ++i)
        EXPECT_FALSE(pic.pathArray[i].Path.texts().empty());

    // With three rings a thickness above (300 - 10) / 3 is cut back to it.
    fx.add(1000);
    fx.settings.thickness = 200;
    pic = fx.build();
    EXPECT_NEAR(pic.thickness, 290.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(fx.settings.thickness, 200); // the settings are the caller's; nothing is written
    // A thickness of 0 is taken as 1.
    fx.settings.thickness = 0;
    EXPECT_NEAR(fx.build().gfBoxThickness, 0.6, 1e-12);
}

TEST(PlasmidMap, BandHeadsAndArrows) {
    const double R = 300, T = 12;
    struct Case {
        const char* name;
        qint64 property;
        std::optional<bool> fwd, back;
        qint64 c1, c2;
        double lo, hi;
    };
    const Case cases[] = {
        {"filled ->", 5, true, false, 101, 200, R - T / 2 - 9 * T / 16, R + T / 2 + 9 * T / 16},
        {"normal <-", 0, false, true, 101, 200, R - T / 2 - 9 * T / 16, R + T / 2 + 9 * T / 16},
        {"both", 5, true, true, 101, 200, R - T / 2 - 9 * T / 16, R + T / 2 + 9 * T / 16},
        {"no flags", 5, false, false, 101, 200, R - T / 2, R + T / 2},
        // 1000 columns on a ring of 300: a column is 1.885 points; 9 columns (17 points) are below 1.5 T.
        {"short, square", 5, true, true, 101, 109, R - T / 2, R + T / 2},
        {"forward arrow", 1, {}, {}, 101, 200, R + T / 4, R + 3 * T / 4},
        {"reverse arrow", 2, {}, {}, 101, 200, R - 3 * T / 4, R - T / 4},
        {"line above", 3, {}, {}, 101, 200, R + T / 4, R + T / 2},
        {"line below", 86, {}, {}, 101, 200, R - T / 2, R - T / 4},
        {"bar", 4, {}, {}, 101, 200, R - T, R + T},
    };
    for (const Case& c : cases) {
        MapFixture fx;
        const SequencePtr s = fx.add(1000);
        fx.box(s, c.c1, c.c2, c.property, "", c.fwd, c.back);
        const PlasmidMapPicture pic = fx.build();
        const auto found = shapes(pic, fx.dic);
        ASSERT_EQ(found.size(), 1u) << c.name;
        auto [lo, hi] = radiusRange(found[0]->Path);
        EXPECT_NEAR(lo, c.lo, 1e-9) << c.name;
        EXPECT_NEAR(hi, c.hi, 1e-9) << c.name;
        EXPECT_EQ(found[0]->stroke, c.property == 0 || c.property == 4) << c.name;
    }
    // The tip of a "->" band lies on the ring line at the feature's end (clockwise).
    MapFixture fx;
    fx.box(fx.add(1000), 101, 200, 5, "", true, false);
    const PlasmidMapPicture pic = fx.build();
    const QPointF tip = vertices(shapes(pic, fx.dic)[0]->Path).front();
    EXPECT_NEAR(radius(tip), R, 1e-9);
    EXPECT_NEAR(std::atan2(tip.y(), tip.x()), PlasmidMapView::_getRadianOf(true, 0.2), 1e-9);
    // A normal band hides the backbone under a background-filled copy, inserted before it.
    MapFixture normal;
    normal.box(normal.add(1000), 101, 200, 0);
    const PlasmidMapPicture np = normal.build();
    ASSERT_EQ(np.gCount, 3);
    EXPECT_EQ(np.pathArray[1].Color, normal.dic.gBackGroundColor);
    EXPECT_FALSE(np.pathArray[1].stroke);
    EXPECT_EQ(np.pathArray[2].Color, normal.dic.gBoxColor);
    EXPECT_TRUE(np.pathArray[2].stroke);
}

TEST(PlasmidMap, FullCircleAndBarsOnEveryRing) {
    MapFixture fx;
    const SequencePtr s0 = fx.add(500), s1 = fx.add(500);
    fx.box(s0, 1, 500, 3);
    fx.box(s1, 250, 252, 4, "bar");
    const PlasmidMapPicture pic = fx.build();
    const auto found = shapes(pic, fx.dic);
    ASSERT_EQ(found.size(), 3u); // the bar on both rings, the line once
    // The whole-row feature ends at 0.99999 of the circle, not as an empty arc.
    const MapPathDic* line = *std::find_if(found.begin(), found.end(), [](auto* e) { return !e->stroke; });
    EXPECT_GT(line->Path.bounds().width(), 600);
    // The bar's label once, on the outermost ring (the line's empty comment has a label of its own).
    qint64 bars = 0;
    for (size_t i = size_t(pic.gCount) + 1; i < pic.pathArray.size(); ++i)
        for (const MapTextRun& run : pic.pathArray[i].Path.texts())
            bars += run.text == QLatin1String("bar");
    EXPECT_EQ(bars, 1);
}

TEST(PlasmidMap, ScaleBarTitleAndLength) {
    struct Case {
        std::vector<qint64> rows;
        const char* bar;
    };
    const Case cases[] = {{{500}, "10 bp = "}, {{50}, "1 bp = "}, {{500, 500}, nullptr}};
    for (const Case& c : cases) {
        MapFixture fx;
        for (qint64 n : c.rows)
            fx.add(n);
        const PlasmidMapPicture pic = fx.build();
        QStringList texts;
        for (const MapViewText& t : pic.texts)
            texts << t.run.text;
        EXPECT_TRUE(texts.contains(QStringLiteral("title")));
        EXPECT_TRUE(texts.contains(QStringLiteral("%1 bp").arg(c.rows[0])));
        EXPECT_EQ(pic.scaleBar.has_value(), c.bar != nullptr);
        if (c.bar) {
            EXPECT_TRUE(texts.last().startsWith(QLatin1String(c.bar))) << texts.last().toStdString();
            const double U = c.rows[0] == 500 ? 10 : 1;
            EXPECT_NEAR(pic.scaleBar->width(), U * 2 * kPi * 300 / double(c.rows[0]), 1e-9);
        }
    }
    // charHide: no title, length or comment; the scale bar's text stays, its bar in the background colour.
    MapFixture fx;
    fx.box(fx.add(500), 11, 50, 1, "label");
    fx.settings.charHide = true;
    const PlasmidMapPicture pic = fx.build();
    ASSERT_EQ(pic.texts.size(), 1u);
    EXPECT_TRUE(pic.texts[0].run.text.startsWith(QLatin1String("10 bp")));
    EXPECT_EQ(pic.scaleBarColor, fx.dic.gBackGroundColor);
    EXPECT_EQ(qint64(pic.pathArray.size()) - pic.gCount - 1, 0);
}

// Label rings are found by their rung: at size 100 and thickness 9, (R - T) + 2T is not R + T in
// floating point, and a pushed-out inner label must still meet the outer label there.
TEST(PlasmidMap, LabelRungsCollideExactly) {
    MapFixture fx;
    fx.settings.thickness = 9;
    const SequencePtr s = fx.add(1000);
    // Drawn from the last box to the first.
    fx.box(s, 101, 200, 2, "inner 2");
    fx.box(s, 101, 200, 2, "inner 1");
    fx.box(s, 101, 200, 1, "outer");
    const PlasmidMapPicture pic = fx.build();
    const double R = 300, T = 5.4;
    std::vector<double> ends;
    for (const MapPath::Element& e : pic.pathArray[size_t(pic.gCount)].Path.elements())
        if (e.kind == MapPath::Line) ends.push_back(radius(e.p[0]));
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NEAR(ends[0], R + T, 1e-9);     // the outer label
    EXPECT_NEAR(ends[1], R - T, 1e-9);     // the first inner label
    EXPECT_NEAR(ends[2], R + 3 * T, 1e-9); // pushed out past the outer label
}

TEST(PlasmidMap, InBandCommentsAndLabelKinds) {
    MapFixture fx;
    fx.settings.thickness = 40; // T = 24 > charSize 12
    const SequencePtr s = fx.add(1000);
    fx.box(s, 101, 300, 5, "along");            // long and thick: along the band
    fx.box(s, 401, 410, 5, "xyz", false, true); // shorter than its comment, thicker: across, reading outward
    fx.box(s, 501, 510, 0, "far too long for it", false, true); // a reverse band that fits nowhere: inner label
    fx.settings.charInBox = true;
    PlasmidMapPicture pic = fx.build();
    std::vector<const MapPathDic*> labels;
    for (size_t i = size_t(pic.gCount) + 1; i < pic.pathArray.size(); ++i)
        labels.push_back(&pic.pathArray[i]);
    ASSERT_EQ(labels.size(), 3u);
    // Shorter boxes are drawn last: the along comment (one run per character), the inner label, the across comment.
    EXPECT_EQ(labels[0]->Path.texts().size(), 5u);
    EXPECT_EQ(labels[1]->Path.texts().size(), 1u);
    EXPECT_EQ(labels[1]->Path.texts()[0].text, QStringLiteral("far too long for it"));
    EXPECT_EQ(labels[2]->Path.texts().size(), 1u);
    for (const MapPathDic* l : {labels[0], labels[2]})
        EXPECT_EQ(l->Color, fx.dic.gForeColor);
    // Along: every character's baseline at R - h / 4.
    for (const MapTextRun& run : labels[0]->Path.texts()) {
        const double r = radius(run.matrix.map(QPointF(run.width / 2, 0)));
        EXPECT_NEAR(r, 300 - 14.4 / 4, 0.05) << run.text.toStdString();
    }
    // Across, reading outward for a reverse band: the text runs from R - w/2 to R + w/2 along the radius.
    const MapTextRun& across = labels[2]->Path.texts()[0];
    EXPECT_NEAR(radius(across.matrix.map(QPointF(0, 0))), std::hypot(300 - across.width / 2, 14.4 / 4), 1e-9);
    EXPECT_GT(radius(across.matrix.map(QPointF(across.width, 0))), radius(across.matrix.map(QPointF(0, 0))));
    // With charInBox off every comment is a label, and useBoxColor colours the labels.
    fx.settings.charInBox = false;
    fx.settings.useBoxColor = true;
    pic = fx.build();
    for (size_t i = size_t(pic.gCount) + 1; i < pic.pathArray.size(); ++i)
        EXPECT_EQ(pic.pathArray[i].Color, fx.dic.gBoxColor);
}

TEST(PlasmidMap, BadInput) {
    // No column in the layout: title and "0 bp", no ring, nothing NaN.
    MapFixture fx;
    const SequencePtr s = fx.add(0);
    s->setgSequence("----");
    fx.box(s, 1, 4, 1, "gaps");
    fx.settings.ignoreHiFn = true;
    PlasmidMapPicture pic = fx.build();
    EXPECT_EQ(pic.gSeqLenMax, 0);
    EXPECT_EQ(pic.gCount, 0);
    QStringList texts;
    for (const MapViewText& t : pic.texts) {
        texts << t.run.text;
        EXPECT_TRUE(std::isfinite(t.run.matrix.tx) && std::isfinite(t.run.matrix.ty));
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("0 bp")));
    EXPECT_TRUE(std::isfinite(pic.frame.width()) && std::isfinite(pic.frame.height()));
    // A Property that no switch carries is not drawn, and stays in the document.
    MapFixture odd;
    odd.box(odd.add(100), 11, 20, 7, "odd");
    pic = odd.build();
    EXPECT_EQ(pic.gCount, 1); // the backbone only
    EXPECT_EQ(odd.dic.gBoxArray.size(), 1u);
    // Size and label size out of range are bounded: every radius stays positive.
    MapFixture small;
    for (int i = 0; i < 40; ++i)
        small.add(100);
    small.settings.size = 1;
    small.settings.charSize = 100000;
    pic = small.build();
    EXPECT_GE(pic.size, PlasmidMapView::minimumSize(40));
    EXPECT_GT(3 * pic.size - 39 * pic.thickness, 0);
}

// Every vertex of a shape lies within that shape's radii, on any ring, for boxes anywhere (also across the origin).
TEST(PlasmidMap, VerticesStayWithinTheirShapesRadii) {
    std::mt19937 rng(114);
    const qint64 properties[] = {0, 1, 2, 3, 4, 5, 86};
    for (int round = 0; round < 300; ++round) {
        MapFixture fx;
        const qint64 rings = 1 + rng() % 4;
        for (qint64 i = 0; i < rings; ++i)
            fx.add(2000);
        fx.settings.size = 50 + rng() % 200;
        fx.settings.thickness = 1 + rng() % 60;
        const qint64 ring = rng() % rings;
        const qint64 p = properties[rng() % 7];
        const qint64 c1 = 1 + rng() % 2000, len = rng() % 2500;
        fx.box(fx.dic.gSequenceArray[size_t(ring)], c1, c1 + len, p, "", bool(rng() % 2), bool(rng() % 2));
        const PlasmidMapPicture pic = fx.build();
        const double T = pic.gfBoxThickness, R = 3 * pic.size - double(ring) * pic.thickness;
        double lo = R - T / 2 - 9 * T / 16, hi = R + T / 2 + 9 * T / 16;
        if (p == 1) lo = R + T / 4, hi = R + 3 * T / 4;
        if (p == 2) lo = R - 3 * T / 4, hi = R - T / 4;
        if (p == 3) lo = R + T / 4, hi = R + T / 2;
        if (p == 86) lo = R - T / 2, hi = R - T / 4;
        for (const MapPathDic* e : shapes(pic, fx.dic)) {
            if (p == 4) { // a tick from Rj - T to Rj + T on some ring j
                auto [a, b] = radiusRange(e->Path);
                const double j = std::round((3 * pic.size - (a + b) / 2) / pic.thickness);
                ASSERT_NEAR(a, 3 * pic.size - j * pic.thickness - T, 1e-6);
                ASSERT_NEAR(b, 3 * pic.size - j * pic.thickness + T, 1e-6);
                continue;
            }
            for (QPointF v : vertices(e->Path)) {
                ASSERT_GE(radius(v), lo - 1e-6) << "p " << p << " round " << round;
                ASSERT_LE(radius(v), hi + 1e-6) << "p " << p << " round " << round;
            }
        }
    }
}

// Characters that the map's face lacks come in a face that has them, in the band as on a label.
TEST(PlasmidMap, CommentsTheFaceLacksTakeACoveringFace) {
    for (bool inBand : {true, false}) {
        MapFixture fx;
        fx.settings.thickness = 40;
        fx.settings.charInBox = inBand;
        fx.box(fx.add(1000), 101, 300, 5, "\xe3\x83\x97\xe3\x83\xa9\xe3\x82\xb9"); // three katakana
        const PlasmidMapPicture pic = fx.build();
        ASSERT_EQ(qint64(pic.pathArray.size()), pic.gCount + 2) << inBand;
        for (const MapTextRun& run : pic.pathArray.back().Path.texts())
            EXPECT_EQ(run.font.name, QStringLiteral("Fallback")) << inBand;
        EXPECT_EQ(pic.pathArray.back().Path.texts().size(), inBand ? 3u : 1u);
    }
}
