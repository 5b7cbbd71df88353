/*
 * Drives the layout panel and the codon table, preferences and molecular weight sheets through a
 * document window. The tests open them by menu action, work their controls, then look at the
 * document's dictionary, the view and the undo count. Colour checks draw the view into an image
 * and measure how much of one cell has a given colour, which relies on the fixed font and cell
 * size set by the fixture. Values written straight into the dictionary reach the view once
 * setFactorDicToClasses() has passed them on.
 */
#include "WindowFixture.h"

#include "analysis/BioFunctions.h"
#include "ui/CodonTableSheet.h"
#include "ui/LayoutPanel.h"
#include "ui/MolWeightSheet.h"
#include "ui/MyViewWidget.h"
#include "ui/PreferencesSheet.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using namespace alxtest;

namespace {

class LayoutPanelWindow : public WindowFixture {
protected:
    // The rows differ at columns 4 and 8 and agree elsewhere, giving both kinds of cell for the
    // identity colour. Font, spacing and line height are fixed so that a cell is 12 wide and 16
    // high.
    MyDocumentWindow* openTwoRows() {
        MyDocumentWindow* w = open(">a\nACGTACGT\n>b\nACGAACGA\n");
        FactorDic& d = w->document()->factorDic();
        d.gAttributeDic.NSFont = Font{QStringLiteral("DejaVuSansMono"), 12, {0, 1, 0, 0}, 30, {}};
        d.gCharSpace = 12;
        d.gLineHeight = 16;
        d.gIdentityMode = 0;
        d.bAddColor = 1;
        // Needed after the direct writes above, because the window's classes are handed the
        // dictionary's values here.
        w->setFactorDicToClasses();
        return w;
    }
    static QImage render(MyDocumentWindow* w) {
        MyViewWidget* v = w->myView();
        return v->renderArea(QRectF(QPointF(0, 0), v->view().frameSize()));
    }
    // The share of a cell's pixels that pass a test.
    static double share(MyDocumentWindow* w, const QImage& image, int row, qint64 column,
                        const std::function<bool(QColor)>& test) {
        const MyView& v = w->myView()->view();
        const SequencePtr& s = v.factorDic().gSequenceArray[size_t(row)];
        const double h = v.frameSize().height();
        // The view's y grows upwards while an image counts rows from the top, so the cell is
        // flipped: with a height of 100, a y of 20 and a line height of 16, its top row is 64.
        const QRect r(int(v._getXofCharNo(column)),
                      int(h - double(v._getYatOtherBoxOf(s.get(), column, 0)) - v.gLineHeight), int(v.gCharSpace),
                      int(v.gLineHeight));
        int n = 0;
        // QRect's right() and bottom() name the last pixel inside, so <= visits exactly width
        // times height pixels.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += test(image.pixelColor(x, y));
        return double(n) / double(r.width() * r.height());
    }
    // Near-pure colours are accepted rather than one exact value. The letter covers part of a cell
    // too, which is why callers ask for more than half and not for all of it.
    static bool yellow(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() < 30; }
    static bool blue(QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() > 240; }
};

TEST_F(LayoutPanelWindow, PreviewShowsANewIdentityColourAtOnceAndCancelRestoresIt) {
    MyDocumentWindow* w = openTwoRows();
    int waveEdits = 0;
    // A preview has to announce itself through this signal although it leaves no undo step; the
    // count is checked below.
    QObject::connect(w->document(), &MyDocument::waveDataWasEdited, [&] { ++waveEdits; });
    const qsizetype steps = w->document()->undoCount();
    ASSERT_TRUE(w->action(QStringLiteral("editLayout:"))->isEnabled());
    w->action(QStringLiteral("editLayout:"))->trigger();
    LayoutPanel* panel = w->layoutPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    // Column 1 is identical in both rows, column 4 is not.
    QImage before = render(w);
    // Rows count from 0 here and columns from 1, so this is the first residue of row b.
    EXPECT_GT(share(w, before, 1, 1, yellow), 0.5);
    EXPECT_LT(share(w, before, 1, 4, yellow), 0.1);

    panel->radioPreView()->setChecked(true);
    // Answers blue at once, where a dialog would wait for the user; returning true accepts the
    // colour.
    panel->setColorChooser([](const QColor&, QColor* chosen) {
        *chosen = QColor(0, 0, 255);
        return true;
    });
    panel->well(3)->click(); // gIdentityColor
    QImage preview = render(w);
    EXPECT_GT(share(w, preview, 1, 1, blue), 0.5);
    // Exactly zero: not one pixel of the old colour may be left in the cell.
    EXPECT_EQ(share(w, preview, 1, 1, yellow), 0.0);
    EXPECT_LT(share(w, preview, 1, 4, blue), 0.1);
    EXPECT_GE(waveEdits, 1);
    EXPECT_EQ(w->document()->undoCount(), steps); // a preview takes no undo step

    panel->cancelButton()->click();
    EXPECT_FALSE(panel->isVisible());
    QImage after = render(w);
    EXPECT_GT(share(w, after, 1, 1, yellow), 0.5);
    EXPECT_EQ(w->document()->factorDic().gIdentityColor, Color::yellow());
    EXPECT_EQ(w->document()->undoCount(), steps);
    // The panel is kept: the same one opens again.
    w->action(QStringLiteral("editLayout:"))->trigger();
    EXPECT_EQ(w->layoutPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(LayoutPanelWindow, PreviewRelaysOutAtOnceAndOkIsOneUndoStep) {
    MyDocumentWindow* w = openTwoRows();
    w->action(QStringLiteral("editLayout:"))->trigger();
    LayoutPanel* panel = w->layoutPanel();
    const double width = w->myView()->view().frameSize().width();
    panel->radioPreView()->setChecked(true);
    // Eight residues at four per line wrap into two blocks, so the frame becomes narrower than the
    // width noted above, before OK is pressed.
    panel->layoutForm(0)->setValue(4); // four residues per line: two blocks
    EXPECT_EQ(w->myView()->view().gCharPerLine, 4);
    EXPECT_LT(w->myView()->view().frameSize().width(), width);
    panel->buttonMatrix()->button(1)->click();
    EXPECT_TRUE(panel->seqNum()->isEnabled());
    EXPECT_FALSE(panel->seqPercent()->isEnabled());
    panel->okButton()->click();
    EXPECT_FALSE(panel->isVisible());
    FactorDic& d = w->document()->factorDic();
    EXPECT_EQ(d.gCharPerLine, 4);
    EXPECT_EQ(d.gIdentityMode, 1);
    // One undo must take back both the line length and the identity mode, which shows that OK
    // recorded them as a single step.
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(d.gCharPerLine, 50);
    EXPECT_EQ(d.gIdentityMode, 0);
    EXPECT_EQ(w->myView()->view().gCharPerLine, 50);
    // The panel follows the dictionary it is handed.
    EXPECT_EQ(panel->layoutForm(0)->value(), 50);
}

TEST_F(LayoutPanelWindow, SpinRangesAndStoredValuesOutsideThem) {
    MyDocumentWindow* w = open(">p\nMKVL\n");
    FactorDic& d = w->document()->factorDic();
    d.gBioProperty = 1;
    // Stored values the spin boxes cannot show: 0 is below the minimum of 1, 50000 is above the
    // maximum of 10000, and 62.5 is not a whole number. They appear as 1, 10000 and 62.
    d.gCharPerLine = 0;
    d.gNameMargin = 50000;
    d.gAppointedPercent = 62.5;
    w->action(QStringLiteral("editLayout:"))->trigger();
    LayoutPanel* panel = w->layoutPanel();
    // Each entry holds the box, its minimum, its maximum and the value it shows.
    const std::tuple<QSpinBox*, int, int, int> spins[] = {
        {panel->layoutForm(0), 1, 10000, 1},     {panel->layoutForm(1), 1, 1000, 10},
        {panel->layoutForm(2), 1, 1000, 15},     {panel->layoutForm(3), 0, 100, 1},
        {panel->layoutForm(4), 0, 10000, 10000}, {panel->seqNum(), 1, 10000, 2},
        {panel->seqPercent(), 0, 100, 62},
    };
    for (auto [spin, lo, hi, shown] : spins) {
        EXPECT_EQ(spin->minimum(), lo) << spin->objectName().toStdString();
        EXPECT_EQ(spin->maximum(), hi) << spin->objectName().toStdString();
        EXPECT_EQ(spin->value(), shown) << spin->objectName().toStdString();
    }
    EXPECT_FALSE(panel->complexCode()->isVisibleTo(panel)); // an amino-acid document
    panel->cancelButton()->click();
    // Showing a clamped or shortened value must not write it back; after a cancel the stored
    // numbers are unchanged.
    EXPECT_EQ(d.gCharPerLine, 0);
    EXPECT_EQ(d.gNameMargin, 50000);
    EXPECT_EQ(d.gAppointedPercent, 62.5);
}

TEST_F(LayoutPanelWindow, CodonSheetEditsACopyAndRefusesBadCells) {
    MyDocumentWindow* w = openTwoRows();
    w->action(QStringLiteral("editCodonTable:"))->trigger();
    CodonTableSheet* sheet = w->layoutPanel()->codonSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->codonDeleteButton()->isEnabled());
    CodonTableModel* model = sheet->model();
    // Columns are looked up by identifier, so the test does not depend on their order.
    const int aa = int(CodonTableModel::columnIdentifiers().indexOf(QStringLiteral("AA")));
    const int count = int(CodonTableModel::columnIdentifiers().indexOf(QStringLiteral("Count")));
    const int freq = int(CodonTableModel::columnIdentifiers().indexOf(QStringLiteral("Freq")));
    EXPECT_FALSE(model->setData(model->index(0, aa), QStringLiteral("12"), Qt::EditRole));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(sheet->codonComboBox()->count(), 2); // a refused edit makes no copy
    // The first accepted edit goes to a new copy, the third entry in the list, so the table it
    // came from stays as it was.
    EXPECT_TRUE(model->setData(model->index(0, count), QStringLiteral("7"), Qt::EditRole));
    EXPECT_EQ(sheet->codonComboBox()->count(), 3);
    EXPECT_EQ(sheet->codonComboBox()->currentText(), QStringLiteral("Copy of Universal"));
    EXPECT_TRUE(sheet->codonDeleteButton()->isEnabled());
    EXPECT_EQ(sheet->codonTotalText()->text(), QStringLiteral("7"));
    // Freq is per thousand of the total count: 7 of 7 gives 1000.0.
    EXPECT_EQ(model->data(model->index(0, freq), Qt::DisplayRole).toString(), QStringLiteral("1000.0"));
    // Alignment values combine several flags, so the horizontal one is masked out before
    // comparing.
    EXPECT_EQ(model->data(model->index(0, aa), Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(model->data(model->index(0, count), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // A typed name renames the table; an empty one is refused and the name stays.
    QLineEdit* name = sheet->codonComboBox()->lineEdit();
    name->setText(QString());
    // setText() does not emit this, so the end of typing is signalled by hand.
    Q_EMIT name->editingFinished();
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_EQ(sheet->codonComboBox()->currentText(), QStringLiteral("Copy of Universal"));
    name->setText(QStringLiteral("Mine"));
    Q_EMIT name->editingFinished();
    EXPECT_EQ(sheet->codonComboBox()->itemText(2), QStringLiteral("Mine"));
    EXPECT_EQ(sheet->codonComboBox()->count(), 3);
    // Taken just before OK: the copy, the new count and the new name together add one step. Index
    // 2 becomes the active table, the same position the copy had in the list.
    const qsizetype steps = w->document()->undoCount();
    sheet->findChild<QPushButton*>(QStringLiteral("codonOk"))->click();
    EXPECT_FALSE(sheet->isVisible());
    const FactorDic& d = w->document()->factorDic();
    EXPECT_EQ(d.gCodonTable, 2);
    EXPECT_EQ(d.gCodonTableArray.size(), 3u);
    EXPECT_EQ(w->document()->undoCount(), steps + 1);
    // Every class has the new active table.
    ASSERT_NE(w->bioFunctions()->gCodonTableDic(), nullptr);
    EXPECT_EQ(w->bioFunctions()->gCodonTableDic()->Name, QStringLiteral("Mine"));
}

TEST_F(LayoutPanelWindow, PreferencesSheetWritesBothFlags) {
    MyDocumentWindow* w = openTwoRows();
    ASSERT_TRUE(w->action(QStringLiteral("preferences:"))->isEnabled());
    w->action(QStringLiteral("preferences:"))->trigger();
    PreferencesSheet* sheet = w->preferencesSheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->useCapsLockButton()->isChecked());
    sheet->useCapsLockButton()->setChecked(true);
    sheet->useHiFnInConsensusButton()->setChecked(true);
    sheet->findChild<QPushButton*>(QStringLiteral("preferenceOkButton"))->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(w->document()->factorDic().bUseCapsLock);
    EXPECT_TRUE(w->document()->factorDic().bUseHiFnInConsensus);
    // The undo shows that the flags were stored through an undoable step.
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_FALSE(w->document()->factorDic().bUseCapsLock);
}

TEST_F(LayoutPanelWindow, MolWeightSheetReportsTheSelectionsAsTheyStood) {
    MyDocumentWindow* w = openTwoRows();
    FactorDic& d = w->document()->factorDic();
    const SequencePtr a = d.gSequenceArray[0];
    // Two overlapping selections of one row: the view merges them, the report keeps both.
    d.gSelectedDicArray = {record<SelectionDic>(a, 1, 4), record<SelectionDic>(a, 3, 6)};
    const qsizetype steps = w->document()->undoCount();
    // The selection was written straight into the dictionary, so the menu is brought up to date
    // before the action's state is read.
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("molWeight:"))->isEnabled());
    w->action(QStringLiteral("molWeight:"))->trigger();
    MolWeightSheet* sheet = w->molWeightSheet();
    ASSERT_TRUE(sheet->isVisible());
    const QString text = sheet->resultView()->toPlainText();
    EXPECT_TRUE(sheet->resultView()->isReadOnly());
    EXPECT_EQ(text.count(QStringLiteral("Name\t\t: a")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sequence\t: ACGT\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sequence\t: GTAC\n")));
    // The view's merge has taken place by now, yet it counts as neither an undo step nor an edit
    // of the document.
    EXPECT_EQ(d.gSelectedDicArray.size(), 1u);
    EXPECT_EQ(w->document()->undoCount(), steps);
    EXPECT_FALSE(w->document()->isDocumentEdited());
}

} // namespace
