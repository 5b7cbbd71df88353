// Big files open, insert and revert on a worker with a progress sheet; Cancel leaves everything as it was.
#include "ui/ReadProgressSheet.h"

#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

using alxtest::WindowFixture;

// FASTA over the size read with the sheet.
QByteArray bigFasta(int rows) {
    // Splits three times kBigFile evenly over the rows, so the file is over the limit whatever the
    // row count. With 3 rows each holds kBigFile residues; with 2 rows each holds one and a half
    // times as many.
    const qint64 perRow = ReadProgressSheet::kBigFile * 3 / rows;
    QByteArray residues(qsizetype(perRow), 'A');
    // The step of 7 modulo 4 picks indexes 0, 3, 2, 1, so each row repeats ATGC.
    for (int i = 0; i < int(residues.size()); ++i)
        residues[i] = "ACGT"[i * 7 % 4];
    QByteArray text;
    for (int r = 0; r < rows; ++r)
        text += ">big" + QByteArray::number(r) + "\n" + residues + "\n";
    return text;
}

// Counts the sheets shown and keeps their last progress report, and can press Cancel on the test's
// behalf. The hook looks at cancel at the moment a sheet appears, so a test sets the flag before
// it starts the read.
class ReadProgressSheetTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The first callback returns what insertAnswer holds when it is called, so a test may fill
        // it in after SetUp. The second returns a null string.
        controller->setPanels([this](QWidget*, const QString&) { return insertAnswer; },
                              [](QWidget*, const QString&, const QString&) { return QString(); });
        ReadProgressSheet::setShownHook([this](ReadProgressSheet* sheet) {
            ++shown;
            barShown = sheet->bar()->isVisible() && sheet->cancelButton()->isVisible();
            // Each report overwrites the one before, so after a read the two fields hold the final
            // report; -1 means that none came.
            QObject::connect(sheet, &ReadProgressSheet::progressed, [this](qint64 done, qint64 all) {
                lastDone = done;
                lastAll = all;
            });
            // Clicked last, so that a cancelled sheet has already been counted and its bar and
            // button checked.
            if (cancel) sheet->cancelButton()->click();
        });
    }
    void TearDown() override {
        // The hook captures this fixture, which is destroyed after the test, so it must not stay
        // installed.
        ReadProgressSheet::setShownHook({});
        WindowFixture::TearDown();
    }
    QString writeBig(const QString& name, int rows) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The file is flushed and closed when f goes out of scope, so callers find it complete
        // under the returned path.
        f.write(bigFasta(rows));
        return path;
    }

    QStringList insertAnswer;
    bool cancel = false;
    int shown = 0;
    bool barShown = false;
    qint64 lastDone = -1, lastAll = -1;
};

} // namespace

TEST_F(ReadProgressSheetTest, BigFileOpensWithTheSheetAndItsWindowAppearsAfter) {
    const QString path = writeBig(QStringLiteral("big.fas"), 3);
    MyDocumentWindow* w = controller->openDocument(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(barShown);
    // Progress counts bytes of the file, and the last report must reach the full size.
    EXPECT_EQ(lastAll, QFileInfo(path).size());
    EXPECT_EQ(lastDone, lastAll);
    EXPECT_EQ(w->document()->factorDic().gSequenceArray.size(), 3u);
    EXPECT_FALSE(w->document()->isDocumentEdited());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();

    // A small file opens as before, with no sheet.
    ASSERT_NE(open(">s\nACGT\n"), nullptr);
    EXPECT_EQ(shown, 1);
}

TEST_F(ReadProgressSheetTest, CancelledOpenMakesNoWindow) {
    MyDocumentWindow* small = open(">s\nACGT\n");
    // Set only after the small file is open; that window is the one expected to remain.
    cancel = true;
    const QString path = writeBig(QStringLiteral("big.fas"), 3);
    EXPECT_EQ(controller->openDocument(path), nullptr);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(controller->windows().size(), 1u);
    EXPECT_EQ(controller->windows()[0], small);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(!controller->recentDocuments().contains(path));
}

TEST_F(ReadProgressSheetTest, CancelledInsertLeavesTheWindowAsItWas) {
    MyDocumentWindow* w = open(">s\nACGT\n>t\nAC-T\n");
    ASSERT_NE(w, nullptr);
    MyDocument* doc = w->document();
    // Comparing archived bytes catches a change anywhere in the archived document, not just in the
    // number of rows.
    const QByteArray before = archiveFactorDic(doc->factorDic());
    insertAnswer = QStringList{writeBig(QStringLiteral("big.fas"), 2)};
    cancel = true;
    w->action(QStringLiteral("insertFile:"))->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(doc->undoCount(), 0);
    EXPECT_TRUE(alerts.isEmpty());

    // Not cancelled, the rows come in as one undo step.
    cancel = false;
    // insertAnswer still names the same file, so only the cancel flag differs from the first
    // attempt. The two rows of the file join the two already there, which gives 4.
    w->action(QStringLiteral("insertFile:"))->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 4u);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->undoCount(), 1);
    // A single undo must take out both inserted rows and restore the archived state exactly.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
}

TEST_F(ReadProgressSheetTest, CancelStopsTheReadAndTheSheetWaitsForIt) {
    // A read that goes on until it is told to stop.
    ReadProgressSheet sheet(nullptr, QStringLiteral("Reading"));
    // The hook clicks Cancel as soon as the sheet appears, and progress then returns false and
    // ends the loop. Left alone, the loop would sleep 100000 times 100 microseconds, at least 10
    // seconds.
    cancel = true;
    std::atomic<int> calls{0};
    const bool finished = sheet.run([&](const ReadProgress& progress) {
        for (qint64 done = 0; done < 100000 && progress(done, 100000); ++done) {
            ++calls;
            QThread::usleep(100);
        }
    });
    EXPECT_FALSE(finished);
    EXPECT_LT(calls.load(), 100000);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ReadProgressSheetTest, RevertOfABigFileReadsWithTheSheetAndCancelKeepsTheEdits) {
    const QString path = writeBig(QStringLiteral("big.fas"), 3);
    MyDocumentWindow* w = controller->openDocument(path);
    ASSERT_NE(w, nullptr);
    MyDocument* doc = w->document();
    // The edit stands between these two calls, which mark the document as edited and record one
    // undo step; the checks after the cancelled revert rely on both.
    doc->changeWillOccur();
    doc->factorDic().gSequenceArray.pop_back();
    doc->changeHadOccur();
    const QByteArray edited = archiveFactorDic(doc->factorDic());
    ASSERT_TRUE(doc->isDocumentEdited());

    cancel = true;
    w->action(QStringLiteral("revertDocumentToSaved:"))->trigger();
    // Opening the file showed the first sheet, so the cancelled revert is the second and the
    // completed one below the third.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), edited);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->undoCount(), 1);
    EXPECT_EQ(alerts.size(), 1) << alerts.join(QLatin1Char('\n')).toStdString(); // the question only

    cancel = false;
    w->action(QStringLiteral("revertDocumentToSaved:"))->trigger();
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(lastAll, QFileInfo(path).size());
    EXPECT_EQ(lastDone, lastAll);
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 3u);
    EXPECT_FALSE(doc->isDocumentEdited());
    // A completed revert also drops the undo history, whereas the cancelled one kept its single
    // step.
    EXPECT_EQ(doc->undoCount(), 0);
    EXPECT_EQ(doc->MyFilePath(), path);
    // One question for each of the two reverts, and no alert about the reading itself.
    EXPECT_EQ(alerts.size(), 2) << alerts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReadProgressSheetTest, FailedRevertOfABigFileAlertsAndChangesNothing) {
    MyDocumentWindow* w = controller->openDocument(writeBig(QStringLiteral("big.fas"), 3));
    ASSERT_NE(w, nullptr);
    MyDocument* doc = w->document();
    const QString saved = dir.filePath(QStringLiteral("big.alrx"));
    QString error;
    ASSERT_TRUE(doc->writeToURL(saved, &error)) << error.toStdString();
    // From here on a revert reads the archive just written, not the FASTA file the document was
    // opened from.
    doc->setFileName(saved);
    doc->changeWillOccur();
    doc->factorDic().gSequenceArray.pop_back();
    doc->changeHadOccur();
    const QByteArray edited = archiveFactorDic(doc->factorDic());

    // The saved file is cut off by another program: still big, no longer whole.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The extra 100 bytes keep the file above kBigFile, so the failing read still goes through the
    // sheet.
    ASSERT_TRUE(file.resize(ReadProgressSheet::kBigFile + 100));
    file.close();
    w->action(QStringLiteral("revertDocumentToSaved:"))->trigger();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(alerts.size(), 2); // the question, then why the file could not be read
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), edited);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->undoCount(), 1);
    EXPECT_EQ(doc->fileName(), saved);
}
