// The plots sheet: opened from the menu, its menus, the colour well as an undo step, the chart on screen.
#include "ui/PlotsWindow.h"
#include "document/MyDocument.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens the plots sheet from its menu action and checks both what it writes to the document and
// what it draws. Tests reach the sheet through showPlots, set type, sequence and window length in
// its combo boxes, and pick colours with chooseColor, which acts on the selected row. The chart is
// then grabbed as an image, and in the colour test countPixels measures it by region. Documents
// with two nucleotide rows, one protein and no rows cover the different menus and the empty chart.
class PlotsSheet : public alxtest::WindowFixture {
protected:
    MyDocumentWindow* open(const QByteArray& fasta) { return openFasta(fasta); }
    PlotsWindow* showPlots(MyDocumentWindow* w) {
        // The menu state is refreshed first, because a disabled action ignores trigger(). The
        // check here does not stop the test, so callers test the returned sheet themselves.
        w->validateMenuItems();
        QAction* plots = w->action(QStringLiteral("plots:"));
        EXPECT_TRUE(plots->isEnabled());
        plots->trigger();
        return w->plotsWindow();
    }
};

// The test's true or false is added as 1 or 0; an empty image gives 0.
int countPixels(const QImage& image, const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

} // namespace

TEST_F(PlotsSheet, RowZeroOnTopWhereRowsCoincideAndColoursAreUndoSteps) {
    QByteArray a, b;
    for (int i = 0; i < 300; ++i) {
        // The i / 13 term shifts the pattern by one letter every 13 columns, which breaks up its
        // period of 16. At i = 14 the index is (98 + 1) % 16 = 3, a T, where it would otherwise be
        // 2, a G.
        const char c = "ACGTTGCAAGGCCTTA"[(i * 7 + i / 13) % 16];
        a.append(c);
        b.append(i < 150 ? c : "AAG"[i % 3]); // the same first half, then a third GC
    }
    MyDocumentWindow* w = open(">first\n" + a + "\n>second\n" + b + "\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    auto box = alxtest::record<BoxDic>(d.gSequenceArray[0], 40, 90);
    box->Comment = QStringLiteral("promoter");
    d.gBoxArray = {box};
    PlotsWindow* sheet = showPlots(w);
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->pbType()->count(), 2);
    EXPECT_EQ(sheet->pbSequences()->count(), 2);
    sheet->pbType()->setCurrentIndex(1); // GC content
    // The rows agree up to column 150. A window of 21 that starts at column 130 ends at exactly
    // 150, so up to there the two curves are equal however the window is placed.
    sheet->windowLength()->setCurrentText(QStringLiteral("21"));

    const qsizetype undo = w->document()->undoCount();
    sheet->chooseColor(Color::rgb(1, 0, 0)); // row 0
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    EXPECT_TRUE(w->document()->isDocumentEdited());
    // The sequence is switched before the second colour is chosen; otherwise it would overwrite
    // the red of row 0.
    sheet->pbSequences()->setCurrentIndex(1);
    sheet->chooseColor(Color::rgb(0, 0, 1));
    EXPECT_EQ(PlotsView::rowColor(*d.gSequenceArray[0]), Color::rgb(1, 0, 0));
    EXPECT_EQ(PlotsView::rowColor(*d.gSequenceArray[1]), Color::rgb(0, 0, 1));
    EXPECT_EQ(sheet->plotsWidget()->plots().title(), QStringLiteral("GC content  Window length = 21"));

    PlotsWidget* widget = sheet->plotsWidget();
    // The crops below depend on this size. At about 2.5 pixels a column, x 440 lies near column
    // 157, past the point where the rows part.
    widget->resize(820, 420);
    const QImage image = widget->grab().toImage();
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        image.save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/plots.png"));
    // Columns 1..130 (x 50 .. 375): both rows coincide, row 0's red is on top.
    const QImage left = image.copy(52, 60, 320, 300), right = image.copy(440, 60, 330, 300);
    // The thresholds accept slightly blended line pixels but reject white, which is high in both
    // red and blue.
    auto blue = [](const QColor& c) { return c.blueF() > 0.6 && c.redF() < 0.3; };
    auto red = [](const QColor& c) { return c.redF() > 0.6 && c.blueF() < 0.3; };
    EXPECT_GT(countPixels(left, red), 100);
    EXPECT_EQ(countPixels(left, blue), 0);
    EXPECT_GT(countPixels(right, blue), 50);

    // Unreadable colour data draws black and stays as stored.
    d.gSequenceArray[1]->gSequenceDic().color = QByteArray("junk");
    EXPECT_EQ(PlotsView::rowColor(*d.gSequenceArray[1]), Color::black());
    // Drawing again must not write the black fallback over the stored bytes.
    sheet->upDate();
    EXPECT_EQ(d.gSequenceArray[1]->gSequenceDic().color, QByteArray("junk"));
}

TEST_F(PlotsSheet, AminoTypesChooseTheirWindows) {
    MyDocumentWindow* w = open(">p\nMKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ\n");
    ASSERT_TRUE(w);
    // Set before the sheet opens, since the list of types depends on it: four entries here against
    // two for nucleotides.
    w->document()->factorDic().gBioProperty = 1;
    PlotsWindow* sheet = showPlots(w);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->pbType()->count(), 4);
    sheet->windowLength()->setCurrentText(QStringLiteral("11"));
    // Type 0 is already selected, so the index does not change and the typed length of 11 is kept.
    sheet->pbType()->setCurrentIndex(0);
    EXPECT_EQ(sheet->windowLength()->currentText(), QStringLiteral("11"));
    // Starting at 3 and going down makes every selection a real change of index, which is what
    // brings in the type's own window length.
    const std::pair<int, const char*> cases[] = {{3, "7"}, {2, "21"}, {1, "19"}, {0, "19"}};
    for (auto [type, window] : cases) {
        sheet->pbType()->setCurrentIndex(type);
        EXPECT_EQ(sheet->windowLength()->currentText(), QLatin1String(window)) << type;
    }
    sheet->pbType()->setCurrentIndex(3);
    PlotsWidget* widget = sheet->plotsWidget();
    widget->resize(700, 360);
    const QImage image = widget->grab().toImage();
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        image.save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/plots-hw.png"));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PlotsSheet, NoShownRowsDrawsTheFrameOnly) {
    MyDocumentWindow* w = open(">a\nACGT\n");
    ASSERT_TRUE(w);
    // The rows are removed before the sheet opens, so its sequence list is built empty and no row
    // is selected.
    w->document()->factorDic().gSequenceArray.clear();
    PlotsWindow* sheet = showPlots(w);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->pbSequences()->count(), 0);
    EXPECT_TRUE(sheet->plotsWidget()->plots().gPathArray().empty());
    sheet->chooseColor(Color::rgb(1, 0, 0)); // no row: nothing stored
    sheet->plotsWidget()->resize(400, 300);
    EXPECT_FALSE(sheet->plotsWidget()->grab().toImage().isNull());
    EXPECT_TRUE(alerts.isEmpty());
}
