// The item library's window and models, the selection sheet on a document window, the logic pictures.
#include "ui/library/SortboxWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "library/SortboxTableModel.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/SequenceCommands.h"
#include "ui/library/LibraryFileWindow.h"
#include "ui/library/LogicWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "support/LibraryFixtures.h"

#include <gtest/gtest.h>

using alxtest::fill;
using alxtest::names;

namespace {

// A drag and drop through the view's own event handlers: enter, move, drop at the point.
void dropAt(QTableView* view, QMimeData* data, QPoint point) {
    // An item view gets its drag events through the viewport, and the points are in viewport
    // coordinates, as visualRect gives them. sendEvent returns only after the event is handled, so
    // the events can live on the stack and the library has changed when this function returns.
    QWidget* port = view->viewport();
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drop);
}

// The caller owns the result. It can be null, as for the group row All, which cannot be dragged.
QMimeData* rowsOf(SortboxTableModel* model, std::initializer_list<int> rows) {
    QModelIndexList indexes;
    for (int r : rows)
        indexes << model->index(r, 0);
    return model->mimeData(indexes);
}

// Answers each alert with the value of answer at that moment and keeps its text as "title:
// message", so no dialog waits for a user.
class SortboxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.title + QStringLiteral(": ") + r.message;
            return answer;
        });
    }
    // The hook captures this fixture and must not outlive it.
    void TearDown() override { setAlertHook({}); }
    QStringList alerts;
    int answer = 0;
};

} // namespace

TEST_F(SortboxWindowTest, ModelsStayConsistent) {
    Sortbox box;
    fill(box);
    SortboxTableModel groups(box, Sortbox::GroupTable), items(box, Sortbox::ItemTable);
    groups.setPartner(&items);
    items.setPartner(&groups);
    // The testers check their model whenever it signals a change and abort on an inconsistency, so
    // every later step of this test is also a check of the models' signals.
    QAbstractItemModelTester t1(&groups, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The invalid index stands for the space between and below the rows; without the drop flag
    // there, rows could not be reordered by dragging.
    EXPECT_EQ(groups.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_EQ(items.flags(QModelIndex()), Qt::ItemIsDropEnabled);

    items.sortColumn(0, false);
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("f,e,d,c,b,a"));
    std::unique_ptr<QMimeData> drag(rowsOf(&items, {0, 1}));
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->hasFormat(QString::fromLatin1(SortboxTableModel::kRowType)));
    // Row 6 is the position after the last of the six rows. Rows 0 and 1 are f and e after the
    // descending sort, and they move to the end in that order.
    EXPECT_TRUE(items.dropMimeData(drag.get(), Qt::CopyAction, 6, 0, QModelIndex()));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("d,c,b,a,f,e"));
    box.addGroup(QStringLiteral("G"), QString());
    groups.reload();
    // Back to group 0, All, so that the item table lists the whole library and its row 0 is d.
    box.setCurrentGroup(0);
    items.reload();
    std::unique_ptr<QMimeData> toGroup(rowsOf(&items, {0}));
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item, not between two
    // rows. Row 1 is the new group G.
    EXPECT_TRUE(groups.dropMimeData(toGroup.get(), Qt::CopyAction, -1, -1, groups.index(1, 0)));
    EXPECT_EQ(names(box.gGroupDicArray()[1]->Array), QStringLiteral("d"));
    box.removeRows(Sortbox::ItemTable, {0, 1});
    items.reload();
    // Undoes everything back to the filled state. The model is reloaded after each step because
    // the library is changed directly, behind the model's back.
    while (box.myUndo())
        items.reload();
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b,c,d,e,f"));
    EXPECT_TRUE(items.setData(items.index(0, 2), QStringLiteral("memo")));
    // Column 0 holds the name, and b already belongs to another item, so the edit is refused.
    EXPECT_FALSE(items.setData(items.index(0, 0), QStringLiteral("b"))) << "a duplicate";

    // Rows of another library are refused.
    Sortbox other;
    fill(other, "xy");
    SortboxTableModel foreign(other, Sortbox::ItemTable);
    std::unique_ptr<QMimeData> theirs(rowsOf(&foreign, {0}));
    // Both the query and the drop itself must refuse, since a drop can be called without asking
    // first.
    EXPECT_FALSE(items.canDropMimeData(theirs.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(items.dropMimeData(theirs.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    EXPECT_EQ(box.gItemDicArray().size(), 6u);
    EXPECT_FALSE(groups.mimeData({groups.index(0, 0)})) << "All never moves";
}

TEST_F(SortboxWindowTest, SyntheticDropsThroughTheViews) {
    Sortbox box;
    fill(box);
    SortboxWindow window(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* items = window.tableView();
    // Rows 0-2 dropped between rows 4 and 5: [d, e, a, b, c, f].
    const QRect row5 = items->visualRect(window.itemModel()->index(5, 0));
    // One pixel below the top edge of row 5 counts as above that row, so the drop inserts before
    // f; the row's centre would mean a drop onto it. The temporary mime data lives until the end
    // of this statement, which covers the whole drop.
    dropAt(items, std::unique_ptr<QMimeData>(rowsOf(window.itemModel(), {0, 1, 2})).get(), QPoint(row5.center().x(), row5.top() + 1));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("d,e,a,b,c,f"));
    // Rows 0 and 5 dropped between rows 2 and 3: [e, a, d, ...] from the new order.
    box.myUndo();
    // The undo went straight to the library, so the view must be reloaded before its rows and
    // rectangles are used again.
    window.reloadData();
    const QRect row3 = items->visualRect(window.itemModel()->index(3, 0));
    dropAt(items, std::unique_ptr<QMimeData>(rowsOf(window.itemModel(), {0, 5})).get(), QPoint(row3.center().x(), row3.top() + 1));
    // The undo restored a to f, so the dragged rows are a and f, and they land before d.
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("b,c,a,f,d,e"));

    // Items dropped onto a group row: added there; onto a logic group: refused.
    box.addGroup(QStringLiteral("G"), QString());
    window.reloadData();
    QTableView* groups = window.groupView();
    const QRect g1 = groups->visualRect(window.groupModel()->index(1, 0));
    box.setCurrentGroup(0);
    window.itemModel()->reload();
    // The centre of the group's row makes this a drop onto G. Item row 0 is b in the present
    // order, and G receives it.
    dropAt(groups, std::unique_ptr<QMimeData>(rowsOf(window.itemModel(), {0})).get(), g1.center());
    EXPECT_EQ(names(box.gGroupDicArray()[1]->Array), QStringLiteral("b"));
}

TEST_F(SortboxWindowTest, ShowToggleAndUndoKeys) {
    Sortbox box;
    box.setMode(Sortbox::SequenceMode);
    auto a = std::make_shared<Sequence>(), b = std::make_shared<Sequence>();
    a->gSequenceName() = QStringLiteral("a");
    b->gSequenceName() = QStringLiteral("b");
    box.setDicArray({a, b}, {a, b});
    SortboxWindow window(box);
    window.setMode(Sortbox::SequenceMode);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.okButton()->isVisible());
    EXPECT_FALSE(window.searchField()->isVisible());
    EXPECT_EQ(window.itemModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Show"));
    QTableView* t = window.tableView();
    // Column 1 is the Show column, and row 1 is sequence b. The clicks flip its Contents, first to
    // NO and then back to YES.
    const QRect cell = t->visualRect(window.itemModel()->index(1, 1));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(box.gItemDicArray()[1]->Contents, QStringLiteral("NO"));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(box.gItemDicArray()[1]->Contents, QStringLiteral("YES"));

    // A drop is a library change; Ctrl+Z takes it back in the library.
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {1}, 0, false);
    window.reloadData();
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("b,a"));
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b"));
    // With Shift the same key redoes the move.
    QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("b,a"));
}

TEST_F(SortboxWindowTest, SelectionSheetOnTheDocumentWindow) {
    alxtest::PrivateDefaults defaults;
    MyDocument::initialize(*defaults);
    DocumentController controller(*defaults);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.fas"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(">a\nACGT\n>b\nACGA\n>c\nAGGA\n");
    f.close();
    MyDocumentWindow* w = controller.openDocument(path);
    ASSERT_TRUE(w);
    MyDocument* doc = w->document();
    // The count before the sheet opens. Changes inside the sheet must not add to it; only OK may.
    const qsizetype steps = doc->undoCount();
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("selectSequence:"))->isEnabled());
    w->action(QStringLiteral("selectSequence:"))->trigger();
    SortboxWindow* sheet = w->sequenceCommands()->sortboxWindow();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    // While the sheet is up its library holds the rows and the document shows none, so commands
    // such as addConsensus: are disabled.
    EXPECT_TRUE(doc->factorDic().gSequenceArray.empty());
    w->validateMenuItems();
    EXPECT_FALSE(w->action(QStringLiteral("addConsensus:"))->isEnabled());

    // The document's undo goes to the library while the sheet is up.
    Sortbox& box = w->sequenceCommands()->sortbox();
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {2}, 0, false);
    w->validateMenuItems();
    // The drop had made the order c,a,b. The undo restores a,b,c in the library and leaves the
    // document's own history alone.
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b,c"));
    EXPECT_EQ(doc->undoCount(), steps);

    // Cancel hands all three rows back to the document without an undo step.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 3u);
    EXPECT_EQ(doc->undoCount(), steps);

    w->action(QStringLiteral("selectSequence:"))->trigger();
    // Hides b, and the drop then moves c to the front. OK passes on only the shown rows in their
    // new order, c,a, as a single undo step.
    box.toggleShown(1);
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {2}, 0, false);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    QStringList shown;
    for (const auto& s : doc->factorDic().gSequenceArray)
        shown << s->gSequenceName();
    EXPECT_EQ(shown.join(QLatin1Char(',')), QStringLiteral("c,a"));
    EXPECT_EQ(doc->undoCount(), steps + 1);
    w->validateMenuItems();
    EXPECT_TRUE(w->action(QStringLiteral("deleteInvSeq:"))->isEnabled());
    answer = 0;
    w->action(QStringLiteral("deleteInvSeq:"))->trigger();
    // The hidden row b was still kept in gSuperSeqArray after OK; deleting the invisible rows
    // leaves two.
    EXPECT_EQ(doc->factorDic().gSuperSeqArray.size(), 2u);
    EXPECT_TRUE(alerts.contains(QStringLiteral("Alignarix: 1 invisible sequence was deleted.")));
    w->close();
}

TEST_F(SortboxWindowTest, LogicPicturesFillWhatTheOperationKeeps) {
    QImage image[4];
    // The loop index serves both as the operation and as the slot in image, so the Logic values
    // tested below must lie from 0 to 3.
    for (int op = 0; op < 4; ++op) {
        QSvgRenderer svg(logicPicture(op));
        ASSERT_TRUE(svg.isValid()) << op;
        image[op] = QImage(200, 100, QImage::Format_RGB32);
        // Whatever the picture leaves unpainted stays white and cannot be taken for the fill
        // colour.
        image[op].fill(Qt::white);
        QPainter p(&image[op]);
        svg.render(&p);
    }
    // The circles: r = 40 around (80, 50) and (120, 50).
    const QPoint overlap(100, 50), onlyFirst(55, 50), onlySecond(145, 50), outside(5, 5);
    auto filled = [&](int op, QPoint p) { return image[op].pixelColor(p) == QColor(0x46, 0x82, 0xc8); };
    EXPECT_TRUE(filled(Logic::AND, overlap));
    EXPECT_FALSE(filled(Logic::AND, onlyFirst));
    EXPECT_FALSE(filled(Logic::AND, onlySecond));
    EXPECT_TRUE(filled(Logic::OR, overlap) && filled(Logic::OR, onlyFirst) && filled(Logic::OR, onlySecond));
    // NOT keeps the first circle without its overlap with the second.
    EXPECT_TRUE(filled(Logic::NOT, onlyFirst));
    EXPECT_FALSE(filled(Logic::NOT, overlap) || filled(Logic::NOT, onlySecond));
    EXPECT_FALSE(filled(Logic::XOR, overlap));
    EXPECT_TRUE(filled(Logic::XOR, onlyFirst) && filled(Logic::XOR, onlySecond));
    for (int op = 0; op < 4; ++op)
        EXPECT_FALSE(filled(op, outside));
    EXPECT_TRUE(logicPicture(Logic::None).isEmpty());
}

TEST_F(SortboxWindowTest, LibraryFileWindowSavesOpensAndRefuses) {
    QTemporaryDir dir;
    auto* window = new LibraryFileWindow;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The reference stays valid through newLibrary and openFile below, which replace the contents
    // of the same Sortbox.
    Sortbox& box = window->library()->sortbox();
    EXPECT_FALSE(window->isChanged());
    window->library()->groupView()->selectRow(0); // looking is no change
    EXPECT_FALSE(window->isChanged());
    // addItem gives a false result when the item was added, hence the negated assertion.
    ASSERT_FALSE(box.addItem(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("m")));
    EXPECT_TRUE(window->isChanged());
    EXPECT_TRUE(window->isWindowModified());
    const QString path = dir.filePath(QStringLiteral("lib.sbxf"));
    ASSERT_TRUE(window->saveTo(path));
    EXPECT_FALSE(window->isChanged());

    const QString bad = dir.filePath(QStringLiteral("bad.sbxf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no library\n");
    f.close();
    EXPECT_FALSE(window->openFile(bad));
    EXPECT_EQ(alerts.last(), QStringLiteral("Sortbox: This file is not an item library."));
    // A refused file must leave the present library in place, so the item added above is still
    // there.
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a")) << "nothing changed";

    // Emptied first, so that finding a again after the next openFile shows that it was read from
    // the saved file.
    window->newLibrary();
    EXPECT_TRUE(box.gItemDicArray().empty());
    ASSERT_TRUE(window->openFile(path));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a"));
    // The table model must follow the load without a reload by the caller.
    EXPECT_EQ(window->library()->itemModel()->rowCount(), 1);
    window->close();
}
