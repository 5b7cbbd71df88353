/*
 * Takes a small generated document through read alignment and checks what reaches the live data. A
 * request is made from the document and trimmed as a copy, then aligned either directly through
 * the engine or on a job's worker, and only the apply step writes the result back and notifies the
 * document. Comparing archived bytes shows whether a run or a cancel altered anything. The last
 * test covers deleting rows together with the records that name them.
 */
#include "document/ReadAlignmentJob.h"
#include "document/DeleteSequence.h"
#include "formats/DocumentArchive.h"
#include "views/ViewFixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <random>

using namespace alxtest;

namespace {

// Counts the notifications, so a test can demand one pair for an applied run and none for a
// cancelled one.
struct CountingDocument : BioFunctions::Document {
    int will = 0, had = 0;
    void changeWillOccur() override { ++will; }
    void changeHadOccur() override { ++had; }
};

QByteArray archived(const FactorDic& dic) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_TRUE(writeFactorDic(dic, &buffer, &error)) << qPrintable(error);
    return buffer.data();
}

// Callers pass at least two reads, because the selection below is put on row 2. The caller's
// seeded generator makes the document repeatable.
FactorDic readsDocument(int reads, std::mt19937& rng) {
    FactorDic dic;
    QByteArray ref(5000, 'A');
    for (char& c : ref)
        c = "ACGT"[rng() % 4];
    dic.gSequenceArray.push_back(row("ref", QByteArray("NNNNN" + ref).constData()));
    for (int k = 0; k < reads; ++k) {
        // The start is at most 3999, so the 600 residues end by 4599 of 5000 and no read is cut
        // short.
        const qint64 at = qint64(rng() % 4000);
        dic.gSequenceArray.push_back(row(QByteArray("r" + QByteArray::number(k)).constData(),
                                         QByteArray("NNNNNNNN" + ref.mid(at, 600) + "NNN").constData()));
    }
    dic.gSuperSeqArray = dic.gSequenceArray;
    dic.gBoxArray.push_back(record<BoxDic>(dic.gSequenceArray[1], 20, 30));
    dic.gSelectedDicArray.push_back(record<SelectionDic>(dic.gSequenceArray[2], 0, 0));
    return dic;
}

} // namespace

TEST(ReadAlignmentJob, FinishedRunIsOneUndoStep) {
    std::mt19937 rng(7);
    FactorDic live = readsDocument(6, rng);
    const SequenceArray rows = live.gSequenceArray;
    CountingDocument doc;
    auto request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(live, {}));
    ASSERT_TRUE(ReadAlignmentEngine::trimCopy(*request, {}));
    EXPECT_TRUE(live.gSelectedDicArray.size() == 1u); // the copy is trimmed, not the document
    // Taken after trimming, so the later comparison covers the run alone.
    const QByteArray before = archived(live);
    std::atomic<bool> running{true};
    ReadAlignment::Hooks hooks;
    // The hook holds the flag's address, so the flag must outlive the run.
    hooks.gbContinue = &running;
    const AlignmentOutcome outcome = ReadAlignmentEngine::runAlignment(*request, true, hooks);
    EXPECT_EQ(archived(live), before); // the worker never touched the document
    ASSERT_TRUE(ReadAlignmentEngine::applyAlignment(live, doc, *request, outcome));
    EXPECT_EQ(doc.will, 1);
    EXPECT_EQ(doc.had, 1);
    EXPECT_EQ(live.gSequenceArray, rows); // the same row objects, in their order
    EXPECT_TRUE(outcome.unplaced.isEmpty());
    for (const SequencePtr& s : rows) {
        // The rows were built with 5 or 8 leading Ns, so one left here means the trim never
        // reached the live rows.
        EXPECT_FALSE(s->gSequence().startsWith('N')) << qPrintable(s->gSequenceName());
        // toLongLong gives 0 for names such as "ref" or "r3", so only a purely numeric name fails.
        EXPECT_FALSE(s->gSequenceName().toLongLong() > 0) << "index names are gone";
    }
    ASSERT_EQ(live.gBoxArray.size(), 1u);
    EXPECT_EQ(live.gBoxArray[0]->Sequence, rows[1]);
}

TEST(ReadAlignmentJob, CancelChangesNothing) {
    std::mt19937 rng(8);
    FactorDic live = readsDocument(40, rng);
    const QByteArray before = archived(live);
    CountingDocument doc;
    // Shared with the job, and still needed here for the apply step after the worker ends.
    auto request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(live, {}));
    ASSERT_TRUE(ReadAlignmentEngine::trimCopy(*request, {}));
    ReadAlignmentJob job;
    std::mutex m;
    std::condition_variable cv;
    std::optional<AlignmentOutcome> done;
    int statuses = 0;
    // Cancelled from the worker's first progress report, so that a fast run cannot end before the cancel.
    ASSERT_TRUE(job.start(
        request, true, [&](double) { job.cancel(); }, [&](const QString&) { ++statuses; }, {},
        [&](AlignmentOutcome o) {
            std::lock_guard<std::mutex> lock(m);
            done = std::move(o);
            cv.notify_all();
        }));
    std::unique_lock<std::mutex> lock(m);
    // The predicate also covers a callback that finished before this wait began.
    cv.wait(lock, [&] { return done.has_value(); });
    lock.unlock();
    // The callback uses locals by reference, so the job must be done before they go out of scope.
    job.wait();
    EXPECT_TRUE(done->cancelled);
    EXPECT_FALSE(ReadAlignmentEngine::applyAlignment(live, doc, *request, *done));
    EXPECT_EQ(doc.will, 0);
    EXPECT_EQ(archived(live), before);
}

TEST(ReadAlignmentJob, DestroyingARunningJobCancelsAndJoins) {
    std::mt19937 rng(9);
    FactorDic live = readsDocument(60, rng);
    auto request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(live, {}));
    // Declared outside the block because the job's destructor may still run the callback that sets
    // it.
    std::atomic<bool> finished{false};
    {
        ReadAlignmentJob job;
        ASSERT_TRUE(job.start(request, false, {}, {}, {}, [&](AlignmentOutcome) { finished = true; }));
    }
    // The finish callback is due even when the job is destroyed, and before the destructor
    // returns.
    EXPECT_TRUE(finished.load());
}

TEST(ReadAlignmentJob, TrimOnlySelectsOnTheDocument) {
    std::mt19937 rng(10);
    FactorDic live = readsDocument(2, rng);
    live.gSequenceArray[2]->setNameSelected(true);
    CountingDocument doc;
    auto request = ReadAlignmentEngine::makeAlignmentRequest(live, {});
    ASSERT_TRUE(ReadAlignmentEngine::trimCopy(request, {}));
    ReadAlignmentEngine::applyTrim(live, doc, request);
    EXPECT_EQ(doc.will, 1);
    ASSERT_EQ(live.gSelectedDicArray.size(), 5u); // the reference's 5' end, both ends of the reads
    // The request works on copies, so each selection must be mapped back to a live row.
    for (const SelectionDicPtr& s : live.gSelectedDicArray)
        EXPECT_NE(std::find(live.gSequenceArray.begin(), live.gSequenceArray.end(), s->Sequence),
                  live.gSequenceArray.end());
    EXPECT_FALSE(live.gSequenceArray[2]->bNameSelected());
}

TEST(DeleteSequence, OneRowAndSelectedNames) {
    FactorDic dic;
    const SequencePtr a = row("a", "ACGT"), b = row("b", "GGTT"), c = row("c", "TTTT");
    dic.gSequenceArray = {a, b, c};
    dic.gSuperSeqArray = {a, b, c};
    dic.gBoxArray = {record<BoxDic>(b, 1, 2), record<BoxDic>(a, 1, 1)};
    dic.gFindDicArrayR = {record<FindDic>(b, 2, 2)};
    a->setNameSelected(true); // deleting row b alone leaves a selected upper row in place
    DeleteSequence::deleteSequenceRow(dic, b);
    EXPECT_EQ(dic.gSequenceArray, (SequenceArray{a, c}));
    EXPECT_EQ(dic.gSuperSeqArray, (SequenceArray{a, c}));
    EXPECT_EQ(dic.gBoxArray.size(), 1u);
    EXPECT_TRUE(dic.gFindDicArrayR.empty());
    // Row a is still selected from above, so two rows go, and a's box with them.
    c->setNameSelected(true);
    EXPECT_EQ(DeleteSequence::deleteSelectedSequences(dic), 2);
    EXPECT_TRUE(dic.gSequenceArray.empty());
    EXPECT_TRUE(dic.gBoxArray.empty());
}
