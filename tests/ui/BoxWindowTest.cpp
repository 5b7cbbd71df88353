// The box sheet, the bulk box action and the box display drawer in the document window.
#include "ui/BoxWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/BoxControls.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/WindowFixture.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BoxWindowTest : public alxtest::WindowFixture {
protected:
    // A normal box whose sheet and display follow at once.
    static BoxDicPtr addBox(MyDocumentWindow* w, int row, qint64 c1, qint64 c2, const char* comment) {
        // This method hides the fixture's addBox, so the base call has to be qualified to reach
        // it.
        const BoxDicPtr b = alxtest::WindowFixture::addBox(w, row, c1, c2, 0, QString::fromLatin1(comment));
        w->setFactorDicToClasses();
        return b;
    }
};

} // namespace

TEST_F(BoxWindowTest, SheetShowsAndEditsTheClickedBoxes) {
    MyDocumentWindow* w = open(">a\nGAATTCACGTACGTAC\n>b\nGAATTGACGTACGTAC\n");
    ASSERT_TRUE(w);
    const BoxDicPtr b1 = addBox(w, 0, 1, 6, "EcoRI"), b2 = addBox(w, 0, 3, 9, "second");
    const FactorDic& d = w->document()->factorDic();
    w->myView()->mouse().showBoxWindow(d.gSequenceArray, {b1, b2});
    BoxWindow* sheet = w->boxActions()->boxWindow();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The selector lists rows, not boxes: choosing index 1 further down moves the box to row b.
    // Rows and boxes both number two here, so the count alone does not tell them apart.
    EXPECT_EQ(sheet->boxSeqSelector()->count(), 2);
    EXPECT_EQ(sheet->boxSeqNum()->text(), QStringLiteral("1~6"));
    // Columns 1 to 6 of row a, counted from 1 with both ends included.
    EXPECT_EQ(sheet->boxSequence()->text(), QStringLiteral("GAATTC"));
    EXPECT_EQ(sheet->boxComment()->toPlainText(), QStringLiteral("EcoRI"));
    EXPECT_TRUE(sheet->boxIdentity()->toPlainText().startsWith(QStringLiteral("a\t(1~6)")));
    EXPECT_FALSE(sheet->boxDownButton()->isHidden());
    QImage shot = sheet->grab().toImage();
    shot.save(dir.filePath(QStringLiteral("boxWindow.png")));
    // With ALX_SHOTS set to a directory, a second copy of the picture is kept there; the first
    // goes into the fixture's own directory.
    if (qEnvironmentVariableIsSet("ALX_SHOTS")) shot.save(qEnvironmentVariable("ALX_SHOTS") + "/boxWindow.png");

    // Shape from the popup: one undo step.
    const int filled = sheet->propertyButton()->findData(5);
    sheet->propertyButton()->setCurrentIndex(filled);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand.
    Q_EMIT sheet->propertyButton()->activated(filled);
    EXPECT_EQ(b1->Property, 5);
    EXPECT_EQ(w->document()->undoCount(), 1);
    // The button's id in the group is the value stored in CommentFit.
    sheet->commentMatrix()->button(3)->click();
    EXPECT_EQ(b1->CommentFit, 3);
    // Moving to row b through the combo box, then closing with the button stores the typed comment.
    sheet->boxSeqSelector()->setCurrentIndex(1);
    EXPECT_EQ(b1->Sequence, d.gSequenceArray[1]);
    // The box keeps columns 1 to 6 when it changes rows, so its text is now the start of row b,
    // which differs in the sixth residue.
    EXPECT_EQ(sheet->boxSequence()->text(), QStringLiteral("GAATTG"));
    sheet->boxComment()->setPlainText(QStringLiteral("moved"));
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(b1->Comment, QStringLiteral("moved"));
    // Four steps in all: the shape, the comment's place, the move to row b, and the typed comment
    // stored on closing.
    EXPECT_EQ(w->document()->undoCount(), 4);
    EXPECT_TRUE(w->document()->isDocumentEdited());
}

TEST_F(BoxWindowTest, BoxModeControls) {
    MyDocumentWindow* w = open(">a\nGAATTCACGTACGTAC\n");
    ASSERT_TRUE(w);
    w->show();
    QComboBox* actions = w->boxSelectPopUp();
    QComboBox* filters = w->palindromePopUp();
    // findData returns -1 for a missing tag, so 0 or more means that the entry exists. The tags 0
    // to 5 and 86 occur in both menus, while 97 to 99 belong to the actions and 100 to 102 to the
    // filters.
    for (int tag : {97, 98, 99, 0, 1, 2, 3, 4, 5, 86})
        EXPECT_GE(actions->findData(tag), 0) << tag;
    for (int tag : {100, 101, 102, 0, 1, 2, 3, 4, 5, 86})
        EXPECT_GE(filters->findData(tag), 0) << tag;
    w->modeChange(true);                                 // BOX mode
    EXPECT_FALSE(w->deleteAllBOXsButton()->isEnabled()); // no boxes drawn
    addBox(w, 0, 1, 6, "EcoRI");
    EXPECT_TRUE(w->deleteAllBOXsButton()->isEnabled());

    // Delete palindromic boxes through the apply button.
    actions->setCurrentIndex(actions->findData(99));
    // GAATTC is its own reverse complement, so the box over columns 1 to 6 passes this filter and
    // the array ends up empty.
    filters->setCurrentIndex(filters->findData(101));
    w->deleteAllBOXsButton()->click();
    EXPECT_TRUE(w->document()->factorDic().gBoxArray.empty());
    // With the last box gone the button must be off again, as it was before any box was added.
    EXPECT_FALSE(w->deleteAllBOXsButton()->isEnabled());

    // The colour action brings the colour panel; any other puts it away.
    actions->setCurrentIndex(actions->findData(97));
    // Emitted by hand because setCurrentIndex does not send activated.
    Q_EMIT actions->activated(actions->currentIndex());
    EXPECT_TRUE(w->boxActions()->colorPanel()->isVisible());
    actions->setCurrentIndex(actions->findData(98));
    Q_EMIT actions->activated(actions->currentIndex());
    EXPECT_FALSE(w->boxActions()->colorPanel()->isVisible());

    // Palindrome filters only in nucleotide documents.
    auto* model = qobject_cast<QStandardItemModel*>(filters->model());
    ASSERT_TRUE(model);
    w->setProperty(1, true);
    // The menu follows a change of property when it is validated, so this call must come between
    // setProperty and the checks.
    w->validateMenuItems();
    EXPECT_FALSE(model->item(filters->findData(101))->isEnabled());
    // Filter 101 was still chosen from the deletion above; once disabled it cannot stay so, and
    // the choice falls back to 100.
    EXPECT_EQ(filters->currentData().toInt(), 100);
    w->setProperty(3, true);
    w->validateMenuItems();
    EXPECT_TRUE(model->item(filters->findData(101))->isEnabled());
}

TEST_F(BoxWindowTest, DisplayDrawerSwitchesReachTheView) {
    MyDocumentWindow* w = open(">a\nGAATTCACGTACGTAC\n");
    ASSERT_TRUE(w);
    addBox(w, 0, 1, 6, "x");
    w->boxDisplayButton()->click();
    QDialog* drawer = w->boxActions()->boxDisplayDrawer();
    EXPECT_TRUE(drawer->isVisible());
    // The number at the end of the object name is the index that boxDisplayMatrix takes.
    auto* cell = drawer->findChild<QCheckBox*>(QStringLiteral("boxDisplayMatrix0"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(w->myView()->view().boxDisplayMatrix(0));
    cell->click();
    // One click must turn index 0 off in the document and in the view alike, and leave index 1 on.
    EXPECT_FALSE(w->document()->boxDisplayMatrix(0));
    EXPECT_FALSE(w->myView()->view().boxDisplayMatrix(0));
    EXPECT_TRUE(w->myView()->view().boxDisplayMatrix(1));
    EXPECT_FALSE(w->myView()->view().boxDisplayMatrix(7)); // no switch carries it
    // The button that opened the drawer also closes it.
    w->boxDisplayButton()->click();
    EXPECT_FALSE(drawer->isVisible());
}
