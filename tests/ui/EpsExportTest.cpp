// EPS pictures of the alignment and its companion sheets, read back by ghostscript.
#include "ui/EpsExport.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/AlignmentPainter.h"
#include "ui/ExportSheet.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/SchemeWindow.h"
#include "ui/TreeViewWidget.h"
#include "ui/TreeWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test starts with an alignment of 12 rows and 130 columns in an open window. The tests write
// EPS files either directly or through a sheet's export button, with the save panel replaced by a
// hook. Where ghostscript is used, its picture or bounding box is compared with what the view
// draws itself.
class EpsExport : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        // The base class comes first, since it sets up what open() needs.
        alxtest::WindowFixture::SetUp();
        QByteArray fasta;
        for (int r = 0; r < 12; ++r) {
            fasta += ">read" + QByteArray::number(r) + "\n";
            // The rows are equal except in every seventh column, where the row number shifts the
            // letter. In column 7 row 0 gets 21 % 5 = 1, a C, and row 1 gets 22 % 5 = 2, a G.
            // Index 4 gives a gap, as in column 3 with 9 % 5.
            for (int c = 0; c < 130; ++c)
                fasta += "ACGT-"[(c * 3 + r * (c % 7 == 0)) % 5];
            fasta += "\n";
        }
        window = open(fasta);
        ASSERT_TRUE(window);
        // The colour is changed directly in the data, so the view has to be given the data again
        // and refreshed before it is used.
        window->document()->factorDic().gBackGroundColor = Color::rgb(0.85f, 0.9f, 1.0f);
        window->myView()->view().setFactorDic(window->document()->sharedFactorDic());
        window->myView()->refresh();
    }
    void TearDown() override {
        // The hooks hold references to locals of the test that has just ended, so they are removed
        // before the base class tears anything down.
        setExportPanelHook({});
        alxtest::WindowFixture::TearDown();
    }
    static QString gs() { return alxtest::findProgram(QStringLiteral("gs")); }

    MyDocumentWindow* window = nullptr;
};

// Mean difference of two pictures in 4 x 4 averages, the second placed within a pixel.
double difference(const QImage& a, const QImage& b) {
    double best = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double d = 0;
            qint64 n = 0;
            // Starting at 1 and stopping 5 short keeps the shifted block inside the second
            // picture. At a height of 20 the blocks start at 1, 5, 9 and 13, and the last row read
            // is 13 + 3 + 1 = 17. Below 7 pixels there is no block, 0 / 0 compares as not smaller,
            // and the result stays 1.
            for (int y = 1; y + 5 < std::min(a.height(), b.height()); y += 4)
                for (int x = 1; x + 5 < std::min(a.width(), b.width()); x += 4) {
                    double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
                    for (int j = 0; j < 4; ++j)
                        for (int i = 0; i < 4; ++i) {
                            const QRgb pa = a.pixel(x + i, y + j), pb = b.pixel(x + i + dx, y + j + dy);
                            // Sums of 16 pixels are compared instead of single pixels, so edges
                            // smoothed in different ways largely even out.
                            sa[0] += qRed(pa), sa[1] += qGreen(pa), sa[2] += qBlue(pa);
                            sb[0] += qRed(pb), sb[1] += qGreen(pb), sb[2] += qBlue(pb);
                        }
                    for (int c = 0; c < 3; ++c)
                        d += std::abs(sa[c] - sb[c]) / 16;
                    n += 3;
                }
            // Here n counts channels, three for each block, and 255 is the largest difference of
            // one channel.
            best = std::min(best, d / (255.0 * double(n)));
        }
    return best;
}

// The EPS rendered by ghostscript at a pixel a point, and the screen's drawing of the same view.
QImage renderedEps(const QString& eps, const QString& png) {
    bool ok = false;
    alxtest::runProgram(QStringLiteral("gs"),
                        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                         QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"), QStringLiteral("-dEPSCrop"),
                         QStringLiteral("-sOutputFile=") + png, eps},
                        {}, &ok);
    return ok ? QImage(png).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Draws the whole frame, not just the part scrolled into view. The base goes into the list before
// the overlays so that selections and boxes lie on top, and the flip by the frame's height turns
// the upward coordinates into image rows.
QImage screenOf(const MyView& view, QSize size) {
    QImage screen(size, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    const QSizeF frame = view.frameSize();
    DrawList list;
    AlignmentRenderer renderer(view);
    const QRectF all(0, 0, frame.width(), frame.height());
    renderer.renderBase(all, list);
    renderer.renderOverlays(all, list);
    QtTextMetrics metrics;
    AlignmentPainter ap(metrics, view.gFont);
    ap.setFlip(frame.height(), 0, 0);
    ap.paint(painter, list);
    return screen;
}

// Keeps both pictures for looking at, but only when ALX_SHOT_DIR is set.
void saveShots(const QImage& printed, const QImage& screen, const QString& name) {
    if (!qEnvironmentVariableIsSet("ALX_SHOT_DIR")) return;
    printed.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/" + name + ".png");
    screen.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/" + name + "-screen.png");
}

// The first 400 bytes are enough to find the creator line. A file that can't be opened gives an
// empty array, so the checks on it fail.
QByteArray head(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(400) : QByteArray();
}

} // namespace

TEST_F(EpsExport, AlignmentPictureHasItsBoundsAndLooksLikeTheScreen) {
    if (gs().isEmpty()) GTEST_SKIP() << "ghostscript is not installed";
    const MyView& view = window->myView()->view();
    const QString eps = dir.filePath(QStringLiteral("a.eps"));
    QString error;
    ASSERT_TRUE(writeAlignmentEps(view, eps, &error)) << error.toStdString();
    // The creator tells which way the picture went: Alignarix when the view's drawing is written
    // directly, cairo when a translucent colour is in it.
    EXPECT_TRUE(head(eps).contains("%%Creator: Alignarix")) << "written as it is drawn";
    bool ok = false;
    // gs prints the bounding box on standard error; runProgram joins nothing, so ask through a shell.
    const QByteArray box = alxtest::runProgram(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox '%1' 2>&1").arg(eps)}, {}, &ok);
    ASSERT_TRUE(ok);
    // The first line is the label followed by left, bottom, right and top, so there are five
    // fields. Fields 3 and 4 are the right and top edges, which match the frame's width and height
    // as the picture starts at 0,0.
    const QList<QByteArray> fields = box.split('\n').first().split(' ');
    ASSERT_GE(fields.size(), 5) << box.constData();
    // The frame, to the pixel that antialiased edges may touch.
    EXPECT_NEAR(fields[3].toInt(), view.frameSize().width(), 1);
    EXPECT_NEAR(fields[4].toInt(), view.frameSize().height(), 1);

    const QImage printed = renderedEps(eps, dir.filePath(QStringLiteral("a.png")));
    ASSERT_FALSE(printed.isNull());
    // Drawn at the size ghostscript produced, so the two pictures can be compared pixel by pixel.
    const QImage screen = screenOf(view, printed.size());
    saveShots(printed, screen, QStringLiteral("eps"));
    // Text is smoothed a little differently by ghostscript; another picture differs by far more.
    EXPECT_LT(difference(screen, printed), 0.015);

    // Cancelled from its progress: the file at the path stays as it was, and no reason is given.
    const QByteArray before = head(eps);
    std::vector<std::pair<qsizetype, qsizetype>> heard;
    // Given a value first, so that the check below shows the call really empties it.
    error = QStringLiteral("unset");
    // Returning false cancels. It is heard once, with 0 of 1 done, before the file at the path is
    // replaced. The listing of a.eps* also shows that no partly written file is left beside it.
    EXPECT_FALSE(writeAlignmentEps(view, eps, &error, [&heard](qsizetype done, qsizetype total) {
        heard.emplace_back(done, total);
        return false;
    }));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(heard, (std::vector<std::pair<qsizetype, qsizetype>>{{0, 1}}));
    EXPECT_EQ(head(eps), before);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("a.eps*")}, QDir::Files),
              QStringList{QStringLiteral("a.eps")});
}

// A font that is not one of PostScript's own goes as glyphs of its outlines, names in other scripts from the
// fonts the screen takes them from; a translucent colour sends the picture through cairo. Each looks like
// the screen.
TEST_F(EpsExport, OtherFontsScriptsAndTranslucentColoursLookLikeTheScreen) {
    if (gs().isEmpty()) GTEST_SKIP() << "ghostscript is not installed";
    FactorDic& d = window->document()->factorDic();
    // The name is in Japanese script, for which a Latin font has no glyphs, so its outlines must
    // come from another font.
    d.gSequenceArray[1]->setgSequenceName(QStringLiteral("クローン1"));
    auto selection = std::make_shared<SelectionDic>();
    selection->Sequence = d.gSequenceArray[2];
    selection->charNo = 5;
    selection->charNo2 = 30;
    d.gSelectedDicArray = {selection};
    // Boxes: outlines, arrows and comments over the residues.
    addBox(window, 4, 10, 40, 0, QStringLiteral("primer site"), true, false);
    addBox(window, 7, 50, 70, 1, QStringLiteral("exon"), false, true);
    // One row of the table: the font, the selection colour, the creator expected in the file and
    // the largest difference allowed. The selection set above is what brings the colour into the
    // picture.
    struct Case {
        const char* name;
        Font font;
        Color selected;
        const char* creator;
        double limit;
    };
    Font dejavu;
    dejavu.name = QStringLiteral("DejaVuSansMono");
    // Outlines filled at 72 dpi without smoothing come out a little bolder than the screen's glyphs: the
    // pixels a shape touches are painted.
    const Case cases[] = {
        {"eps-dejavu", dejavu, Color::rgb(1, 0.8f, 0.2f), "Alignarix", 0.08},
        {"eps-translucent", Font{}, Color::rgb(1, 0, 1, 0.4f), "cairo", 0.015},
    };
    // Both cases use the same document. The second sets the default font again, so it tests the
    // translucent colour alone, and its limit can be as tight as in the plain picture.
    for (const Case& c : cases) {
        d.gAttributeDic.NSFont = c.font;
        d.gSelectedColor = c.selected;
        // Font and colour were changed in the data only. The view must take them up before the EPS
        // is written, or both pictures would still show the previous case.
        window->myView()->view().setFactorDic(window->document()->sharedFactorDic());
        window->myView()->refresh();
        const MyView& view = window->myView()->view();
        const QString eps = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".eps"));
        QString error;
        ASSERT_TRUE(writeAlignmentEps(view, eps, &error)) << error.toStdString();
        EXPECT_TRUE(head(eps).contains(QByteArray("%%Creator: ").append(c.creator))) << c.name;
        const QImage printed = renderedEps(eps, eps + QStringLiteral(".png"));
        ASSERT_FALSE(printed.isNull()) << c.name;
        const QImage screen = screenOf(view, printed.size());
        saveShots(printed, screen, QString::fromLatin1(c.name));
        EXPECT_LT(difference(screen, printed), c.limit) << c.name;
    }
}

TEST_F(EpsExport, SchemeSheetExportsItsPicture) {
    const QString eps = dir.filePath(QStringLiteral("s"));
    // Stands in for the save panel and answers with a path without an extension. The exporter must
    // add .eps itself, which is the name opened below.
    setExportPanelHook([&](QWidget*, const QString& suggested, bool) -> std::optional<ExportChoice> {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("f1-scheme.eps")));
        return ExportChoice{eps, false};
    });
    window->action(QStringLiteral("schemeView:"))->trigger();
    SchemeWindow* sheet = window->schemeWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    sheet->findChild<QPushButton*>(QStringLiteral("exportSchemeView"))->click();
    // The export runs inside the click, so the sheet is already closed and the file complete at
    // this point.
    EXPECT_FALSE(sheet->isVisible());
    QFile f(eps + QStringLiteral(".eps"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%!PS-Adobe-3.0 EPSF"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}

// The plots and the plasmid map write their pictures from their sheets' Export buttons.
TEST_F(EpsExport, PlotsAndMapSheetsExportTheirPictures) {
    const std::pair<const char*, QString> cases[] = {{"plots:", QStringLiteral("exportPlotsView")},
                                                     {"schemeView:", QStringLiteral("exportPlasmidMap")}};
    // The hook refers to eps of the current round, so it is set anew in each round before the
    // button is pressed.
    for (const auto& [command, button] : cases) {
        const QString eps = dir.filePath(button);
        setExportPanelHook([&](QWidget*, const QString&, bool) -> std::optional<ExportChoice> {
            return ExportChoice{eps, false};
        });
        // The same command opens the linear scheme in the test above; with property 3 on, it opens
        // the sheet that has the plasmid map's button.
        if (QLatin1String(command) == QLatin1String("schemeView:")) window->setProperty(3, true);
        // A disabled action ignores trigger(), so the states have to be worked out first.
        window->validateMenuItems();
        window->action(QString::fromLatin1(command))->trigger();
        QPushButton* b = nullptr;
        // The two sheets are different windows, so the button is looked for by name in each
        // visible top-level window. Hidden ones are passed over, as they could hold a button of
        // the same name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (auto* found = top->findChild<QPushButton*>(button)) b = found;
        ASSERT_TRUE(b) << command;
        b->click();
        QFile f(eps + QStringLiteral(".eps"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << command;
        EXPECT_TRUE(f.readAll().startsWith("%!PS-Adobe-3.0 EPSF")) << command;
    }
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}

// The tree sheet writes the picture of its last layout.
TEST_F(EpsExport, TreeSheetExportsItsPicture) {
    const QString eps = dir.filePath(QStringLiteral("tree"));
    setExportPanelHook([&](QWidget*, const QString& suggested, bool) -> std::optional<ExportChoice> {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("-tree.eps")));
        return ExportChoice{eps, false};
    });
    window->resize(900, 700);
    window->show();
    window->showTreeWindow();
    TreeWindow* sheet = window->treeWindow();
    ASSERT_TRUE(sheet);
    // The spy hears only signals sent after it is made, so it is created before events run again.
    // The wait ends with the signal, or fails after 20 seconds; exporting earlier would find no
    // finished layout.
    QSignalSpy ended(sheet, &TreeWindow::treeEnded);
    ASSERT_TRUE(ended.wait(20000));
    sheet->findChild<QPushButton*>(QStringLiteral("exportTreeView"))->click();
    QFile f(eps + QStringLiteral(".eps"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%!PS-Adobe-3.0 EPSF"));
    // Without ghostscript the test ends here as passed, not skipped, because the export and its
    // header have already been checked.
    if (gs().isEmpty()) return;
    bool ok = false;
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        alxtest::runProgram(
            gs(),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
             QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"), QStringLiteral("-dEPSCrop"),
             QStringLiteral("-sOutputFile=") + qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/tree.png"),
             eps + QStringLiteral(".eps")},
            {}, &ok);
    // Something is drawn over most of the frame: branches and labels, not an empty page.
    const QByteArray box = alxtest::runProgram(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox '%1' 2>&1").arg(eps + QStringLiteral(".eps"))},
        {}, &ok);
    const QList<QByteArray> fields = box.split('\n').first().split(' ');
    ASSERT_GE(fields.size(), 5) << box.constData();
    const QSizeF frame = sheet->treeView()->view().frame().size();
    // Right minus left, and below it top minus bottom, give the extent of what is really drawn.
    // Each must be more than half the frame, so a few stray marks in a corner do not pass.
    EXPECT_GT(fields[3].toInt() - fields[1].toInt(), frame.width() / 2);
    EXPECT_GT(fields[4].toInt() - fields[2].toInt(), frame.height() / 2);
}
