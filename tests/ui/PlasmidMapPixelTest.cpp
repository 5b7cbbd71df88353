// The plasmid map on screen: where bands, backbones and labels land in pixels.
#include "ui/PlasmidMapPainter.h"
#include "views/PlasmidMapView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Builds a plasmid map from rows and boxes, paints it into an image and samples pixels by angle
// and radius. Rows and boxes go in through add() and box(), then draw() fills pic and image; at()
// reads both, so it is valid only after draw(). Labels are hidden unless a test turns them on,
// which keeps text away from the sampled points.
struct PixelMap {
    FactorDic dic;
    QtMapTextMetrics metrics;
    PlasmidMapSettings settings;
    PlasmidMapPicture pic;
    QImage image;

    PixelMap() { settings.charHide = true; }
    SequencePtr add(qint64 length, qint64 front = 0) {
        auto s = std::make_shared<Sequence>();
        s->setgSequenceName(QStringLiteral("row"));
        s->setgSequence(QByteArray(qsizetype(length), 'A'));
        s->setgFrontSpace(SeqInt(front));
        dic.gSequenceArray.push_back(s);
        return s;
    }
    void box(const SequencePtr& s, qint64 c1, qint64 c2, qint64 p, const Color& color, const char* comment = "") {
        auto b = std::make_shared<BoxDic>();
        b->Sequence = s;
        b->charNo = c1;
        b->charNo2 = c2;
        b->Property = p;
        b->BoxColor = color;
        b->Comment = QString::fromLatin1(comment);
        dic.gBoxArray.push_back(b);
    }
    void draw(qint64 columns) {
        PlasmidMapView::Input in;
        in.factorDic = &dic;
        in.gFrontLenMin = 0;
        in.gSeqLenMax = columns;
        in.gMapBoxArray = &dic.gBoxArray;
        // Every box is let through, so what a test adds is what the map is built from.
        in.boxDisplayMatrix = [](qint64) { return true; };
        in.title = QStringLiteral("map");
        in.metrics = &metrics;
        pic = PlasmidMapView::build(in, settings);
        // The frame is rounded up to whole pixels. A new QImage has undefined contents, so the
        // white that the tests expect has to be painted by paintPlasmidMap.
        image = QImage(int(std::ceil(pic.frame.width())), int(std::ceil(pic.frame.height())), QImage::Format_RGB32);
        QPainter p(&image);
        paintPlasmidMap(p, pic);
    }
    // The pixel at an angle (counter-clockwise from 3 o'clock) and a radius from the map's centre.
    QRgb at(double angle, double radius) const {
        const double x = pic.offset.x() + radius * std::cos(angle);
        // The map's y runs upwards and the image's downwards. The flip uses the frame's exact
        // height, not the image's rounded one.
        const double y = pic.frame.height() - (pic.offset.y() + radius * std::sin(angle));
        return image.pixel(int(std::floor(x)), int(std::floor(y)));
    }
    // Fractions run clockwise from 12 o'clock, so the angle falls as the column rises: 0.25 is at
    // angle 0, and 0.5 is at 6 o'clock.
    double angleOf(double fraction) const { return PlasmidMapView::_getRadianOf(true, fraction); }
};

const Color kBlue = Color::rgb(0, 0, 1);
// Exact comparison works only where nothing is blended, so the samples lie well inside an area,
// away from antialiased edges.
constexpr QRgb kBluePixel = 0xff0000ff;
constexpr QRgb kWhite = 0xffffffff;

} // namespace

TEST(PlasmidMapPixels, BandsSitWhereTheirFractionsSay) {
    PixelMap m;
    const SequencePtr s = m.add(1000);
    m.box(s, 241, 260, 5, kBlue); // around a quarter: 3 o'clock
    m.box(s, 51, 100, 5, kBlue);  // 0.05 to 0.10: upper right
    m.draw(1000);
    const double R = 300;
    EXPECT_EQ(m.at(0, R), kBluePixel);
    const double upperRight = m.angleOf(0.075);
    EXPECT_GT(std::cos(upperRight), 0);
    EXPECT_GT(std::sin(upperRight), 0);
    EXPECT_EQ(m.at(upperRight, R), kBluePixel);
    EXPECT_NE(m.at(-upperRight, R), kBluePixel); // a lost y flip would put it lower right
    EXPECT_NE(m.at(kPi, R), kBluePixel);
}

TEST(PlasmidMapPixels, NoSpokeAndNormalBandsHideTheBackbone) {
    PixelMap m;
    const SequencePtr s = m.add(800, 100); // starts at a tenth of the circle
    m.box(s, 401, 500, 0, kBlue);
    m.draw(900);
    // The row covers columns 101 to 900, so it begins at the fraction 100/900. Subtracting from
    // the angle goes into the row, adding goes back before it; 0.05 radians is about 7 of the 900
    // columns.
    const double R = 300, start = m.angleOf(100.0 / 900);
    EXPECT_EQ(m.at(start - 0.05, R), 0xff000000u); // the backbone
    EXPECT_EQ(m.at(start, R / 2), kWhite);         // no line from the centre to the arc
    EXPECT_EQ(m.at(start + 0.1, R), kWhite);       // before the row's first column: nothing
    // Columns 401 to 500 span the fractions 400/900 to 500/900, with their middle at 450/900.
    const double middle = m.angleOf(450.0 / 900);
    EXPECT_EQ(m.at(middle, R), kWhite);                           // the band's inside hides the backbone
    const QRgb edge = m.at(middle, R + m.pic.gfBoxThickness / 2); // its outline, antialiased
    // Blue over white keeps blue at 255 while red falls with coverage, so a difference above 60
    // means that the outline covers roughly a quarter of the pixel or more.
    EXPECT_GT(qBlue(edge) - qRed(edge), 60);
}

TEST(PlasmidMapPixels, LabelsLieBeyondTheirRing) {
    PixelMap m;
    m.settings.charHide = false;
    // The count below sees only blue pixels, so the labels have to take their box's colour.
    m.settings.useBoxColor = true;
    const SequencePtr s = m.add(1000);
    m.box(s, 101, 200, 1, kBlue, "forward arrow");
    // The boxes centre on 0.15 and 0.65, which puts one label on the right half of the map and one
    // on the left.
    m.box(s, 601, 700, 1, kBlue, "another one");
    m.draw(1000);
    const double R = 300, T = m.pic.gfBoxThickness;
    qint64 beyond = 0, between = 0;
    const QPointF centre(m.pic.offset.x(), m.pic.frame.height() - m.pic.offset.y());
    for (int y = 0; y < m.image.height(); ++y)
        for (int x = 0; x < m.image.width(); ++x) {
            // Mostly blue pixels count: a red value of at most 100 over white needs about 61
            // percent coverage, which drops faint antialiased fringes.
            if (qBlue(m.image.pixel(x, y)) < 200 || qRed(m.image.pixel(x, y)) > 100) continue;
            const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            if (r > R + T + 1) ++beyond;
            // This ring separates the bands from their labels and must stay free of blue. The
            // margins of 1.5 and 1 pixels leave room for blended edges, and pixels further in,
            // where the arrows are, count for neither total.
            if (r > R + 3 * T / 4 + 1.5 && r < R + T - 1) ++between;
        }
    EXPECT_GT(beyond, 100);
    EXPECT_EQ(between, 0);
}
