/*
 * Runs a web alignment against a local service process in its "stall" mode and counts the pixels
 * of one blue in grabs of the sheet's window, which shows that the page was really painted. The
 * service's port comes from its first output line and goes into the defaults before the document
 * opens. Grabbing starts only when the delegate waits for the result.
 */
#include "ui/web/WebAlignmentSheet.h"

#include "ui/WindowFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

using namespace alxtest;

namespace {
class WebAlignmentPixel : public WindowFixture {};

// Pixels of the stand-in's banner colour (#2b7bb9) in the picture.
qint64 bannerPixels(const QImage& image) {
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by 5: red 0x2b is 43, so 38 to 48 count.
            if (qAbs(c.red() - 0x2b) < 6 && qAbs(c.green() - 0x7b) < 6 && qAbs(c.blue() - 0xb9) < 6) ++n;
        }
    return n;
}
} // namespace

// The web view draws the service's page: a grab of the sheet's window on a real X server shows its banner.
TEST_F(WebAlignmentPixel, SheetShowsTheServicePage) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    QProcess service;
    service.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ALX_STANDIN), QStringLiteral("stall")});
    ASSERT_TRUE(service.waitForStarted(5000) && service.waitForReadyRead(10000));
    const int port = service.readLine().trimmed().toInt();
    defaults->setObject(QStringLiteral("http://127.0.0.1:%1").arg(port), WebAlignmentSettings::address);
    MyDocumentWindow* w = openFasta(">a\nACGTACGT\n>b\nACGACGT\n");
    w->show();
    w->clustalW();
    WebAlignmentSheet* sheet = webAlignmentSheet(w);
    ASSERT_TRUE(sheet && sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->delegate().state() == MyWebViewDelegate::State::WaitingForResult; },
                                30000));
    QImage picture;
    // Grabs again until both hold at once: enough banner pixels, and a status containing "aiting",
    // which matches "Waiting" as well as "waiting".
    const bool drawn = QTest::qWaitFor(
        [&] {
            picture = sheet->screen()->grabWindow(sheet->winId()).toImage();
            return bannerPixels(picture) > 20000 && sheet->statusText()->text().contains(QLatin1String("aiting"));
        },
        15000);
    QTest::qWait(800); // the X server shows what was painted
    picture = sheet->screen()->grabWindow(sheet->winId()).toImage();
    // Saved before the check, so a failing run leaves its picture behind.
    picture.save(QDir::temp().filePath(QStringLiteral("alignarix-web-sheet.png")));
    EXPECT_TRUE(drawn && bannerPixels(picture) > 20000) << bannerPixels(picture) << " banner pixels";
    // The result never came, so the click ends the exchange while the service still runs.
    sheet->button()->click();
    service.kill();
    service.waitForFinished(5000);
}
