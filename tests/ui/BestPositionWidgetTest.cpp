// The best-position button and its search matrix in the document window.
#include "WindowFixture.h"
#include "platform/Messages.h"
#include "ui/MyViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

using namespace alxtest;

namespace {

class BestPositionWidget : public WindowFixture {};

TEST_F(BestPositionWidget, PressMovesReportsTiesAndTheMatrixForgetsThem) {
    MyDocumentWindow* w = open(">ref\nAAAACCCCAAAACCCC\n>read\nCCCC------------T\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    // Columns count from 1, so 1 to 4 is the CCCC that opens the read.
    const SelectionDicPtr seg = record<SelectionDic>(d.gSequenceArray[1], 1, 4);
    d.gSelectedDicArray = {seg};
    w->myView()->refresh();
    auto* matrix = w->findChild<QComboBox*>(QStringLiteral("searchMatrix"));
    ASSERT_TRUE(matrix);
    ASSERT_EQ(matrix->count(), 2);
    EXPECT_EQ(matrix->currentData().toInt(), 1);
    ASSERT_TRUE(w->searchButton()->isEnabled());

    w->searchButton()->click();
    // The reference has CCCC at columns 5 to 8 and 13 to 16, two equally good places. The first
    // press takes the one at 5 and reports the tie; the second moves on to 13.
    EXPECT_EQ(seg->charNo, 5);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("2 positions"))) << alerts[0].toStdString();
    EXPECT_EQ(w->document()->undoCount(), 1);
    EXPECT_EQ(w->myProgress()->value(), 0);
    w->searchButton()->click();
    EXPECT_EQ(seg->charNo, 13);
    // Still one alert: stepping to the next tied place is silent.
    EXPECT_EQ(alerts.size(), 1);

    // A change of the scoring choice searches afresh: the longest run ties at the same two places.
    matrix->setCurrentIndex(1);
    // With the places forgotten, the next press starts again at 5 instead of stepping on from 13,
    // and reports its tie as a second alert.
    EXPECT_TRUE(w->myView()->view().gSearchArray.empty());
    w->searchButton()->click();
    EXPECT_EQ(seg->charNo, 5);
    EXPECT_EQ(alerts.size(), 2);

    // Undo takes the segment back and the places go.
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_TRUE(w->myView()->view().gSearchArray.empty());
}

// The chosen segment, columns 5 to 8, lies in the first row this time. The press must end in the
// searchParadox alert, with no undo step and no edited mark.
TEST_F(BestPositionWidget, ARefusedPressAlertsAndChangesNothing) {
    MyDocumentWindow* w = open(">ref\nAAAACCCC\n>read\nCCCC----\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    d.gSelectedDicArray = {record<SelectionDic>(d.gSequenceArray[0], 5, 8)};
    w->myView()->refresh();
    w->searchButton()->click();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], Messages::text(QStringLiteral("searchParadox")));
    EXPECT_EQ(w->document()->undoCount(), 0);
    EXPECT_FALSE(w->document()->isDocumentEdited());
}

} // namespace
