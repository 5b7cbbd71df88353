// Print layout sheet and printing to PDF: pages as paginated, each page as on screen.
#include "ui/PrintWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/AlignmentPainter.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/OutputJobWait.h"
#include "ui/PrintSheetFixture.h"
#include "ui/WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using alxtest::pdfPages;
using PrintSheet = alxtest::PrintSheetFixture;

TEST_F(PrintSheet, PreviewScaleFieldAndPrintedPages) {
    window->action(QStringLiteral("printView:"))->trigger();
    PrintWindow* sheet = window->printWindow();
    ASSERT_TRUE(sheet->isVisible());
    sheet->methodGroup()->button(2)->click();
    sheet->scaleField()->setText(QStringLiteral("150"));
    sheet->upDatePrintView();
    EXPECT_DOUBLE_EQ(sheet->printViewState().gScale(), 1.5);
    // Not a whole percentage from 1 to 1000: the previous scale, the field put back.
    sheet->scaleField()->setText(QStringLiteral("0"));
    sheet->upDatePrintView();
    EXPECT_EQ(sheet->scaleField()->text(), QStringLiteral("150"));
    const size_t pages = sheet->printViewState().gRectArray().size();
    EXPECT_GT(pages, 2u);
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        sheet->grab().save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/preview.png"));

    if (alxtest::findProgram(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) missing";
    // Print without the sheet: the current layout, paginated again at the kept scale.
    window->action(QStringLiteral("printDocument:"))->trigger();
    ASSERT_TRUE(alxtest::waitForOutput(window->printWindow()->printJob()));
    EXPECT_EQ(pdfPages(pdf), int(window->printWindow()->printViewState().gRectArray().size()));
}

TEST_F(PrintSheet, APrintedPageLooksLikeTheScreen) {
    const QString pdftoppm = alxtest::findProgram(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    PrintWindow* sheet = window->printWindow();
    sheet->printView();
    sheet->methodGroup()->button(2)->click();
    sheet->scaleField()->setText(QStringLiteral("100"));
    sheet->upDatePrintView();
    window->action(QStringLiteral("printDocument:"))->trigger();
    ASSERT_TRUE(alxtest::waitForOutput(window->printWindow()->printJob()));
    bool ok = false;
    alxtest::runProgram(pdftoppm,
                        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf,
                         dir.filePath(QStringLiteral("page"))},
                        {}, &ok);
    ASSERT_TRUE(ok);
    // pdftoppm pads the page number to the digits of the page count.
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("page-*.png")});
    ASSERT_EQ(shots.size(), 1);
    QImage printed(dir.filePath(shots.first()));
    ASSERT_FALSE(printed.isNull());
    printed = printed.convertToFormat(QImage::Format_RGB32);

    // The same page rendered on screen: the view's area of page 1 at the page's place.
    const PrintView& pv = sheet->printViewState();
    const PageRectDic page = pv.gRectArray()[0];
    const QPageLayout layout = sheet->pageLayout();
    const QRectF area = layout.paintRect(QPageLayout::Point);
    QImage screen(printed.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        const MyView& view = window->myView()->view();
        QPainter painter(&screen);
        painter.translate(area.x(), area.y() + std::floor(std::max(0.0, (area.height() - page.height) / 2)));
        painter.setClipRect(QRectF(0, 0, page.width, page.height));
        const QRectF viewArea(page.x + view.gHMargin, page.y + view.gVMargin, page.width, page.height);
        DrawList list;
        AlignmentRenderer renderer(view);
        renderer.renderBase(viewArea, list);
        renderer.renderOverlays(viewArea, list);
        QtTextMetrics metrics;
        AlignmentPainter ap(metrics, view.gFont);
        ap.setFlip(viewArea.y() + viewArea.height(), viewArea.x(), 0);
        ap.paint(painter, list);
    }
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR")) {
        printed.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/printed.png");
        screen.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/screen.png");
    }
    // Compared in 4 x 4 averages, the printed page placed within a pixel (the rasteriser puts the paper's
    // fractional height at the top), so that edge smoothing alone makes no difference.
    auto averages = [](const QImage& image, int dx, int dy) {
        const int w = image.width() / 4 - 1, h = image.height() / 4 - 1;
        std::vector<double> out;
        for (int by = 0; by < h; ++by)
            for (int bx = 0; bx < w; ++bx)
                for (int channel = 0; channel < 3; ++channel) {
                    double sum = 0;
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                            const QRgb p = image.pixel(bx * 4 + x + 1 + dx, by * 4 + y + 1 + dy);
                            sum += channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
                        }
                    out.push_back(sum / 16);
                }
        return out;
    };
    const std::vector<double> reference = averages(screen, 0, 0);
    double difference = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::vector<double> shot = averages(printed, dx, dy);
            double d = 0;
            for (size_t i = 0; i < reference.size(); ++i)
                d += std::abs(reference[i] - shot[i]);
            difference = std::min(difference, d / (255.0 * double(reference.size())));
        }
    // Text is smoothed a little differently by the PDF rasteriser; a page of other rows differs by far more.
    EXPECT_LT(difference, 0.015);
}
