// Library and repeat finds from the find sheet, and the find-results sheet: table, filter, overview, CSV.
#include "ui/find/FindViewWindow.h"
#include "document/MyDocument.h"
#include "formats/LibraryArchive.h"
#include "library/SortboxMessages.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/FindWindow.h"
#include "ui/MyDocumentWindow.h"
#include "ui/WindowFixture.h"
#include "ui/WorkerGate.h"
#include "ui/library/LogicWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class LibraryFindSheet : public alxtest::WindowFixture {
protected:
    MyDocumentWindow* open(const QByteArray& fasta) {
        MyDocumentWindow* w = openFasta(fasta);
        if (w) {
            w->action(QStringLiteral("showFindWindow:"))->trigger();
            sheet = w->findWindow();
        }
        return w;
    }
    bool find() {
        QSignalSpy ended(sheet, &FindWindow::findEnded);
        sheet->findOK()->click();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();
        if (!alerts.isEmpty()) return false; // refused before it started
        return ended.count() > 0 || ended.wait(10000);
    }
    // A library file of one group with these items.
    QString library(const std::vector<std::pair<QString, QString>>& items) {
        LibraryDicPtr root = LibraryDic::makeRoot(QStringLiteral("All"));
        LibraryDicPtr group = LibraryDic::makeGroup(QStringLiteral("enzymes"));
        for (const auto& [name, term] : items)
            group->Array.push_back(LibraryDic::makeItem(name, term, QString()));
        root->Array.push_back(group);
        const QString path = dir.filePath(QStringLiteral("lib.sbxf"));
        QString error;
        EXPECT_TRUE(writeLibraryFile(path, root, &error)) << error.toStdString();
        return path;
    }
    // The library cell with a file; OK in the Logic window chooses its first group.
    void chooseGroup(const QString& path, bool ok = true) {
        sheet->setOpenPanel([path] { return path; });
        sheet->findMatrix()->button(2)->click();
        if (!ok) return;
        ASSERT_TRUE(sheet->logicWindow());
        ASSERT_TRUE(sheet->logicWindow()->isVisible());
        sheet->logicWindow()->group1()->setCurrentIndex(1); // the group after All
        sheet->logicWindow()->closeWindow();
    }
    QStringList column(FindViewWindow* v, int c) {
        QStringList s;
        for (int r = 0; r < v->model()->rowCount(); ++r)
            s << v->model()->index(r, c).data().toString();
        return s;
    }
    FindWindow* sheet = nullptr;
};

TEST_F(LibraryFindSheet, LibraryGroupFindOpensTheResults) {
    MyDocumentWindow* w = open(">one\nTTGAATTCAAGGATCCTT\n>two\nGGATCCAAAAAA\n");
    ASSERT_TRUE(w);
    chooseGroup(library({{"EcoRI", "GAATTC"}, {"BamHI", "GGATCC"}, {"none", "CCCCCCCC"}}));
    EXPECT_EQ(sheet->findMatrix()->checkedId(), 2);
    EXPECT_FALSE(sheet->findTerm2()->isVisible());
    sheet->fingPercent1()->setText(QStringLiteral("100"));
    ASSERT_TRUE(find());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(sheet->isVisible());
    FindViewWindow* v = sheet->findView();
    ASSERT_TRUE(v && v->isVisible());
    EXPECT_EQ(column(v, 0), QStringList({"EcoRI", "BamHI", "BamHI", "EcoRI", "BamHI", "BamHI"}));
    EXPECT_EQ(column(v, 3).count(QStringLiteral("3'->5'")), 3);
    v->groupFindMatrix()->button(9)->click();
    EXPECT_EQ(column(v, 0), QStringList({"none"}));
    EXPECT_FALSE(v->makeBOXButton()->isEnabled());

    // Selected hits become boxes in one undo step; hidden then as equal to a box.
    v->groupFindMatrix()->button(0)->click();
    const qsizetype undo = w->document()->undoCount();
    v->dpTable()->selectRow(0);
    EXPECT_TRUE(v->makeBOXButton()->isEnabled());
    v->makeBOXButton()->click();
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    ASSERT_EQ(w->document()->factorDic().gBoxArray.size(), 1u);
    EXPECT_EQ(w->document()->factorDic().gBoxArray[0]->Comment, QStringLiteral("EcoRI"));
    v->hideEq2BOX()->click(); // both strands of the palindrome equal the box
    EXPECT_EQ(v->model()->rowCount(), 4);
    v->closeButton()->click();
    EXPECT_FALSE(v->isVisible());
}

TEST_F(LibraryFindSheet, BadLibraryFileAndEmptyLists) {
    MyDocumentWindow* w = open(">one\nTTGAATTCAAGG\n");
    ASSERT_TRUE(w);
    const QString bad = dir.filePath(QStringLiteral("bad.sbxf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library at all");
    f.close();
    chooseGroup(bad, false);
    EXPECT_EQ(alerts, QStringList{sortboxText(QStringLiteral("notLibraryFile"))});
    EXPECT_EQ(sheet->findMatrix()->checkedId(), 0);
    EXPECT_TRUE(sheet->isVisible());
    // Cancelling the panel changes nothing.
    sheet->setOpenPanel([] { return QString(); });
    sheet->findMatrix()->button(2)->click();
    EXPECT_EQ(sheet->findMatrix()->checkedId(), 0);

    // Mode 4 with two empty terms: said, nothing searched, the sheet ready.
    alerts.clear();
    sheet->findMatrix()->button(4)->click();
    sheet->findTerm1()->clear();
    sheet->findTerm2()->clear();
    sheet->findOK()->click();
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("noSearchItems"))});
    EXPECT_TRUE(sheet->findOK()->isEnabled());
    // A notation past the limit: an alert naming it.
    alerts.clear();
    sheet->findTerm1()->setText(QStringLiteral("[0,ACGT,100000000]"));
    sheet->findOK()->click();
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("repeatTooMany"))});
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("10,000")));
    EXPECT_FALSE(sheet->findView());
}

// A one-item group without a hit: the results list it as not found.
TEST_F(LibraryFindSheet, RepeatFindWithoutHitListsTheItem) {
    MyDocumentWindow* w = open(">one\nTTGAATTCAAGG\n");
    ASSERT_TRUE(w);
    sheet->findMatrix()->button(4)->click();
    sheet->findTerm1()->setText(QStringLiteral("[5,CA,6]"));
    sheet->findTerm2()->clear();
    ASSERT_TRUE(find());
    FindViewWindow* v = sheet->findView();
    ASSERT_TRUE(v && v->isVisible());
    EXPECT_EQ(v->model()->rowCount(), 0);
    v->groupFindMatrix()->button(9)->click();
    EXPECT_EQ(column(v, 0), QStringList({"(CA)5", "(CA)6"}));
    EXPECT_EQ(column(v, 3), QStringList({"ND", "ND"}));
}

// Cancel while the workers run: no results, OK and the bar back, and the next find runs.
TEST_F(LibraryFindSheet, CancelReturnsTheSheet) {
    QByteArray fasta;
    for (int i = 0; i < 30; ++i)
        fasta += ">r" + QByteArray::number(i) + "\nTTGAATTCTTACGTACGTAC\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w);
    alxtest::WorkerGate gate;
    sheet->setThreads(1);
    sheet->setWorkerProgressHook(gate.hook());
    sheet->findMatrix()->button(4)->click();
    sheet->findTerm1()->setText(QStringLiteral("GAATT[1,C,3]"));
    QSignalSpy ended(sheet, &FindWindow::findEnded);
    sheet->findOK()->click();
    ASSERT_TRUE(gate.waitReached());
    EXPECT_FALSE(sheet->findOK()->isEnabled());
    sheet->findClose()->click();
    gate.release();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findOK()->isEnabled());
    EXPECT_FALSE(sheet->findView()->isVisible());
    sheet->setWorkerProgressHook({});
    ASSERT_TRUE(find());
    EXPECT_EQ(sheet->findView()->model()->rowCount(), 60); // GAATTC, forward and complementary, in 30 rows
}

// Closing the document while a repeat find runs cancels it and joins its worker; no results sheet.
TEST_F(LibraryFindSheet, ClosingTheDocumentEndsALibraryFind) {
    MyDocumentWindow* w = open(">a\nTTGAATTCTT\n>b\nTTGAATTCTT\n");
    ASSERT_TRUE(w);
    std::atomic<bool> reached{false}, finished{false};
    sheet->setThreads(1);
    sheet->setWorkerProgressHook([&](double) {
        if (reached.exchange(true)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    sheet->findMatrix()->button(4)->click();
    sheet->findTerm1()->setText(QStringLiteral("GAATT[1,C,2]"));
    sheet->findOK()->click();
    QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 10000);
    const QPointer<FindWindow> held = sheet; // it may end with the window
    w->close();
    EXPECT_TRUE(finished.load()); // joined
    if (held) {
        EXPECT_FALSE(held->isFinding());
    }
    QTest::qWait(50); // the outcome on its way is dropped with the window
    if (held) {
        EXPECT_FALSE(held->findView()->isVisible());
    }
    EXPECT_TRUE(alerts.isEmpty());
}

// The CSV in CP932 read back by Debian's python3 csv module: the cells and one empty field for the trailing ",".
TEST_F(LibraryFindSheet, CsvReadBackByPython) {
    MyDocumentWindow* w = open(">one\nTTGAATTCAAGGATCCTT\n");
    ASSERT_TRUE(w);
    chooseGroup(library({{"Eco,RI", "GAATTC"}, {"say \"Bam\"", "GGATCC"}, {QStringLiteral("制限酵素"), "AAGG"}}));
    ASSERT_TRUE(find());
    FindViewWindow* v = sheet->findView();
    ASSERT_TRUE(v);
    const QString path = dir.filePath(QStringLiteral("hits.csv"));
#if defined(ALIGNARIX32)
    v->setSavePanel([this] { return dir.filePath(QStringLiteral("hits")); }); // ".csv" is appended
#else
    v->setSavePanel([path] { return path; });
#endif
    v->saveButton()->click();
    EXPECT_TRUE(alerts.isEmpty());
    bool ok = false;
    const QByteArray out =
        alxtest::runProgram(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"),
                             QStringLiteral("import csv,sys\n"
                                            "for r in csv.reader(open(sys.argv[1], encoding='cp932', newline='')):\n"
                                            "    print(len(r), '|'.join(r))\n"),
                             path},
                            {}, &ok);
    ASSERT_TRUE(ok);
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + v->model()->rowCount());
    EXPECT_EQ(lines[0], QStringLiteral("6 Item|Term|Column|Direction|Identity|"));
    EXPECT_TRUE(lines.contains(QStringLiteral("6 Eco,RI|GAATTC|3|5'->3'|1.00 (6/6)|")));
    EXPECT_TRUE(lines.contains(QStringLiteral("6 say \"Bam\"|GGATCC|11|3'->5'|1.00 (6/6)|")));
    EXPECT_TRUE(lines.contains(QStringLiteral("6 制限酵素|AAGG|9|5'->3'|1.00 (4/4)|")));

    // A directory that is not there: said, nothing written.
    alerts.clear();
    EXPECT_FALSE(v->writeCSV(dir.filePath(QStringLiteral("no/such/dir/x.csv"))));
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("csvNotWritten"))});
}

TEST_F(LibraryFindSheet, CsvOffersUtf8ForCharactersShiftJisLacks) {
    MyDocumentWindow* w = open(">one\nTTGAATTCAAGG\n");
    ASSERT_TRUE(w);
    chooseGroup(library({{QStringLiteral("Eco 🧬"), "GAATTC"}}));
    ASSERT_TRUE(find());
    FindViewWindow* v = sheet->findView();
    const QString path = dir.filePath(QStringLiteral("u.csv"));
    press = QStringList{QStringLiteral("Cancel")};
    EXPECT_FALSE(v->writeCSV(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("csvNotShiftJIS"))});
    press.clear(); // the first button: UTF-8
    EXPECT_TRUE(v->writeCSV(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Eco 🧬,GAATTC,3,")));
}

// The overview on screen: a "3'->5'" triangle points left and sits below the forward one; clicks select and
// deselect its row and show the match.
TEST_F(LibraryFindSheet, OverviewPixelsAndClicks) {
    MyDocumentWindow* w = open(">one\nCCCCCCCCCCCCCCCCCCCCCGTTCCCCCCCCCCCCCCCCCCCCCCCCCCC\n");
    ASSERT_TRUE(w);
    w->document()->factorDic().gFindColorF = Color::rgb(1, 0, 0, 1);
    w->document()->factorDic().gFindColorR = Color::rgb(0, 0.8f, 0, 1);
    chooseGroup(library({{"rv", "AACG"}, {"fw", "TTCCCCCCCCCC"}}));
    ASSERT_TRUE(find());
    FindViewWindow* v = sheet->findView();
    ASSERT_TRUE(v);
    FindViewOverview* o = v->overview();
    o->resize(420, 160);
    QApplication::processEvents();
    const QImage image = o->grab().toImage();
    image.save(dir.filePath(QStringLiteral("overview.png")));
    if (qEnvironmentVariableIsSet("ALX_KEEP_PICTURES")) image.save(QStringLiteral("/tmp/findview_overview.png"));
    // Red (forward) and green (complementary) outline pixels: green lies below red, and its tip is left.
    int redTop = -1, greenTop = -1, greenLeft = 10000, greenRightAtMid = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 60 && redTop < 0) redTop = y;
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) {
                if (greenTop < 0) greenTop = y;
                greenLeft = std::min(greenLeft, x);
                greenRightAtMid = std::max(greenRightAtMid, x);
            }
        }
    ASSERT_GE(redTop, 0);
    ASSERT_GE(greenTop, 0);
    EXPECT_GT(greenTop, redTop + 20);
    const FindView::OverviewGeometry g = o->geometry();
    const FindView::Triangle* rv = nullptr;
    for (const FindView::Triangle& t : g.triangles)
        if (!t.forward) rv = &t;
    ASSERT_TRUE(rv);
    EXPECT_NEAR(greenLeft, rv->tipX, 2);
    EXPECT_NEAR(greenRightAtMid, rv->sideX, 2);

    // A click inside the triangle selects its row and shows the term as CGTT; again deselects; outside nothing.
    const QPoint inside(int(rv->sideX) - 2, o->height() - int(rv->centerY));
    QTest::mouseClick(o, Qt::LeftButton, {}, inside);
    if (qEnvironmentVariableIsSet("ALX_KEEP_PICTURES")) v->grab().save(QStringLiteral("/tmp/findview_sheet.png"));
    ASSERT_EQ(v->dpTable()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(v->dpText3()->text(), QStringLiteral("CGTT"));
    EXPECT_EQ(v->dpText()->text(), QStringLiteral("CGTT"));
    EXPECT_EQ(v->dpText2()->text(), QStringLiteral("****"));
    EXPECT_EQ(v->dpText3()->font().family(), QStringLiteral("Courier"));
    QTest::mouseClick(o, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(v->dpTable()->selectionModel()->selectedRows().isEmpty());
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(v->dpTable()->selectionModel()->selectedRows().isEmpty());
}

} // namespace
