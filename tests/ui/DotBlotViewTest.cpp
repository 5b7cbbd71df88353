// The dot-plot sheet on a document window: a run, its picture, bad numbers, cancelling and the records.
#include "ui/DotBlotView.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/PagePrinter.h"
#include "ui/PrintedPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

// Each test calls open() to get a document window with its dot-plot sheet, sets the fields by
// hand, presses the sheet's buttons and then waits for the run. Since a run goes on after the
// click returns, results are read only after waitForRun().
class DotSheet : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            return 0;
        });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        // The controller is destroyed while the alert hook is still set. The hook holds this and
        // so must be gone before the fixture is.
        controller.reset();
        setAlertHook({});
    }
    // Writes the sequences to a new file for each call, f1.fas, f2.fas and so on, and opens it.
    // The result is null if the document can't be opened; the window itself stays in the member
    // for later checks.
    DotBlotView* open(const QByteArray& fasta) {
        const QString p = dir.filePath(QStringLiteral("f%1.fas").arg(++files));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        // The file has to be closed before the controller reads it, or the bytes may still be in
        // the buffer.
        f.close();
        window = controller->openDocument(p);
        if (!window) return nullptr;
        window->show();
        window->action(QStringLiteral("dotBlot:"))->trigger();
        DotBlotView* v = window->dotBlotView();
        v->resize(520, 640);
        // The resize must be handled before a test uses the canvas, because pixel positions depend
        // on its size.
        QCoreApplication::processEvents();
        return v;
    }
    // A move with the button held (QTest::mouseMove sends none on Qt 5).
    static void drag(QWidget* w, QPoint to) {
        // A move is caused by no button, hence NoButton, while the left one is reported as held
        // down. That is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    // The generator is passed by reference and moves on, so two calls give different rows. The
    // sequence of mt19937 is fixed by the C++ standard, so a seed gives the same plot on each run.
    static QByteArray randomRow(std::mt19937& rng, int n) {
        QByteArray s(n, 'A');
        for (char& c : s)
            c = "ACGT"[rng() % 4];
        return s;
    }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<DocumentController> controller;
    QTemporaryDir dir;
    int files = 0;
    MyDocumentWindow* window = nullptr;
    QStringList alerts;
};

TEST_F(DotSheet, ARowAgainstItselfRunsTopLeftToBottomRight) {
    std::mt19937 rng(4);
    const QByteArray row = randomRow(rng, 3000);
    DotBlotView* v = open(">x\n" + row + "\n>y\n" + randomRow(rng, 2000) + "\n");
    ASSERT_TRUE(v);
    // The spaces around the 9 are there on purpose: the field must accept them. The first field is
    // the number of matches wanted and the second the window length, here 9 of 10.
    v->firstText()->setText(QStringLiteral(" 9 "));
    v->secondText()->setText(QStringLiteral("10"));
    v->compCheck()->setChecked(true);
    v->blotButton()->click();
    v->waitForRun();
    EXPECT_TRUE(v->blotButton()->isEnabled());
    // The run has switched printing of the header and footer on in the defaults. Closing the sheet
    // is expected to switch it off again.
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("NSPrintHeaderAndFooter")));
    // The main diagonal is one run of every window.
    const DotList& fwd = v->dots().gDotArray;
    // A window of 10 fits into 3000 bases at 3000 - 10 + 1 = 2991 places. Along the diagonal each
    // one matches itself, so they form a single run from 0,0.
    EXPECT_TRUE(std::find(fwd.runs.begin(), fwd.runs.end(), DotRun{0, 0, 2991}) != fwd.runs.end());
    EXPECT_EQ(fwd.dots, DotBlot::_theLargeLoop(row, row, 10, 9, false).dots);
    // Before any choice is made, both axes show the first row. The title counts from 1, while the
    // runs count from 0.
    EXPECT_EQ(v->windowTitle().toStdString(), "X:x(1 ~ 3000), Y:x(1 ~ 3000), 9 of 10 match");

    const QImage img = v->canvas()->framedImage();
    img.save(QDir::temp().filePath(QStringLiteral("alignarix-dot-plot.png")));
    // Looks at a block of 3 by 3 pixels, so the point must lie at least one pixel inside the
    // picture. The points used below, such as 2,2 and w - 3, do.
    auto coloured = [&img](int x, int y) { // a red dot at or beside the pixel
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb c = img.pixel(x + dx, y + dy);
                if (qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100) return true;
            }
        return false;
    };
    const int w = img.width(), h = img.height();
    EXPECT_TRUE(coloured(2, 2));
    EXPECT_TRUE(coloured(w / 2, h / 2));
    EXPECT_TRUE(coloured(w - 3, h - 3));
    EXPECT_FALSE(coloured(w - 3, 3)); // nothing at the top right

    // Zoom by a drag; a double click returns to the whole strings.
    QTest::mousePress(v->canvas(), Qt::LeftButton, {}, QPoint(10, 10));
    drag(v->canvas(), QPoint(60, 40));
    QTest::mouseRelease(v->canvas(), Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_LT(v->zoom().rangeX().length, 3000);
    EXPECT_GE(v->zoom().rangeX().location, 1);
    // A small drag: cells with their letters and the letter margins.
    QTest::mousePress(v->canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    drag(v->canvas(), QPoint(104, 104));
    QTest::mouseRelease(v->canvas(), Qt::LeftButton, {}, QPoint(104, 104));
    EXPECT_TRUE(v->gbWriteChars());
    // On the main diagonal: its cells and letters.
    const QSize size = v->canvas()->size();
    // Sets the same range on both axes, so the main diagonal crosses the view. A start of 101 and
    // a length of 24 end at 101 + 24 - 1 = 124, the text expected below.
    v->zoom().setCurrent(size.width(), size.height(), {101, 24}, {101, 24}, 3000, 3000);
    v->canvas()->reDrawRect();
    EXPECT_EQ(v->firstSeqText()->text(), QStringLiteral("101 ~ 124"));
    v->canvas()->framedImage().save(QDir::temp().filePath(QStringLiteral("alignarix-dot-cells.png")));
    QTest::mouseDClick(v->canvas(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(v->zoom().rangeX(), (DotRange{1, 3000}));

    // The range pair as boxes: two records, X first, one undo step.
    MyDocument* doc = window->document();
    const size_t before = doc->factorDic().gBoxArray.size();
    QPushButton* box = nullptr;
    // The sheet gives no accessor for this button, so it is found by its label; a changed label
    // fails the assertion below.
    for (QPushButton* b : v->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Box")) box = b;
    ASSERT_TRUE(box);
    box->click();
    // Both records are added at the end, so the index before is the X record. A missing comment is
    // read as an empty string and fails the comparison instead of throwing.
    ASSERT_EQ(doc->factorDic().gBoxArray.size(), before + 2);
    EXPECT_EQ(doc->factorDic().gBoxArray[before]->Comment.value_or(QString()).toStdString(),
              "Made from dot blot.\nThe partner is 1 ~ 3000 of x.");
    window->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(doc->factorDic().gBoxArray.size(), before);
}

// printDotBlotView: the plot as the sheet shows it, shrunk to the page width, with the header and footer
// that the run switched on.
TEST_F(DotSheet, PrintsThePlotAsShown) {
    if (alxtest::findProgram(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    std::mt19937 rng(7);
    QByteArray row(300, 'A'); // two letters: dots all over the plot
    for (char& c : row)
        c = "AT"[rng() % 2];
    DotBlotView* v = open(">x\n" + row + "\n>y\n" + row + "\n");
    ASSERT_TRUE(v);
    v->resize(700, 800); // wider than the printable width
    QCoreApplication::processEvents();
    v->compCheck()->setChecked(true);
    v->blotButton()->click();
    v->waitForRun();
    const QImage shown = v->canvas()->framedImage();
    // Makes sure the picture grew wide enough to need shrinking; otherwise the scaling would go
    // untested.
    ASSERT_GT(shown.width(), 540);

    const QString pdf = dir.filePath(QStringLiteral("dots.pdf"));
    const std::optional<QPageLayout> printed = alxtest::printToPdf(v, QStringLiteral("printDotBlotView"), pdf);
    ASSERT_TRUE(printed);
    const QPageLayout& layout = *printed;

    QImage page = alxtest::printedPage(pdf, 1);
    ASSERT_FALSE(page.isNull());
    if (!qEnvironmentVariableIsEmpty("ALX_PICTURES"))
        page.save(qEnvironmentVariable("ALX_PICTURES") + "/dots-printed.png");
    // The picture inside the printable area, below the header line.
    const double band = pageDecorationHeight();
    // The area is in points and is used directly as pixels of the page image. The band for the
    // header and footer is taken off at the top and at the bottom.
    const QRect area = layout.paintRect(QPageLayout::Point).adjusted(0, band, 0, -band).toRect();
    QImage expected = alxtest::expectedFirstPage(shown, layout, band);
    QImage blank = expected;
    blank.fill(Qt::white);
    const QImage inPage = page.copy(area), inExpected = expected.copy(area);
    const double d = alxtest::meanDifference(inPage, inExpected, 16);
    EXPECT_LT(d, 0.02);
    // Guards against an empty plot: the page must be at least three times as far from white as it
    // is from the expected picture.
    EXPECT_GT(alxtest::meanDifference(inPage, blank.copy(area), 16), 3 * d);
    // The header: something is printed above the area.
    EXPECT_GT(
        alxtest::meanDifference(page.copy(0, 0, page.width(), area.top()), blank.copy(0, 0, page.width(), area.top())),
        0.0005);
}

// The pairs cover text, zero, an empty field, a decimal comma and a negative number. Each must
// raise exactly one alert, start no run and leave the plot empty.
TEST_F(DotSheet, BadNumbersStartNothing) {
    DotBlotView* v = open(">x\nACGTACGT\n>y\nACGT\n");
    ASSERT_TRUE(v);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"8", "abc"}, {"8", "0"}, {"", "4"}, {"2,5", "4"}, {"8", "-3"}};
    for (const auto& [T, W] : cases) {
        alerts.clear();
        v->firstText()->setText(QString::fromLatin1(T));
        v->secondText()->setText(QString::fromLatin1(W));
        v->blotButton()->click();
        EXPECT_EQ(alerts.size(), 1) << T << " / " << W;
        EXPECT_FALSE(v->gbContinue());
        EXPECT_TRUE(v->dots().gDotArray.runs.empty());
    }
    // Amino acids: no complementary plot.
    EXPECT_TRUE(v->compCheck()->isEnabled());
    // The type is changed directly in the data, so the sheet learns of it when the rows are chosen
    // again. Indexes 0 and 1 put the second row, ACGT, on the Y axis.
    window->document()->factorDic().gBioProperty = 1;
    v->selectSelectors(0, 1);
    EXPECT_FALSE(v->compCheck()->isEnabled());
    EXPECT_FALSE(v->compCheck()->isChecked());
    EXPECT_EQ(v->request().gSeqY, QByteArray("ACGT"));
    // T above W: an empty plot, no alert.
    alerts.clear();
    // No window of 4 can hold 5 matches. That is a valid question with an empty answer, unlike the
    // cases above.
    v->firstText()->setText(QStringLiteral("5"));
    v->secondText()->setText(QStringLiteral("4"));
    v->blotButton()->click();
    v->waitForRun();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(v->dots().gDotArray.runs.empty());
}

TEST_F(DotSheet, CloseCancelsARunThenCloses) {
    std::mt19937 rng(9);
    DotBlotView* v = open(">x\n" + randomRow(rng, 60000) + "\n>y\n" + randomRow(rng, 60000) + "\n");
    ASSERT_TRUE(v);
    // With one thread, 60000 by 60000 positions are 3.6 billion pairs, enough work for the run to
    // be still going when Close is pressed.
    v->setThreads(1);
    v->firstText()->setText(QStringLiteral("8"));
    v->secondText()->setText(QStringLiteral("10"));
    v->blotButton()->click();
    EXPECT_FALSE(v->blotButton()->isEnabled());
    QElapsedTimer t;
    t.start();
    QPushButton* close = nullptr;
    for (QPushButton* b : v->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Close")) close = b;
    ASSERT_TRUE(close);
    close->click();
    v->waitForRun();
    // The time covers both the press and the wait, so the run has to notice the cancel in the
    // middle of its work rather than finish first.
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_TRUE(v->dots().cancelled);
    EXPECT_TRUE(v->isVisible()); // the first press only cancels
    close->click();
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("NSPrintHeaderAndFooter")));
}

} // namespace
