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

class EpsExport : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        alxtest::WindowFixture::SetUp();
        QByteArray fasta;
        for (int r = 0; r < 12; ++r) {
            fasta += ">read" + QByteArray::number(r) + "\n";
            for (int c = 0; c < 130; ++c)
                fasta += "ACGT-"[(c * 3 + r * (c % 7 == 0)) % 5];
            fasta += "\n";
        }
        window = open(fasta);
        ASSERT_TRUE(window);
        window->document()->factorDic().gBackGroundColor = Color::rgb(0.85f, 0.9f, 1.0f);
        window->myView()->view().setFactorDic(window->document()->sharedFactorDic());
        window->myView()->refresh();
    }
    void TearDown() override {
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
            for (int y = 1; y + 5 < std::min(a.height(), b.height()); y += 4)
                for (int x = 1; x + 5 < std::min(a.width(), b.width()); x += 4) {
                    double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
                    for (int j = 0; j < 4; ++j)
                        for (int i = 0; i < 4; ++i) {
                            const QRgb pa = a.pixel(x + i, y + j), pb = b.pixel(x + i + dx, y + j + dy);
                            sa[0] += qRed(pa), sa[1] += qGreen(pa), sa[2] += qBlue(pa);
                            sb[0] += qRed(pb), sb[1] += qGreen(pb), sb[2] += qBlue(pb);
                        }
                    for (int c = 0; c < 3; ++c)
                        d += std::abs(sa[c] - sb[c]) / 16;
                    n += 3;
                }
            best = std::min(best, d / (255.0 * double(n)));
        }
    return best;
}

} // namespace

TEST_F(EpsExport, AlignmentPictureHasItsBoundsAndLooksLikeTheScreen) {
    if (gs().isEmpty()) GTEST_SKIP() << "ghostscript is not installed";
    const MyView& view = window->myView()->view();
    const QString eps = dir.filePath(QStringLiteral("a.eps"));
    QString error;
    ASSERT_TRUE(writeAlignmentEps(view, eps, &error)) << error.toStdString();
    bool ok = false;
    // gs prints the bounding box on standard error; runProgram joins nothing, so ask through a shell.
    const QByteArray box = alxtest::runProgram(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox '%1' 2>&1").arg(eps)}, {}, &ok);
    ASSERT_TRUE(ok);
    const QList<QByteArray> fields = box.split('\n').first().split(' ');
    ASSERT_GE(fields.size(), 5) << box.constData();
    // The frame, to the pixel that antialiased edges may touch.
    EXPECT_NEAR(fields[3].toInt(), view.frameSize().width(), 1);
    EXPECT_NEAR(fields[4].toInt(), view.frameSize().height(), 1);

    const QString png = dir.filePath(QStringLiteral("a.png"));
    alxtest::runProgram(gs(),
                        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                         QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"), QStringLiteral("-dEPSCrop"),
                         QStringLiteral("-sOutputFile=") + png, eps},
                        {}, &ok);
    ASSERT_TRUE(ok);
    const QImage printed = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(printed.isNull());
    QImage screen(printed.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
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
    }
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR")) {
        printed.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/eps.png");
        screen.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/eps-screen.png");
    }
    // Text is smoothed a little differently by ghostscript; another picture differs by far more.
    EXPECT_LT(difference(screen, printed), 0.015);
}

TEST_F(EpsExport, SchemeSheetExportsItsPicture) {
    const QString eps = dir.filePath(QStringLiteral("s"));
    setExportPanelHook([&](QWidget*, const QString& suggested, bool) -> std::optional<ExportChoice> {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("f1-scheme.eps")));
        return ExportChoice{eps, false};
    });
    window->action(QStringLiteral("schemeView:"))->trigger();
    SchemeWindow* sheet = window->schemeWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    sheet->findChild<QPushButton*>(QStringLiteral("exportSchemeView"))->click();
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
    for (const auto& [command, button] : cases) {
        const QString eps = dir.filePath(button);
        setExportPanelHook([&](QWidget*, const QString&, bool) -> std::optional<ExportChoice> {
            return ExportChoice{eps, false};
        });
        if (QLatin1String(command) == QLatin1String("schemeView:")) window->setProperty(3, true);
        window->validateMenuItems();
        window->action(QString::fromLatin1(command))->trigger();
        QPushButton* b = nullptr;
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
    QSignalSpy ended(sheet, &TreeWindow::treeEnded);
    ASSERT_TRUE(ended.wait(20000));
    sheet->findChild<QPushButton*>(QStringLiteral("exportTreeView"))->click();
    QFile f(eps + QStringLiteral(".eps"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%!PS-Adobe-3.0 EPSF"));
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
    EXPECT_GT(fields[3].toInt() - fields[1].toInt(), frame.width() / 2);
    EXPECT_GT(fields[4].toInt() - fields[2].toInt(), frame.height() / 2);
}
