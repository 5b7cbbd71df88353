// The plasmid map sheet: opened by schemeView: on circular documents, drawn offscreen, its table and sliders.
#include "ui/PlasmidMapWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/EpsWriter.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/SchemeWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the plasmid map sheet on small generated documents and checks its menu routing, drawing,
// EPS export and editing. Each test opens FASTA rows, adds features with addBox, turns the
// document circular through property 3, and calls setFactorDicToClasses before the map is shown.
// The sheet's widget then holds a PlasmidMapPicture, the one source for the offscreen render and
// for the EPS writers. An EPS is rasterised by ghostscript and measured against the render pixel
// by pixel. The slider and table test instead follows edits into the document, counting undo
// steps.
class PlasmidMapWindowTest : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        alxtest::WindowFixture::SetUp();
        // The sort order is reached through a static call, not through a window, so it can outlive
        // one. SlidersSwitchesAndTable sorts by comment, and without this reset a later test could
        // start with that order.
        PlasmidMapTable::resetSortOrder();
    }
    static QByteArray fastaRows(int rows, int length) {
        QByteArray out;
        for (int r = 0; r < rows; ++r) {
            out += ">row" + QByteArray::number(r) + "\n";
            // Since 7 % 4 is 3, each step moves back one letter, and the row number shifts the
            // start. Row 0 reads ATGC repeated and row 1 reads CATG repeated, so neighbouring rows
            // differ in every column.
            for (int i = 0; i < length; ++i)
                out += "ACGT"[(i * 7 + r) % 4];
            out += "\n";
        }
        return out;
    }
    static QImage render(PlasmidMapWindow* map) {
        const PlasmidMapPicture& pic = map->mapWidget()->picture();
        // The frame may have fractional sides, so both are rounded up; rounding down would cut off
        // the last partial row or column of pixels.
        QImage image(QSize(int(std::ceil(pic.frame.width())), int(std::ceil(pic.frame.height()))),
                     QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintPlasmidMap(p, pic);
        // Painting is ended before the return, so the painter no longer holds the image when it is
        // handed out.
        p.end();
        return image;
    }
    // Pictures are written only when ALX_SHOTS names a directory. The result of the save is
    // dropped, so an unwritable directory fails no test.
    static void shot(const QImage& image, const char* name) {
        if (qEnvironmentVariableIsSet("ALX_SHOTS"))
            image.save(qEnvironmentVariable("ALX_SHOTS") + QLatin1Char('/') + QLatin1String(name));
    }
};

} // namespace

// Ten features cover the shapes 0 to 5 and 86, on both rows, with and without arrows. The table
// must list all ten, whatever becomes of their labels in the drawing.
TEST_F(PlasmidMapWindowTest, EveryShapeAndLabelKind) {
    MyDocumentWindow* w = open(fastaRows(2, 1000));
    ASSERT_TRUE(w);
    w->setProperty(3, true);
    addBox(w, 0, 21, 160, 5, QStringLiteral("ampR promoter"), true, false); // along the band
    addBox(w, 0, 201, 330, 0, QStringLiteral("ori"), false, true);          // reverse band
    addBox(w, 0, 381, 470, 5, QStringLiteral("both"), true, true);
    addBox(w, 0, 501, 600, 1, QStringLiteral("lacZ alpha"));
    // Same row, range and shape as the feature before it, so the two labels compete for one place.
    addBox(w, 0, 501, 600, 1, QStringLiteral("collides"));
    addBox(w, 0, 641, 740, 2, QStringLiteral("rop"));
    addBox(w, 1, 781, 850, 3, QStringLiteral("line above"));
    addBox(w, 1, 861, 930, 86, QStringLiteral("line below"));
    addBox(w, 1, 951, 960, 4, QStringLiteral("EcoRI"));
    addBox(w, 1, 101, 140, 0, QStringLiteral("\u30d7\u30e9\u30b9\u30df\u30c9"));
    const FactorDic& d = w->document()->factorDic();
    w->setFactorDicToClasses();
    w->validateMenuItems();
    // Counted after the features are added, so that only steps caused by opening and drawing the
    // map could change it.
    const qsizetype steps = w->document()->undoCount();
    QAction* scheme = w->action(QStringLiteral("schemeView:"));
    ASSERT_TRUE(scheme->isEnabled());
    scheme->trigger();
    PlasmidMapWindow* map = w->plasmidMapWindow();
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowModality(), Qt::WindowModal);
    EXPECT_EQ(map->plasmidMapTable()->model()->rowCount(), 10);
    EXPECT_EQ(w->document()->undoCount(), steps); // drawing changes nothing
    // The Japanese comment is drawn in a face that has its characters; the others keep the map's face.
    bool japanese = false;
    for (const MapPathDic& e : map->mapWidget()->picture().pathArray)
        for (const MapTextRun& run : e.Path.texts()) {
            // 0x30d7 is the first character of the comment added last, which picks out its run
            // among all the texts in the picture.
            if (!run.text.startsWith(QChar(0x30d7))) continue;
            japanese = true;
            // With no font stored in the document, value_or compares against the name of a default
            // Font instead.
            EXPECT_NE(run.font.name, d.gAttributeDic.NSFont.value_or(Font{}).name);
            EXPECT_TRUE(map->metrics()._checkFont(run.font, run.text));
        }
    // Without this flag the test would pass when the comment was not drawn at all, since the
    // checks in the loop would never run.
    EXPECT_TRUE(japanese);
    const QImage image = render(map);
    shot(image, "plasmidMap.png");
    // Thick bands hold their comments, along the band or across it.
    map->thicknessSlider()->setValue(450);
    // The thickness slider counts in tenths, so 450 asks for a thickness of 45. The picture is
    // fetched again after the change.
    const PlasmidMapPicture& thick = map->mapWidget()->picture();
    qint64 inBand = 0;
    // Only entries after index gCount are looked at. A label drawn as a single run adds 0 and one
    // split into several runs adds 1, which is how text set character by character is told apart.
    for (qint64 i = thick.gCount + 1; i < qint64(thick.pathArray.size()); ++i)
        inBand += thick.pathArray[size_t(i)].Path.texts().size() > 1;
    EXPECT_GE(inBand, 2); // "ampR promoter" and "both" character by character
    shot(render(map), "plasmidMapThick.png");
    shot(map->grab().toImage(), "plasmidMapWindow.png");
}

namespace {
// Runs ghostscript; empty output when it is missing or fails.
QByteArray gs(const QStringList& args, bool* ok) {
    const QString program = alxtest::findProgram(QStringLiteral("gs"));
    if (program.isEmpty()) {
        *ok = false;
        return {};
    }
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The bbox device reports on standard error, so both streams are returned, standard output
    // first. The text comes back for a failed run too, which lets a caller print it; success is
    // told by ok alone.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// The EPS's picture as ghostscript draws it, a pixel a point.
QImage printedEps(const QString& path) {
    bool ok = false;
    // The PNG is left beside the EPS under the same name with .png added, so a test that lists the
    // directory has to do so before calling this.
    const QString png = path + QStringLiteral(".png");
    // At 72 dots an inch a pixel is a point, and EPSCrop cuts the page to the bounding box, so the
    // result lines up with the offscreen render. The two alpha settings smooth edges and text;
    // hard edges would count as differences along every outline.
    gs({QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=png16m"),
        QStringLiteral("-r72"), QStringLiteral("-dEPSCrop"), QStringLiteral("-dGraphicsAlphaBits=4"),
        QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-sOutputFile=") + png, path},
       &ok);
    return ok ? QImage(png).convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Both values start at 1, the worst possible, so a result that was never filled in fails the
// limits.
struct Difference {
    double mean = 1; // of every channel, as a fraction of the range
    double far = 1;  // fraction of pixels off by half the range or more
};
// Compares only the area both images share, from the top left corner, so sizes need their own
// check. Alpha is ignored: a fully transparent pixel counts by its stored colour, black for an
// untouched render.
Difference difference(const QImage& a, const QImage& b, const char* shotName) {
    const int W = std::min(a.width(), b.width()), H = std::min(a.height(), b.height());
    double sum = 0;
    qint64 far = 0;
    QImage diff(W, H, QImage::Format_RGB32);
    diff.fill(Qt::white);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The largest channel difference decides whether a pixel is far off, while the sum of
            // all three feeds the mean. White against (255, 155, 235) differs by 0, 100 and 20:
            // 120 goes into the sum, and 100 is not above 127, so the pixel is not far.
            const int m =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            far += m > 127;
            // Differences up to 20 stay white in the saved picture, so smoothing noise does not
            // hide real ones. Larger ones turn redder as they grow; 100 gives (255, 155, 155).
            if (m > 20) diff.setPixel(x, y, qRgb(255, 255 - m, 255 - m));
        }
    if (qEnvironmentVariableIsSet("ALX_SHOTS"))
        diff.save(qEnvironmentVariable("ALX_SHOTS") + QLatin1Char('/') + QLatin1String(shotName));
    // Each side counts as at least 1, which keeps the division defined when the images share no
    // area.
    const double pixels = double(std::max(1, W)) * double(std::max(1, H));
    return {sum / (pixels * 3 * 255), double(far) / pixels};
}
} // namespace

// The EPS of the map, through ghostscript, is the picture on the screen: its bounding box is the frame,
// and its pixels match the offscreen render. It is written straight, and looks as cairo's writing of it.
TEST_F(PlasmidMapWindowTest, EpsMatchesTheScreen) {
    if (alxtest::findProgram(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "gs is not on PATH; scripts/deps installs ghostscript";
    MyDocumentWindow* w = open(fastaRows(3, 2000));
    ASSERT_TRUE(w);
    w->setProperty(3, true);
    FactorDic& d = w->document()->factorDic();
    // If this colour were lost in the EPS, the bare page would be white there. That is off by
    // 0.05, 0.08 and 0.2, a mean of 0.11 over those pixels, against a limit of 0.01 for the whole
    // picture.
    d.gBackGroundColor = Color::rgb(0.95f, 0.92f, 0.8f);
    const qint64 shapes[] = {0, 1, 2, 3, 4, 5, 86};
    // Row, length, shape and direction cycle with different periods, which mixes them. Feature 7
    // lands on row 1 at 232 to 312 with shape 0 and no arrow; forward arrows go to even numbers
    // and reverse ones to multiples of 3.
    for (int i = 0; i < 60; ++i)
        addBox(w, i % 3, 1 + i * 33, 1 + i * 33 + 20 + (i % 5) * 30, shapes[i % 7], QStringLiteral("feature %1").arg(i),
               i % 2 == 0, i % 3 == 0);
    addBox(w, 0, 1901, 1990, 1, QStringLiteral("\u30d7\u30e9\u30b9\u30df\u30c9"));
    w->setFactorDicToClasses();
    PlasmidMapWindow* map = w->plasmidMapWindow();
    map->showPlasmidMap();
    const PlasmidMapPicture& pic = map->mapWidget()->picture();
    const QImage screen = render(map);
    shot(screen, "plasmidMapScreen.png");

    const QString path = dir.filePath(QStringLiteral("map.eps"));
    QString error;
    ASSERT_TRUE(writePlasmidMapEps(pic, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The creator line tells which writer ran, since a file made through cairo names cairo there.
    EXPECT_TRUE(text.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Alignarix")) << "written straight";
    EXPECT_LT(text.size(), 400000); // texts as text, each glyph defined once

    bool ok = false;
    const QByteArray bbox = gs({QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                QStringLiteral("-sDEVICE=bbox"), path},
                               &ok);
    ASSERT_TRUE(ok) << bbox.constData();
    // The fine box: the whole one is rounded out, past the frame's fraction of a point.
    const QList<QByteArray> lines = bbox.split('\n');
    ASSERT_GE(lines.size(), 2) << bbox.constData();
    // The bbox device prints the whole-number box first and the fine one second, hence index 1.
    // That line splits into its keyword and four numbers, so the coordinates start at box[1].
    const QList<QByteArray> box = lines[1].trimmed().split(' ');
    ASSERT_EQ(box.size(), 5) << bbox.constData();
    EXPECT_NEAR(box[1].toDouble(), 0, 1);
    EXPECT_NEAR(box[2].toDouble(), 0, 1);
    EXPECT_NEAR(box[3].toDouble(), pic.frame.width(), 1);
    EXPECT_NEAR(box[4].toDouble(), pic.frame.height(), 1);

    const QImage printed = printedEps(path);
    ASSERT_FALSE(printed.isNull());
    shot(printed, "plasmidMapEps.png");
    // The render rounds the frame up while ghostscript settles the page size in its own way, so
    // one pixel of difference is allowed.
    EXPECT_LE(std::abs(printed.width() - screen.width()), 1);
    EXPECT_LE(std::abs(printed.height() - screen.height()), 1);
    const Difference fromScreen = difference(screen, printed, "plasmidMapDiff.png");
    // A mean of 0.01 is about 2.5 levels of 255 per channel, which leaves room for two renderers
    // smoothing edges differently. The second limit catches a misplaced or missing shape that the
    // mean would dilute.
    EXPECT_LT(fromScreen.mean, 0.01);
    EXPECT_LT(fromScreen.far, 0.001);

    // Through cairo, as pictures it cannot write go.
    EpsWriter cairo(pic.frame);
    {
        // The inner scope destroys the painter, and so finishes the drawing, before write() is
        // called on its device.
        QPainter p(&cairo);
        paintPlasmidMap(p, pic, true);
    }
    const QString cairoPath = dir.filePath(QStringLiteral("cairo.eps"));
    ASSERT_TRUE(cairo.write(cairoPath));
    const QImage cairoPrinted = printedEps(cairoPath);
    ASSERT_FALSE(cairoPrinted.isNull());
    EXPECT_EQ(cairoPrinted.size(), printed.size());
    const Difference fromCairo = difference(cairoPrinted, printed, "plasmidMapCairoDiff.png");
    // Both images come from ghostscript here, so the limits are half of those used against the
    // screen.
    EXPECT_LT(fromCairo.mean, 0.005);
    EXPECT_LT(fromCairo.far, 0.0005);
}

// A translucent colour is beyond the straight writer: the map goes through cairo, and still looks the same.
TEST_F(PlasmidMapWindowTest, TranslucentMapEpsGoesThroughCairo) {
    if (alxtest::findProgram(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "gs is not on PATH; scripts/deps installs ghostscript";
    MyDocumentWindow* w = open(fastaRows(2, 1000));
    ASSERT_TRUE(w);
    w->setProperty(3, true);
    for (int i = 0; i < 12; ++i)
        addBox(w, i % 2, 1 + i * 80, 60 + i * 80, i % 2 ? 5 : 1, QStringLiteral("f%1").arg(i));
    w->setFactorDicToClasses();
    PlasmidMapWindow* map = w->plasmidMapWindow();
    map->showPlasmidMap();
    // A copy, unlike the reference taken in the other tests, so the colour changed below stays out
    // of the widget's own picture.
    PlasmidMapPicture pic = map->mapWidget()->picture();
    // back() on an empty array is undefined, so the test stops here if nothing was drawn.
    ASSERT_FALSE(pic.pathArray.empty());
    pic.pathArray.back().Color = Color::rgb(0, 0, 1, 0.4f);
    const QString path = dir.filePath(QStringLiteral("t.eps"));
    QString error;
    ASSERT_TRUE(writePlasmidMapEps(pic, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("%%Creator: cairo"));
    // No temporary file may be left next to the result. This has to come before printedEps, whose
    // t.eps.png would match the pattern as well.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("t.eps*")}, QDir::Files),
              QStringList{QStringLiteral("t.eps")});
    QImage screen(QSize(int(std::ceil(pic.frame.width())), int(std::ceil(pic.frame.height()))), QImage::Format_ARGB32);
    // The comparison ignores alpha, so areas left transparent would count as black against the
    // white page.
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        paintPlasmidMap(p, pic);
    }
    const Difference d = difference(screen, printedEps(path), "plasmidMapTranslucentDiff.png");
    EXPECT_LT(d.mean, 0.01);
    EXPECT_LT(d.far, 0.001);
}

TEST_F(PlasmidMapWindowTest, SlidersSwitchesAndTable) {
    MyDocumentWindow* w = open(fastaRows(3, 1000));
    ASSERT_TRUE(w);
    w->setProperty(3, true);
    // The first feature is named "b" and the second "a", so sorting by comment has to swap them.
    const BoxDicPtr band = addBox(w, 0, 101, 200, 5, QStringLiteral("b"));
    addBox(w, 1, 301, 400, 1, QStringLiteral("a"));
    w->setFactorDicToClasses();
    PlasmidMapWindow* map = w->plasmidMapWindow();
    map->showPlasmidMap();
    MyDocument* doc = w->document();
    const qsizetype steps = doc->undoCount();

    // Moving a slider draws live and writes nothing; the release writes both values in one step.
    map->sizeSlider()->setSliderDown(true);
    map->sizeSlider()->setValue(150);
    EXPECT_DOUBLE_EQ(map->mapWidget()->picture().size, 150);
    EXPECT_EQ(doc->undoCount(), steps);
    map->sizeSlider()->setSliderDown(false);
    EXPECT_EQ(doc->undoCount(), steps + 1);
    EXPECT_EQ(doc->factorDic().PlasmidMapSize, 150.0);
    // The thickness was not moved, yet it is stored in the same step as the size.
    EXPECT_EQ(doc->factorDic().PlasmidMapThickness, 20.0);
    // The thickness is cut back to what three rings leave.
    map->thicknessSlider()->setValue(5000);
    // The limit is the size times the three rows, less 10, shared among the rows: (150 * 3 - 10) /
    // 3 is about 146.7. The slider was asked for 500.0 and has to settle there, within a tenth.
    EXPECT_NEAR(map->thicknessSlider()->value() / 10.0, (150 * 3 - 10) / 3.0, 0.1);
    map->sizeSlider()->setValue(40);
    // A smaller map pulls the thickness down with it: at size 40 the limit is (120 - 10) / 3,
    // about 36.7.
    EXPECT_LE(map->thicknessSlider()->value() / 10.0, (40 * 3 - 10) / 3.0);

    // A label size outside 1..200 keeps the last one.
    for (const char* bad : {"0", "201", "abc", "12.5", "-3"}) {
        map->charSize()->setText(QString::fromLatin1(bad));
        // setText does not emit editingFinished, so the signal is sent by hand, as leaving the
        // field would do.
        Q_EMIT map->charSize()->editingFinished();
        EXPECT_EQ(map->charSize()->text(), QStringLiteral("12")) << bad;
    }
    map->charSize()->setText(QStringLiteral("20"));
    Q_EMIT map->charSize()->editingFinished();
    EXPECT_EQ(map->settings().charSize, 20);

    // The header sorts; a flag cell toggles as an undo step; the comment cell edits.
    QTableView* table = map->plasmidMapTable();
    // Columns are looked up by identifier, so reordering them does not break the test.
    const int comment = int(PlasmidMapTable::columnIdentifiers().indexOf(QStringLiteral("Comment")));
    Q_EMIT table->horizontalHeader()->sectionClicked(comment);
    EXPECT_EQ(table->model()->index(0, comment).data().toString(), QStringLiteral("a"));
    const int forward = int(PlasmidMapTable::columnIdentifiers().indexOf(QStringLiteral("->")));
    const qsizetype before = doc->undoCount();
    // After the sort "a" is row 0, so row 1 is the feature held in band.
    Q_EMIT table->clicked(table->model()->index(1, forward));
    EXPECT_EQ(band->arrowForward, true);
    EXPECT_EQ(doc->undoCount(), before + 1);
    // "new" still sorts after "a", so the edited feature belongs in row 1 in either case.
    EXPECT_TRUE(table->model()->setData(table->model()->index(1, comment), QStringLiteral("new"), Qt::EditRole));
    EXPECT_EQ(band->Comment, QStringLiteral("new"));
    // A flag cell changes by a click, so it must not open a text editor.
    EXPECT_FALSE(table->model()->flags(table->model()->index(1, forward)) & Qt::ItemIsEditable);

    // The display switches, opened from the sheet, take shapes out of the table.
    w->document()->setBoxDisplay(5, false);
    // Only the feature of shape 1 is left while shape 5 is hidden; hiding deletes nothing, as the
    // count of 2 afterwards shows.
    EXPECT_EQ(table->model()->rowCount(), 1);
    w->document()->setBoxDisplay(5, true);
    EXPECT_EQ(table->model()->rowCount(), 2);
    map->endSchemeWindow();
    EXPECT_FALSE(map->isVisible());
}

// One action serves two sheets. The same window is used before and after property 3 is set, so the
// property alone decides which sheet opens.
TEST_F(PlasmidMapWindowTest, SchemeViewOpensTheMapOnlyForCircularDocuments) {
    MyDocumentWindow* w = open(fastaRows(1, 100));
    ASSERT_TRUE(w);
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("schemeView:"))->isEnabled());
    w->action(QStringLiteral("schemeView:"))->trigger();
    ASSERT_TRUE(w->schemeWindow());
    EXPECT_TRUE(w->schemeWindow()->isVisible());
    // The first sheet has to be closed here, or the last check could not tell whether the second
    // trigger opened it again.
    w->schemeWindow()->done(0);
    w->setProperty(3, true);
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("schemeView:"))->isEnabled());
    w->action(QStringLiteral("schemeView:"))->trigger();
    EXPECT_TRUE(w->plasmidMapWindow()->isVisible());
    EXPECT_FALSE(w->schemeWindow()->isVisible());
}
