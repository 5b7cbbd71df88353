// The find sheet on a document window: finds, their alerts and follow-ups, cancelling, stepping, clearing.
#include "ui/FindWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/WindowFixture.h"
#include "ui/WorkerGate.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Builds an expected alert from the same message table the program reads, so expectations follow
// the wording. With a count, "%d" becomes that number, as in text("Found", 2); the default of -1
// leaves the message untouched, while 0 would still be filled in.
QString text(const char* key, qint64 count = -1) {
    QString t = Messages::text(QString::fromLatin1(key));
    if (count >= 0) t.replace(QLatin1String("%d"), QString::number(count));
    return t;
}

class FindSheet : public alxtest::WindowFixture {
protected:
    // Goes through the menu action rather than creating the sheet. When the document fails to
    // open, sheet is left as it was, so callers assert on the returned window before they touch
    // sheet.
    MyDocumentWindow* open(const QByteArray& fasta) {
        MyDocumentWindow* w = openFasta(fasta);
        if (w) {
            w->action(QStringLiteral("showFindWindow:"))->trigger();
            sheet = w->findWindow();
        }
        return w;
    }
    // setText() does not emit editingFinished, so filling the fields does not count as a user
    // leaving them; a test that needs that emits the signal itself. The mode button is clicked
    // last, once the terms are in place.
    void fill(const char* term1, const char* percent = "100", qint64 mode = 0, const char* term2 = "") {
        sheet->findTerm1()->setText(QString::fromLatin1(term1));
        sheet->findTerm2()->setText(QString::fromLatin1(term2));
        sheet->fingPercent1()->setText(QString::fromLatin1(percent));
        sheet->findMatrix()->button(int(mode))->click();
    }
    // Presses the start button and waits until the find's outcome is handled.
    bool find() {
        // The spy has to exist before the click, because a find may end inside it. wait() sees
        // just signals that arrive after it is called, hence the look at count() first.
        QSignalSpy ended(sheet, &FindWindow::findEnded);
        sheet->findOK()->click();
        return ended.count() > 0 || ended.wait(10000);
    }
    // Reduces hits to their first and last column, 1-based and inclusive: GAATTC in TTGAATTC gives
    // {3, 8}. The row is not part of the pair.
    static std::vector<std::pair<qint64, qint64>> columns(const FindDicArray& a) {
        std::vector<std::pair<qint64, qint64>> out;
        for (const FindDicPtr& h : a)
            out.emplace_back(h->charNo, h->charNo2);
        return out;
    }

    // Null until open() has run; each later open() points it at the new window's sheet.
    FindWindow* sheet = nullptr;
};

} // namespace

TEST_F(FindSheet, FindsAndTheirFollowUps) {
    // One find and the state expected after it. press holds button titles separated by commas,
    // alerts the messages in the order they appear, and F and R the columns of the forward and
    // reverse hits.
    struct Case {
        const char* name;
        qint64 mode;
        const char* term1;
        const char* term2;
        const char* press;
        QStringList alerts;
        std::vector<std::pair<qint64, qint64>> F, R;
        const char* residues; // of the first row afterwards
        size_t boxes;
        bool sheetOpen;
        bool trims = false; // a read with 12 "N" and two sites
    };
    // GAATTC is its own reverse complement, so its one site at 3 to 8 counts once per strand and
    // "Found" says 2. TTTTA lies at 9 to 13 on the forward strand alone, which makes 3. Replacing
    // six residues by the seven of GGATCCA stretches the hit to 3 to 9 and leaves no reverse hits.
    // Trimming cuts the two T at either end, yet the hits keep columns 3 to 8 and 21 to 26.
    const std::vector<Case> cases = {
        {"both strands", 0, "GAATTC", "", "OK", {text("Found", 2)}, {{3, 8}}, {{3, 8}}, "TTGAATTCTTTTACGT", 0, false},
        {"two terms",
         0,
         "GAATTC",
         "TTTTA",
         "OK",
         {text("Found", 3)},
         {{3, 8}, {9, 13}},
         {{3, 8}},
         "TTGAATTCTTTTACGT",
         0,
         false},
        {"not found", 0, "GGGTTT", "", "OK", {text("notFound")}, {}, {}, "TTGAATTCTTTTACGT", 0, true},
        {"boxes", 0, "GAATTC", "", "make BOX", {text("Found", 2)}, {{3, 8}}, {{3, 8}}, "TTGAATTCTTTTACGT", 2, false},
        {"replace", 3, "GAATTC", "GGATCCA", "OK", {text("Found2", 2)}, {{3, 9}}, {}, "TTGGATCCATTTTACGT", 0, false},
        {"replace declined",
         3,
         "GAATTC",
         "GGATCC",
         "Cancel",
         {text("Found2", 2)},
         {{3, 8}},
         {{3, 8}},
         "TTGAATTCTTTTACGT",
         0,
         false},
        {"replace by no residues",
         3,
         "GAATTC",
         "G C",
         "OK",
         {text("Found2", 2), text("replaceNotResidues")},
         {{3, 8}},
         {{3, 8}},
         "TTGAATTCTTTTACGT",
         0,
         false},
        {"trimming, terms left",
         0,
         "GAATTC",
         "",
         "Trimming,Leave search terms",
         {text("Found", 4), text("Trimming")},
         {{3, 8}, {21, 26}},
         {{3, 8}, {21, 26}},
         "GAATTCNNNNNNNNNNNNGAATTC",
         0,
         false,
         true},
#if !defined(ALIGNARIX32)
        {"unequal terms together", 1, "ACGT", "ACG", "OK", {text("andString")}, {}, {}, "TTGAATTCTTTTACGT", 0, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocumentWindow* w =
            open(c.trims ? ">a\nTTGAATTCNNNNNNNNNNNNGAATTCTT\n>b\nCCCCCCCC\n" : ">a\nTTGAATTCTTTTACGT\n>b\nCCCCCCCC\n");
        ASSERT_TRUE(w);
        ASSERT_TRUE(sheet->isVisible());
        // The fixture lives through the whole loop, so messages of the case before would otherwise
        // be compared with this one's.
        alerts.clear();
        // "Trimming,Leave search terms" becomes two titles, for the "Found" alert and the
        // follow-up it leads to.
        press = QString::fromLatin1(c.press).split(QLatin1Char(','));
        fill(c.term1, "100", c.mode, c.term2);
        if (c.trims) sheet->findWithCode()->setChecked(false); // "N" matches nothing but "N"
        // Both values are taken before the find: the undo count to measure the steps it adds, the
        // residues to compare with after the undo.
        const qsizetype undo = w->document()->undoCount();
        const QByteArray original = w->document()->factorDic().gSequenceArray[0]->gSequence();
        // Nothing is waited for in this mode: the alert must already be recorded when click()
        // returns.
        if (c.mode == 1)
            sheet->findOK()->click(); // stopped before it starts
        else
            ASSERT_TRUE(find());
        // A reference and not a copy, so the checks after myUndo() further down read the restored
        // state through the same d.
        const FactorDic& d = w->document()->factorDic();
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(columns(d.gFindDicArrayF), c.F);
        EXPECT_EQ(columns(d.gFindDicArrayR), c.R);
        EXPECT_EQ(d.gSequenceArray[0]->gSequence(), QByteArray(c.residues));
        EXPECT_EQ(d.gSequenceArray[1]->gSequence(), QByteArray("CCCCCCCC"));
        EXPECT_EQ(d.gBoxArray.size(), c.boxes);
        EXPECT_EQ(sheet->isVisible(), c.sheetOpen);
        // A find with hits adds one step even when a replacement, boxes or trimming follow it; a
        // find without hits adds none.
        EXPECT_EQ(w->document()->undoCount(), undo + (c.F.empty() ? 0 : 1)); // one step, whatever followed
        // A find that ran records its term even if nothing matched, as "not found" shows. The
        // refused one must leave the stored term empty.
        EXPECT_EQ(d.gFindTerm1, c.mode == 1 ? QString() : QString::fromLatin1(c.term1));
        // The single site yields one box per strand, the forward one first.
        if (c.boxes > 0) {
            EXPECT_EQ(d.gBoxArray[0]->Comment, QStringLiteral("Find result (Fw)"));
            EXPECT_EQ(d.gBoxArray[1]->Comment, QStringLiteral("Find result (Rv)"));
        }
        if (!c.F.empty()) {
            // One undo brings back the rows and records as they were before the find.
            ASSERT_TRUE(w->document()->myUndo());
            EXPECT_EQ(d.gSequenceArray[0]->gSequence(), original);
            // Trimming takes residues off the front of the row, so the space before it is checked
            // along with the residues.
            EXPECT_EQ(d.gSequenceArray[0]->gFrontSpace(), 0);
            EXPECT_TRUE(d.gFindDicArrayF.empty() && d.gFindDicArrayR.empty() && d.gBoxArray.empty());
        }
        w->close();
    }
}

// Typed numbers read the same in every locale; count and percent follow each other.
TEST_F(FindSheet, NumbersAreReadTheSameInEveryLocale) {
    // A default-constructed QLocale copies the current default, kept here to be put back at the
    // end. German writes the decimal separator as a comma, so "50.5" read by that locale's rules
    // would not be fifty and a half.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MyDocumentWindow* w = open(">a\nACGTTTTTACCTTTTT\n");
    ASSERT_TRUE(w);
    fill("ACGT", "50.5");
    // Stands for the user leaving the field, which setText() does not signal.
    Q_EMIT sheet->fingPercent1()->editingFinished();
    EXPECT_EQ(sheet->findNum1()->text(), QStringLiteral("3")); // 2.02 + 0.999
    // The other direction: 2 of the term's 4 residues are 50 percent.
    sheet->findNum1()->setText(QStringLiteral("2"));
    Q_EMIT sheet->findNum1()->editingFinished();
    EXPECT_EQ(sheet->fingPercent1()->text(), QStringLiteral("50"));
    sheet->fingPercent1()->setText(QStringLiteral("62.5"));
    Q_EMIT sheet->fingPercent1()->editingFinished();
    // 62.5 percent of 4 is 2.5; adding 0.999 and cutting off the fraction gives 3, so a part of a
    // residue asks for a whole one.
    EXPECT_EQ(sheet->findNum1()->text(), QStringLiteral("3"));
    // A count over the term's length is reset, with an alert.
    sheet->findNum1()->setText(QStringLiteral("9"));
    Q_EMIT sheet->findNum1()->editingFinished();
    EXPECT_EQ(sheet->findNum1()->text(), QStringLiteral("4"));
    EXPECT_EQ(alerts, QStringList{text("countOverLength")});
    // With the last residues on and no count, the term's length is used.
    alerts.clear();
    sheet->findUse3()->setChecked(true);
    EXPECT_EQ(sheet->use3Text()->text(), QStringLiteral("4"));

    sheet->findUse3()->setChecked(false);
    // No editingFinished this time, so the count must follow the percentage through the find
    // itself: the field last showed 4, and 3 is expected in the document.
    sheet->fingPercent1()->setText(QStringLiteral("62.5"));
    ASSERT_TRUE(find());
    const FactorDic& d = w->document()->factorDic();
    // The percentage is kept as typed, not recalculated from the rounded count, which would give
    // 75.
    EXPECT_EQ(d.gFindPercent1, 62.5);
    EXPECT_EQ(d.gFindNum1, 3);
    // ACGT, and ACCT with one mismatch; and on the other strand ACGT once more.
    EXPECT_EQ(columns(d.gFindDicArrayF), (std::vector<std::pair<qint64, qint64>>{{1, 4}, {9, 12}}));
    // The alert counts both strands, so the expected number is taken from the two arrays together.
    EXPECT_EQ(alerts, QStringList{text("Found", qint64(d.gFindDicArrayF.size() + d.gFindDicArrayR.size()))});
    // The default locale belongs to the whole process and would carry over into later tests.
    QLocale::setDefault(before);
}

TEST_F(FindSheet, ModesAndSwitchesShowTheirFields) {
    MyDocumentWindow* w = open(">a\nACGT\n");
    ASSERT_TRUE(w);
    EXPECT_TRUE(sheet->findMatrix()->button(2)->isEnabled());
    EXPECT_TRUE(sheet->findMatrix()->button(4)->isEnabled());
    sheet->findMatrix()->button(4)->click(); // repeats: no count fields
    // isVisible() is also false for any child of a hidden window, so this check means something
    // just while the sheet is open; the line after it confirms that.
    EXPECT_FALSE(sheet->findNum1()->isVisible() || sheet->findNum2()->isVisible());
    EXPECT_TRUE(sheet->findTerm2()->isVisible() && sheet->fingPercent2()->isVisible());
    sheet->findMatrix()->button(3)->click();
    EXPECT_FALSE(sheet->fingPercent2()->isVisible());
    EXPECT_FALSE(sheet->findNum2()->isVisible());
    EXPECT_TRUE(sheet->findTerm2()->isVisible());
    sheet->findMatrix()->button(0)->click();
    EXPECT_TRUE(sheet->fingPercent2()->isVisible() && sheet->findNum2()->isVisible() && sheet->findNum1()->isVisible());

    sheet->findWithCode()->setChecked(true);
    EXPECT_TRUE(sheet->findCodes()->isVisible());
    EXPECT_TRUE(sheet->findWithCodeOnlyTerm()->isEnabled());
    sheet->findWithCode()->setChecked(false);
    EXPECT_FALSE(sheet->findCodes()->isVisible());
    EXPECT_FALSE(sheet->findWithCodeOnlyTerm()->isEnabled());

    // A close while idle closes; in an amino-acid document the nucleotide switches are off and disabled.
    sheet->findClose()->click();
    EXPECT_FALSE(sheet->isVisible());
    // Written straight into the dictionary, with gFindComp on, so that the sheet has to override a
    // stored true when it is shown again.
    w->document()->factorDic().gBioProperty = 1;
    w->document()->factorDic().gFindComp = true;
    w->showFindWindow();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->findComp()->isEnabled() || sheet->findComp()->isChecked());
    EXPECT_FALSE(sheet->findWithCode()->isEnabled());
    EXPECT_FALSE(sheet->findCodes()->isVisible());
}

// A find cancelled half-way changes nothing and leaves the sheet ready for the next find.
TEST_F(FindSheet, ACancelledFindChangesNothing) {
    // Forty equal rows with one GAATTC each, so the find has work left when it is stopped.
    QByteArray fasta;
    for (int i = 0; i < 40; ++i)
        fasta += ">r" + QByteArray::number(i) + "\nTTGAATTCTTACGTACGTAC\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w);
    // Holds the worker inside its progress call until release(), which makes "half-way" a fixed
    // point instead of a matter of timing.
    alxtest::WorkerGate gate;
    // With a single worker, no second one can go on searching while the gate holds the first.
    sheet->setThreads(1);
    sheet->setWorkerProgressHook(gate.hook());
    fill("GAATTC");
    // The archived bytes cover the dictionary as a whole, so a stray change to a stored search
    // term would show up as well as one to the rows or hits.
    const QByteArray before = archiveFactorDic(w->document()->factorDic());
    const qsizetype undo = w->document()->undoCount();
    QSignalSpy ended(sheet, &FindWindow::findEnded);
    sheet->findOK()->click();
    ASSERT_TRUE(gate.waitReached());
    EXPECT_TRUE(sheet->isFinding());
    EXPECT_FALSE(sheet->findOK()->isEnabled()); // no second start meanwhile
    sheet->findClose()->click();                // a press while running cancels
    // Released after the cancel has been asked for; the other way round the worker could reach its
    // end first.
    gate.release();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(archiveFactorDic(w->document()->factorDic()), before);
    EXPECT_EQ(w->document()->undoCount(), undo);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findOK()->isEnabled());
    EXPECT_FALSE(sheet->isFinding());

    // The sheet is usable: the same find runs to its end.
    sheet->setWorkerProgressHook({});
    ASSERT_TRUE(find());
    // 40 rows with one site, each counted on both strands.
    EXPECT_EQ(alerts, QStringList{text("Found", 80)});
    EXPECT_EQ(w->document()->factorDic().gFindDicArrayF.size(), 40u);
    EXPECT_FALSE(sheet->isVisible());
}

// A replacement runs on a worker with progress; the close button cancels it and the document stays as the
// find left it. Run again, it replaces every hit and closes the sheet.
TEST_F(FindSheet, ACancelledReplacementChangesNothing) {
    QByteArray fasta;
    for (int i = 0; i < 40; ++i)
        fasta += ">r" + QByteArray::number(i) + "\nTTACGTAGGACGTACC\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w);
    std::mutex m;
    std::condition_variable cv;
    // Atomic because this thread polls it without taking the mutex; released is guarded by m
    // instead.
    std::atomic<bool> reached{false};
    bool released = false;
    QByteArray found; // the document as the find recorded it, when "Found2" asks
    // Called when "Found2" asks whether to replace. The hits are already recorded by then, so the
    // state archived here is what a cancelled replacement has to leave behind.
    setAlertHook([&](const AlertRequest& r) {
        alerts << r.message;
        found = archiveFactorDic(w->document()->factorDic());
        // Installed from within the alert, so the find before it runs freely and it is the
        // replacement's worker that stops.
        sheet->setWorkerProgressHook([&](double) {
            std::unique_lock<std::mutex> lock(m);
            // Just the first progress call waits; later ones pass straight through.
            if (reached) return;
            reached = true;
            // Waiting gives up the mutex, so the test can set released. The time limit keeps a
            // failed test from hanging its worker for good.
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        });
        // Answering 0 lets the replacement go ahead.
        return 0;
    });
    fill("ACGTA", "100", 3, "ACGTT");
    QSignalSpy ended(sheet, &FindWindow::findEnded);
    sheet->findOK()->click();
    // The macro keeps the event loop turning, which a blocking wait would not: the find's outcome
    // has to be handled here before the replacement can start.
    QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 10000); // the find ends and "Found2" is answered on this thread
    EXPECT_TRUE(sheet->isFinding());
    sheet->findClose()->click();
    {
        // Setting the flag under the mutex means the worker cannot check it, miss the change and
        // then sleep through the notification.
        const std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(10000));
    EXPECT_EQ(alerts, QStringList{text("Found2", 120)}); // two sites a row, and one of the other strand
    EXPECT_EQ(archiveFactorDic(w->document()->factorDic()), found);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isFinding());

    // The old hook has to go too, since it would install the blocking progress hook again at the
    // next "Found2".
    setAlertHook([](const AlertRequest&) { return 0; });
    sheet->setWorkerProgressHook({});
    ASSERT_TRUE(find());
    // Both ACGTA sites, at 3 to 7 and 10 to 14, now end in T. The reverse hit at 2 to 6 is not
    // replaced separately.
    for (const SequencePtr& row : w->document()->factorDic().gSequenceArray)
        EXPECT_EQ(row->gSequence(), QByteArray("TTACGTTGGACGTTCC"));
    EXPECT_EQ(w->document()->factorDic().gFindDicArrayF.size(), 80u);
    EXPECT_FALSE(sheet->isVisible());
}

// Closing the document while a find runs cancels it and waits for its worker.
TEST_F(FindSheet, ClosingTheDocumentEndsARunningFind) {
    MyDocumentWindow* w = open(">a\nTTGAATTCTT\n>b\nTTGAATTCTT\n");
    ASSERT_TRUE(w);
    // The worker writes to these locals by reference, so they must outlive it; close() waiting for
    // the worker is what ensures this.
    std::atomic<bool> reached{false};
    std::atomic<bool> finished{false};
    sheet->setThreads(1);
    sheet->setWorkerProgressHook([&](double) {
        // The first call sleeps for 200 ms and sets finished afterwards. If close() returned
        // without waiting, finished would still be false when it is checked.
        if (reached.exchange(true)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    fill("GAATTC");
    sheet->findOK()->click();
    QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 10000);
    w->close();
    EXPECT_TRUE(finished.load()); // joined
    // The sheet and the document are still read after close(); once the event loop has run below,
    // the checks use alerts alone.
    EXPECT_FALSE(sheet->isFinding());
    EXPECT_TRUE(w->document()->factorDic().gFindDicArrayF.empty());
    QTest::qWait(50); // the outcome on its way is dropped with the window
    EXPECT_TRUE(alerts.isEmpty());
}

// nextFound: centres each hit in turn, forward hits first; clearing empties both arrays without an undo step.
TEST_F(FindSheet, StepsThroughHitsAndClears) {
    // Forty rows of 600 residues do not fit the 700 by 400 window, so stepping has to scroll.
    // replace() counts from 0, which puts the hits at columns 201, 321 and 411, each on a row of
    // its own.
    QByteArray fasta;
    for (int i = 0; i < 40; ++i) {
        QByteArray r(600, 'C');
        if (i == 12) r.replace(200, 4, "ACGT");
        if (i == 25) r.replace(320, 4, "ACGT");
        if (i == 30) r.replace(410, 4, "ACGT");
        fasta += ">r" + QByteArray::number(i) + "\n" + r + "\n";
    }
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w);
    w->resize(700, 400);
    fill("ACGT");
    ASSERT_TRUE(find());
    const FactorDic& d = w->document()->factorDic();
    ASSERT_EQ(d.gFindDicArrayF.size(), 3u);
    ASSERT_EQ(d.gFindDicArrayR.size(), 3u); // ACGT is its own reverse complement
    MyViewWidget* v = w->myView();
    // Compares the vertical position alone, to within one unit. The three rows lie well inside the
    // document, since a row near its top or bottom edge could not be brought to the centre.
    auto centredOn = [&](const FindDicPtr& hit) {
        const QPointF p = v->view().getPointOf(hit->Sequence.get(), hit->charNo);
        return std::abs(v->visibleRect().center().y() - p.y()) <= 1.0;
    };
    // Three forward hits, three reverse ones, then the first again to show that stepping wraps
    // round: at i = 6 the expected number is 6 % 6 = 0.
    const std::vector<FindDicPtr> order = {d.gFindDicArrayF[0], d.gFindDicArrayF[1], d.gFindDicArrayF[2],
                                           d.gFindDicArrayR[0], d.gFindDicArrayR[1], d.gFindDicArrayR[2],
                                           d.gFindDicArrayF[0]};
    for (size_t i = 0; i < order.size(); ++i) {
        w->action(QStringLiteral("nextFound:"))->trigger();
        EXPECT_EQ(w->document()->gFoundNum(), qint64(i % 6));
        EXPECT_TRUE(centredOn(order[i])) << "step " << i;
    }
    w->nextFound(1); // back from the first hit to the last
    EXPECT_EQ(w->document()->gFoundNum(), 5);
    EXPECT_TRUE(centredOn(d.gFindDicArrayR[2]));

    const qsizetype undo = w->document()->undoCount();
    // The successful find closed the sheet, so it is shown again to reach its clear button.
    w->showFindWindow();
    ASSERT_TRUE(sheet->findDelete()->isEnabled());
    sheet->findDelete()->click();
    EXPECT_TRUE(d.gFindDicArrayF.empty() && d.gFindDicArrayR.empty());
    EXPECT_FALSE(sheet->findDelete()->isEnabled());
    EXPECT_EQ(w->document()->undoCount(), undo);
    w->validateMenuItems();
    EXPECT_FALSE(w->action(QStringLiteral("nextFound:"))->isEnabled());
}
