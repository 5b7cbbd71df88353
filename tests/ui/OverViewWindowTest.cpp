// The overview sheet: its table, renames, row moves and the direction button.
#include "ui/OverViewWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/PrintWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts with a document of four rows, s0 to s3, and the overview sheet already open on
// it. The tests drive the sheet through its model, table and buttons, then read the result back
// from the document's FactorDic, through names() or a row's own fields, so a change that reached
// only the table would not pass. A failed ASSERT in SetUp keeps the test body from running, so the
// tests use window and sheet without checking them.
class OverViewSheet : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        alxtest::WindowFixture::SetUp();
        window = open(">s0\nACGTACGTACGTAC--ACGTACGTAAAA\n>s1\n----ACGTACGTACGTACGTAC\n>s2\nACGTAC\n>s3\n"
                      "ACGTACGTACGTACGTACGTACGT\n");
        ASSERT_TRUE(window);
        FactorDic& d = window->document()->factorDic();
        auto box = alxtest::record<BoxDic>(d.gSequenceArray[0], 5, 12);
        d.gBoxArray = {box};
        // Row s1 starts with a direction other than 0, so that the direction button has something
        // to change.
        d.gSequenceArray[1]->gSequenceDic().direction = -1;
        // The menu state is brought up to date first, because trigger() does nothing on a disabled
        // QAction.
        window->validateMenuItems();
        window->action(QStringLiteral("overView:"))->trigger();
        sheet = window->overViewWindow();
        ASSERT_TRUE(sheet && sheet->isVisible());
    }
    QStringList names() const {
        QStringList out;
        for (const SequencePtr& s : window->document()->factorDic().gSequenceArray)
            out << s->gSequenceName();
        return out;
    }

    MyDocumentWindow* window = nullptr;
    OverViewWindow* sheet = nullptr;
};

} // namespace

TEST_F(OverViewSheet, TableRenameAndPicture) {
    OverViewModel* model = sheet->model();
    // Four sequences and the scale row, which comes last at index 4.
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->data(model->index(4, 0), Qt::DisplayRole).toString(), QStringLiteral("Scale(1bp/10bp)"));
    EXPECT_FALSE(model->flags(model->index(4, 0)) & Qt::ItemIsDragEnabled);
    // An empty name is refused with an alert and setData returns false. The valid rename of the
    // same cell follows, so the refusal must not block later edits.
    EXPECT_FALSE(model->setData(model->index(0, 0), QString(), Qt::EditRole));
    EXPECT_EQ(alerts.last(), QStringLiteral("Input name !"));
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("clone"), Qt::EditRole));
    EXPECT_EQ(names().first(), QStringLiteral("clone"));
    EXPECT_TRUE(window->document()->isDocumentEdited());

    sheet->resize(760, 220);
    const QImage shot = sheet->grab().toImage();
    // The picture is written to disk only when ALX_SHOT_DIR is set. The test itself asks no more
    // than that the sheet can be grabbed.
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR")) shot.save(qEnvironmentVariable("ALX_SHOT_DIR") + "/overview.png");
    EXPECT_FALSE(shot.isNull());
}

TEST_F(OverViewSheet, RowsMoveOnlyWithinTheTable) {
    OverViewModel* model = sheet->model();
    QMimeData* drag = model->mimeData({model->index(0, 0), model->index(2, 0)});
    // Onto a row, or past the scale row: refused.
    EXPECT_FALSE(model->canDropMimeData(drag, Qt::MoveAction, -1, -1, model->index(1, 0)));
    EXPECT_FALSE(model->canDropMimeData(drag, Qt::MoveAction, 5, 0, {}));
    // Position 4 lies after s3 and before the scale row. Taking out s0 and s2 leaves s1, s3, and
    // the two moved rows follow in their old order: s1, s3, s0, s2.
    model->dropMimeData(drag, Qt::MoveAction, 4, 0, {});
    EXPECT_EQ(names(), (QStringList{"s1", "s3", "s0", "s2"}));
    // mimeData() hands its object to the caller, and no QDrag takes it over here.
    delete drag;

    // Rows dragged from another overview (another document) are refused.
    OverViewView otherView;
    // The model is given otherView by reference, so the view is declared first and outlives it.
    OverViewModel other(otherView, nullptr);
    QMimeData* foreign = other.mimeData({other.index(0, 0)});
    EXPECT_FALSE(model->canDropMimeData(foreign, Qt::MoveAction, 0, 0, {}));
    delete foreign;

    // One undo puts both moved rows back, so moving several rows together has to be a single undo
    // step.
    window->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(names(), (QStringList{"s0", "s1", "s2", "s3"}));
}

TEST_F(OverViewSheet, DirectionButtonFollowsTheSelection) {
    QPushButton* button = sheet->changeDirectionButton();
    EXPECT_FALSE(button->isEnabled());
    sheet->table()->selectRow(4); // the scale row is no sequence
    EXPECT_FALSE(button->isEnabled());
    sheet->table()->selectRow(1);
    ASSERT_TRUE(button->isEnabled());
    // Row 1 is s1, whose direction SetUp made -1; one click takes it to 0.
    button->click();
    EXPECT_EQ(window->document()->factorDic().gSequenceArray[1]->gSequenceDic().direction, 0);
}

TEST_F(OverViewSheet, PrintsShrunkToThePageWidth) {
    if (alxtest::findProgram(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    const QString pdf = dir.filePath(QStringLiteral("overview.pdf"));
    // The hook stands in for the print dialog: it sends the output to a PDF file, and its true
    // lets the printing go on.
    PrintWindow::setPrintPanelHook([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QPushButton* print = sheet->findChild<QPushButton*>(QStringLiteral("printOverView"));
    ASSERT_TRUE(print);
    print->click();
    // The hook holds pdf by reference, so it is cleared before pdf goes out of scope.
    PrintWindow::setPrintPanelHook({});
    bool ok = false;
    // The file is read right after the click, so printing has to be finished when click() returns.
    // pdftotext finds only real text, so names drawn as a picture would fail the checks below.
    const QByteArray text = alxtest::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, {}, &ok);
    ASSERT_TRUE(ok);
    for (const char* name : {"s0", "s1", "s2", "s3", "Scale(1bp/10bp)"})
        EXPECT_TRUE(text.contains(name)) << name;
}
