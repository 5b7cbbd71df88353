// Printing and the alignment's EPS picture on a worker, over a snapshot, under a progress sheet with Cancel.
#include "ui/AlignmentOutputJob.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/OutputJobWait.h"
#include "ui/PrintSheetFixture.h"
#include "ui/PrintWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Holds the worker at its first report until released or cancelled.
struct Gate {
    // The worker sets reached and the test sets released; both are atomic because they cross
    // threads.
    std::atomic<bool> reached{false}, released{false};
    std::function<void(const std::atomic<bool>&)> hook() {
        return [this](const std::atomic<bool>& gbContinue) {
            // exchange returns the earlier value, so the first report waits below and later ones
            // pass straight through.
            if (reached.exchange(true)) return;
            // A cancelled job has gbContinue false, which ends the wait without released;
            // otherwise a join would hang on this loop.
            while (gbContinue.load() && !released.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    // Waits for 10000 sleeps of 1 ms, about ten seconds or more, then returns false, so a job that
    // never reports fails the test instead of hanging it. No events are processed meanwhile.
    bool waitReached() const {
        for (int i = 0; i < 10000 && !reached.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reached.load();
    }
};

class OutputJob : public alxtest::PrintSheetFixture {
protected:
    void SetUp() override {
        alxtest::PrintSheetFixture::SetUp();
        eps = dir.filePath(QStringLiteral("out.eps"));
    }
    // Rows added to the live document while the worker draws.
    void addRows(int n) {
        FactorDic& d = window->document()->factorDic();
        for (int i = 0; i < n; ++i) {
            // Copies of the first row, named added0, added1 and so on, so that the printed text
            // can be searched for them.
            auto s = std::make_shared<Sequence>(*d.gSequenceArray.front());
            s->setgSequenceName(QStringLiteral("added%1").arg(i));
            d.gSequenceArray.push_back(s);
            d.gSuperSeqArray.push_back(s);
        }
        window->myView()->view().makeBOXs();
    }
    // A failed ASSERT_TRUE leaves this helper only, not the test that called it; the wait for the
    // job after the call then has to show the failure.
    static void clickCancel(AlignmentOutputJob* job) {
        QPushButton* cancel = job->sheet()->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        cancel->click();
    }
    AlignmentOutputJob* printJob() { return window->printWindow()->printJob(); }

    QString eps;
};

using alxtest::pdfPages;

} // namespace

// The pages are those of the layout when printing began, though the document grows meanwhile; the
// sheet hears how far the worker has come.
TEST_F(OutputJob, PrintsToAFileOnTheWorkerFromTheLayoutItBeganWith) {
    if (alxtest::findProgram(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) missing";
    Gate gate;
    printJob()->setWorkerProgressHook(gate.hook());
    // The spies are connected before the action is triggered, so that no early signal is missed.
    QSignalSpy progressed(printJob(), &AlignmentOutputJob::progressed);
    QSignalSpy finished(printJob(), &AlignmentOutputJob::finished);
    window->action(QStringLiteral("printDocument:"))->trigger();
    ASSERT_TRUE(gate.waitReached());
    EXPECT_TRUE(printJob()->isRunning());
    // Counted while the worker is held and before rows are added, so this is the page count of the
    // layout at the start.
    const int pages = int(window->printWindow()->printViewState().gRectArray().size());
    ASSERT_GT(pages, 1);
    addRows(80);
    // Released only once the 80 rows are in, so whatever is drawn after the first report is drawn
    // with the live document already grown.
    gate.released = true;
    ASSERT_TRUE(alxtest::waitForOutput(printJob()));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(pdfPages(pdf), pages);
    bool ok = false;
    const QByteArray text = alxtest::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, {}, &ok);
    // pdftotext is optional: without it the two text checks are passed over and the page count
    // still stands.
    if (ok) {
        EXPECT_TRUE(text.contains("clone39"));
        EXPECT_FALSE(text.contains("added")) << "rows added after the start are not printed";
    }
    ASSERT_FALSE(progressed.isEmpty());
    // The second argument of progressed is the total; for a print it counts pages.
    EXPECT_EQ(progressed.last().at(1).value<qint64>(), pages);
    EXPECT_FALSE(printJob()->sheet()->isVisible());
}

// The alignment's picture: written by the worker with its progress heard, or, cancelled from the sheet,
// not at all (the old file stays whole), and no alert either way.
TEST_F(OutputJob, AlignmentPictureOnTheWorkerAndItsCancel) {
    QSignalSpy progressed(window->epsJob(), &AlignmentOutputJob::progressed);
    ASSERT_TRUE(window->writeAlignmentPicture(eps));
    // Asked again while the first picture is under way, the window refuses, and the first job
    // still has to finish as usual.
    EXPECT_FALSE(window->writeAlignmentPicture(eps)) << "one picture at a time";
    ASSERT_TRUE(alxtest::waitForOutput(window->epsJob()));
    QFile written(eps);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(100).startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
    written.close();
    ASSERT_FALSE(progressed.isEmpty());
    EXPECT_GT(progressed.last().at(1).value<qint64>(), 1) << "drawn in several bands";

    // The finished picture is replaced by three known bytes, so anything the cancelled job writes
    // to this path shows up in the comparison below.
    QFile old(eps);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    Gate gate;
    window->epsJob()->setWorkerProgressHook(gate.hook());
    // Created after the first picture is done, so the single signal expected below belongs to the
    // cancelled job alone.
    QSignalSpy finished(window->epsJob(), &AlignmentOutputJob::finished);
    ASSERT_TRUE(window->writeAlignmentPicture(eps));
    ASSERT_TRUE(gate.waitReached());
    clickCancel(window->epsJob());
    ASSERT_TRUE(alxtest::waitForOutput(window->epsJob()));
    ASSERT_EQ(finished.size(), 1);
    // A cancel is told from an error by its arguments: false for success, and an empty message.
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(0).at(1).toString().isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // The pattern also catches names that merely begin with out.eps, so a partial file left beside
    // the target under such a name fails the test.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.eps*")}, QDir::Files), QStringList{"out.eps"});
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}

// The cancel arrives while the worker is held at its first report, so the job has begun but cannot
// have finished; no file may be at the PDF path afterwards.
TEST_F(OutputJob, ACancelledPrintToAFileLeavesNone) {
    Gate gate;
    printJob()->setWorkerProgressHook(gate.hook());
    window->action(QStringLiteral("printDocument:"))->trigger();
    ASSERT_TRUE(gate.waitReached());
    clickCancel(printJob());
    ASSERT_TRUE(alxtest::waitForOutput(printJob()));
    EXPECT_FALSE(QFile::exists(pdf));
}

// Closing the window while its print or picture is drawn stops the worker and joins it; nothing is left.
TEST_F(OutputJob, ClosingTheWindowMidwayStopsAndJoinsTheWorker) {
    for (const bool print : {true, false}) {
        MyDocumentWindow* w = window;
        // The print round closes the fixture's own window, so the picture round needs a new one.
        if (!print) w = open(">a\nACGT\n>b\nACGA\n" + QByteArray(">c\n") + QByteArray(20000, 'A') + "\n");
        ASSERT_TRUE(w);
        AlignmentOutputJob* job = print ? w->printWindow()->printJob() : w->epsJob();
        // The hook keeps a pointer to this gate, which goes at the end of the round, so the worker
        // must have ended by then. Closing the window has to see to that, as released is never set
        // here.
        Gate gate;
        job->setWorkerProgressHook(gate.hook());
        if (print)
            w->action(QStringLiteral("printDocument:"))->trigger();
        else
            ASSERT_TRUE(w->writeAlignmentPicture(eps));
        ASSERT_TRUE(gate.waitReached());
        // A QPointer becomes null when its object is deleted, which makes the deletion visible
        // without touching the window.
        QPointer<MyDocumentWindow> alive(w);
        EXPECT_TRUE(w->close());
        // processEvents does not carry out deferred deletions by itself, so they are sent
        // explicitly. Fifty turns bound the wait if the window never goes.
        for (int i = 0; i < 50 && alive; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(alive) << "the window went";
        EXPECT_FALSE(QFile::exists(print ? pdf : eps)) << print;
    }
}
