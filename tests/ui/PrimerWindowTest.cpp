// The degenerate-primer sheet: fields refused by name, a search on its worker, row clicks, the map.
#include "ui/PrimerWindow.h"
#include "document/MyDocument.h"
#include "ui/PlotsWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Runs the degenerate-primer sheet from entering fields to drawing the map. dpFind checks the
// fields and returns false after an alert, or starts the search on a worker and returns true.
// Results may be read only after waitForSearch; they then appear in primerView, the table and the
// text line. Selecting a table row enables the buttons that act on a primer, and a new search
// clears that choice. The alerts list from the fixture is shared by the checks, so tests clear it
// before an expected refusal.
class PrimerSheet : public alxtest::WindowFixture {
protected:
    MyDocumentWindow* open(const QByteArray& fasta) { return openFasta(fasta); }
    PrimerWindow* showSheet(MyDocumentWindow* w) {
        // Refreshing the menu comes first, since trigger() does nothing on a disabled action.
        w->validateMenuItems();
        QAction* a = w->action(QStringLiteral("degeneratePrimer:"));
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        return w->primerWindow();
    }
};

QByteArray relatedFasta(int rows, int columns) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run
    // searches the same rows.
    std::mt19937 rng(3);
    QByteArray ancestor;
    for (int i = 0; i < columns; ++i)
        ancestor.append("ACGT"[rng() % 4]);
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        QByteArray row = ancestor;
        // Only columns 0, 20, 40 and so on can vary, each with an even chance per row, which
        // leaves 19 shared columns between them. The replacement is G for an A and A for anything
        // else, so it is a real change and a varying column holds at most two letters.
        for (int c = 0; c < columns; c += 20)
            if (rng() % 2) row[c] = ancestor[c] == 'A' ? 'G' : 'A';
        out += ">r" + QByteArray::number(r) + "\n" + row + "\n";
    }
    return out;
}

} // namespace

TEST_F(PrimerSheet, BadFieldsAlertByNameAndStartNothing) {
    MyDocumentWindow* w = open(relatedFasta(3, 300));
    ASSERT_TRUE(w);
    PrimerWindow* sheet = showSheet(w);
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Besides text, a negative number and a decimal comma, the list holds 500 and 30, which are
    // well-formed numbers but must still be refused in their fields.
    const std::pair<const char*, const char*> cases[] = {
        {"dpLongNum", "abc"}, {"dpLongNum", "-3"}, {"dpPLMinNum", "500"}, {"dp3PrimeNum", "30"}, {"dpLongNum", "1,5"}};
    for (auto [name, value] : cases) {
        // The old text is put back after each case, so the next alert is caused by its own field
        // and not by one left bad.
        const QString before = sheet->field(QLatin1String(name))->text();
        sheet->field(QLatin1String(name))->setText(QLatin1String(value));
        alerts.clear();
        EXPECT_FALSE(sheet->dpFind()) << name;
        // Stops the test before alerts[0] is read from an empty list.
        ASSERT_EQ(alerts.size(), 1) << name;
        EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("The value of \""))) << alerts[0].toStdString();
        sheet->field(QLatin1String(name))->setText(before);
    }
    sheet->checkBox(QStringLiteral("dpButton5"))->setChecked(false);
    sheet->checkBox(QStringLiteral("dpButton3"))->setChecked(false);
    alerts.clear();
    EXPECT_FALSE(sheet->dpFind());
    // Comparing the whole list also proves that no second alert was raised.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Choose at least one direction.")});
}

TEST_F(PrimerSheet, NRunBlocksTheUniqueCheck) {
    MyDocumentWindow* w = open(">a\nACGTACGTTTGCANNNNNNACGTAGCTAGCTAGCATCGAT\n");
    ASSERT_TRUE(w);
    PrimerWindow* sheet = showSheet(w);
    ASSERT_TRUE(sheet);
    sheet->checkBox(QStringLiteral("dpButtonHideMulti"))->setChecked(true);
    // The sequence holds a run of exactly six N. A length of 6 fits inside the run and is refused,
    // while any 7 letters in a row include at least one real base, so 7 is accepted below.
    sheet->field(QStringLiteral("dpHideNum"))->setText(QStringLiteral("6"));
    alerts.clear();
    EXPECT_FALSE(sheet->dpFind());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QLatin1String("(6)")));
    // The refusal also unticks the box, which is why it is ticked again before the second try.
    EXPECT_FALSE(sheet->checkBox(QStringLiteral("dpButtonHideMulti"))->isChecked());
    sheet->checkBox(QStringLiteral("dpButtonHideMulti"))->setChecked(true);
    sheet->field(QStringLiteral("dpHideNum"))->setText(QStringLiteral("7"));
    EXPECT_TRUE(sheet->dpFind());
    // The result is not read, but the worker should be done before the window is taken down.
    sheet->waitForSearch();
}

TEST_F(PrimerSheet, SearchRowClickBoxAndTheMapOnScreen) {
    MyDocumentWindow* w = open(relatedFasta(4, 600));
    ASSERT_TRUE(w);
    PrimerWindow* sheet = showSheet(w);
    ASSERT_TRUE(sheet);
    sheet->field(QStringLiteral("dpCombinationNum"))->setText(QStringLiteral("4"));
    // Varying columns are 20 apart, so a stretch of 18 crosses at most one of them and has at most
    // two spellings, well under the 4 set above.
    sheet->field(QStringLiteral("dpLongNum"))->setText(QStringLiteral("18"));
    ASSERT_TRUE(sheet->dpFind());
    sheet->waitForSearch();
    const size_t n = sheet->primerView().gArray().size();
    ASSERT_GT(n, 2u);
    EXPECT_EQ(sheet->dpPrimerText(), QStringLiteral("%1 primers were found.").arg(n));
    // Finding primers selects none of them, so there is nothing to make a box from yet.
    EXPECT_FALSE(sheet->button(QStringLiteral("dpButtonMakeBox"))->isEnabled());
    EXPECT_TRUE(sheet->button(QStringLiteral("dpButtonFind"))->isEnabled());

    sheet->dpTable()->selectRow(0);
    EXPECT_EQ(sheet->primerView().gRowID(), 0);
    EXPECT_TRUE(sheet->button(QStringLiteral("dpButtonMakeBox"))->isEnabled());
    // With a row selected, the line that showed the count shows the primer itself, as long as the
    // length asked for.
    EXPECT_EQ(sheet->dpPrimerText().size(), 18);
    const qsizetype undo = w->document()->undoCount();
    sheet->button(QStringLiteral("dpButtonMakeBox"))->click();
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    EXPECT_EQ(w->document()->factorDic().gBoxArray.size(), 1u);

    // A new search: the chosen row is gone, the buttons with it.
    ASSERT_TRUE(sheet->dpFind());
    sheet->waitForSearch();
    // The old row number would point into a new result list, so it has to go back to -1.
    EXPECT_EQ(sheet->primerView().gRowID(), -1);
    EXPECT_FALSE(sheet->button(QStringLiteral("dpFindResultButton"))->isEnabled());

    sheet->dpTable()->selectRow(0);
    sheet->map()->resize(700, 260);
    const QImage image = sheet->map()->grab().toImage();
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR")) {
        image.save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/primer-map.png"));
        sheet->resize(1000, 640);
        sheet->grab().save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/primer-sheet.png"));
    }
    const FactorDic& d = w->document()->factorDic();
    // Each channel may be off by just under 0.1, about 25 levels of 255, so blended edge pixels
    // mostly do not count.
    auto near = [](const QColor& c, const Color& want) {
        const auto rgba = want.rgba();
        return std::abs(c.redF() - rgba[0]) < 0.1 && std::abs(c.greenF() - rgba[1]) < 0.1 &&
               std::abs(c.blueF() - rgba[2]) < 0.1;
    };
    // Forward primers are looked for along the top edge and reverse ones along the bottom, each in
    // the document's own colour, so swapped sides or colours fail the test.
    int forwardAbove = 0, reverseBelow = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < 22; ++y) // above the lanes: y up 218 .. 240
            forwardAbove += near(image.pixelColor(x, y), d.gFindColorF);
        for (int y = image.height() - 20; y < image.height(); ++y)
            reverseBelow += near(image.pixelColor(x, y), d.gFindColorR);
    }
    EXPECT_GT(forwardAbove, 10);
    EXPECT_GT(reverseBelow, 10);
}

// The bundled example: the plots and the primer map draw on a real document without an alert.
TEST_F(PrimerSheet, BundledExample) {
    MyDocumentWindow* w =
        controller->openDocument(alxtest::dataPath(QStringLiteral("../../resources/examples/example.alrx")));
    ASSERT_TRUE(w);
    // Taken before the sheets open; the plots further down must hold one path for each of these
    // rows.
    const size_t rows = w->document()->factorDic().gSequenceArray.size();
    PrimerWindow* sheet = showSheet(w);
    ASSERT_TRUE(sheet);
    sheet->field(QStringLiteral("dpCombinationNum"))->setText(QStringLiteral("4096"));
    sheet->field(QStringLiteral("dpLongNum"))->setText(QStringLiteral("15"));
    sheet->checkBox(QStringLiteral("dpButtonGC"))->setChecked(false);
    ASSERT_TRUE(sheet->dpFind());
    sheet->waitForSearch();
    // Finding no primer is acceptable for this document, so a row is selected only when there is
    // one.
    if (!sheet->primerView().gArray().empty()) sheet->dpTable()->selectRow(0);
    sheet->resize(1000, 640);
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        sheet->grab().save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/primer-example.png"));
    sheet->endDegenerateWindow();
    w->action(QStringLiteral("plots:"))->trigger();
    ASSERT_TRUE(w->plotsWindow());
    EXPECT_EQ(w->plotsWindow()->plotsWidget()->plots().gPathArray().size(), rows);
    // The last type is index 1 for nucleotides and 3 for proteins, so the index is taken from the
    // count and fits either kind of document.
    w->plotsWindow()->pbType()->setCurrentIndex(w->plotsWindow()->pbType()->count() - 1);
    w->plotsWindow()->plotsWidget()->resize(900, 420);
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        w->plotsWindow()->plotsWidget()->grab().save(qEnvironmentVariable("ALX_SHOT_DIR") +
                                                     QStringLiteral("/plots-example.png"));
    // The list is not cleared during the test, so this covers both sheets, and a failure prints
    // the messages.
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();
}
