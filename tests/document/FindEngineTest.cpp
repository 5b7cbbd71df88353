/*
 * Drives a find through its three steps, building a request from the sheet's values, running it,
 * and applying the outcome to the document, and checks what each step leaves in the document
 * record and the undo count. Most document tests run the search on the calling thread. One goes
 * through a job with progress and finish callbacks, so that it can be cancelled on the way. The
 * order of the steps matters, because rows edited between the run and the apply make the outcome
 * stale. The remaining tests call the helpers for stepping, palindromes and trimming on hit
 * records made by hand, without a document.
 */
#include "document/FindEngine.h"
#include "formats/DocumentArchive.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <random>

namespace {

using alxtest::record;

// The front space moves the residues to the right in column numbers: with front 2 the first
// residue stands in column 3. Hits and ranges in these tests are 1-based columns, not indexes into
// the residues.
SequencePtr row(const QByteArray& residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QStringLiteral("r");
    s->setgSequence(residues);
    s->setgFrontSpace(SeqInt(front));
    return s;
}

class FindDocument : public ::testing::Test {
protected:
    // The defaults are initialized before the document is built on them.
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
    }
    void addRows(const std::vector<QByteArray>& rows) {
        for (const QByteArray& r : rows) {
            // Both arrays hold the same row object, so an edit through one is seen through the
            // other.
            doc->factorDic().gSequenceArray.push_back(row(r));
            doc->factorDic().gSuperSeqArray.push_back(doc->factorDic().gSequenceArray.back());
        }
    }
    FindSheetValues sheet(const char* term1, const char* percent = "100") {
        // The sheet starts from the document's record, so a second find in one test also carries
        // over what the first one recorded. The second term is cleared here, and a test that needs
        // one sets it afterwards.
        FindSheetValues v = FindSheetValues::fromFactorDic(doc->factorDic());
        v.findTerm1 = QString::fromLatin1(term1);
        v.findTerm2.clear();
        v.fingPercent1 = QString::fromLatin1(percent);
        return v;
    }
    // The find button with a search on this thread.
    FindApplied find(const FindSheetValues& v, FindFollowUp followUp = FindFollowUp::None) {
        const FindRequest request = FindEngine::makeFindRequest(doc->factorDic(), v);
        // A refused request is reported with its alert text, but the helper goes on, since EXPECT
        // does not leave the function.
        EXPECT_TRUE(request.ok()) << request.alert.toStdString();
        std::atomic<bool> running{true};
        const FindOutcome outcome = FindEngine::runFind(request, running);
        return FindEngine::applyFind(doc->factorDic(), *doc, request, outcome, followUp);
    }
    // Members are destroyed in reverse order, so the document goes before the defaults it was
    // built on. Keep this order.
    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
};

TEST_F(FindDocument, FindsOnBothStrandsAddsAndClears) {
    addRows({"TTGAATTCTTTT"});
    FactorDic& d = doc->factorDic();
    // GAATTC stands in columns 3 to 8 and is its own reverse complement, so the one site gives a
    // hit on each strand with the same start column.
    ASSERT_EQ(find(sheet("GAATTC")), FindApplied::Found);
    ASSERT_EQ(d.gFindDicArrayF.size(), 1u);
    ASSERT_EQ(d.gFindDicArrayR.size(), 1u);
    EXPECT_EQ(d.gFindDicArrayR[0]->charNo, d.gFindDicArrayF[0]->charNo);
    EXPECT_EQ(d.gFindDicArrayF[0]->charNo2, 8);
    EXPECT_EQ(d.gFindTerm1, QStringLiteral("GAATTC"));
    EXPECT_EQ(doc->undoCount(), 1);

    // Mode 0 adds to the recorded hits, sorted by column.
    ASSERT_EQ(find(sheet("TTGA")), FindApplied::Found);
    // TTGA at column 1 was found last but comes first, ahead of the GAATTC hit at column 3.
    ASSERT_EQ(d.gFindDicArrayF.size(), 2u);
    EXPECT_EQ(d.gFindDicArrayF[0]->charNo, 1);
    EXPECT_EQ(d.gFindDicArrayF[1]->charNo, 3);
    // Mode 3 starts from empty arrays.
    FindSheetValues replace = sheet("TTTT");
    replace.findMatrix = 3;
    replace.findTerm2 = QStringLiteral("CC");
    // TTTT fits completely only in columns 9 to 12, and both earlier forward hits are gone. With
    // adding, the array would hold three.
    ASSERT_EQ(find(replace), FindApplied::Found);
    EXPECT_EQ(d.gFindDicArrayF.size(), 1u);
    EXPECT_EQ(d.gFindDicArrayF[0]->charNo, 9);

    // Undo takes one find back at a time.
    ASSERT_TRUE(doc->myUndo());
    // The hits at columns 1 and 3 are back in place of the single hit of the mode 3 find.
    EXPECT_EQ(doc->factorDic().gFindDicArrayF.size(), 2u);
    FindEngine::clearFindResults(d);
    EXPECT_TRUE(d.gFindDicArrayF.empty() && d.gFindDicArrayR.empty());
}

TEST_F(FindDocument, NothingFoundRecordsTheTermsOnly) {
    addRows({"AAAAAAAA"});
    ASSERT_EQ(find(sheet("CCCC", "0")), FindApplied::NotFound); // no residue matches: no hit even at 0 percent
    EXPECT_EQ(doc->factorDic().gFindTerm1, QStringLiteral("CCCC"));
    EXPECT_TRUE(doc->factorDic().gFindDicArrayF.empty() && doc->factorDic().gFindDicArrayR.empty());
    // The terms are recorded without an undo step and without marking the document as changed, so
    // a fruitless search does not ask for a save.
    EXPECT_EQ(doc->undoCount(), 0);
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(FindDocument, RequestsTakeTheSheetAsTyped) {
    addRows({"ACGTACGT"});
    FindSheetValues v = sheet("ACGT");
    v.findMatrix = 1;
    v.findTerm2 = QStringLiteral("ACG");
#if defined(ALIGNARIX32)
    // The same pair of terms has two outcomes, chosen when the program is built: accepted with
    // ALIGNARIX32 defined, otherwise refused with the alert key andString.
    EXPECT_TRUE(FindEngine::makeFindRequest(doc->factorDic(), v).ok());
#else
    EXPECT_EQ(FindEngine::makeFindRequest(doc->factorDic(), v).alert, QStringLiteral("andString"));
#endif
    v.findMatrix = 2; // the library find takes its settings and rows from the request
    EXPECT_TRUE(FindEngine::makeFindRequest(doc->factorDic(), v).ok());

    // The 3' end cuts the search terms; the replacement of mode 3 is used whole; the typed terms are recorded.
    v = sheet("ACGTACGT");
    v.findUse3 = true;
    v.use3Text = QStringLiteral("4");
    v.findTerm2 = QStringLiteral("TTTTTT");
    // The request carries each form of the term: term1 is the shortened text to search for,
    // gFindTerm1 the typed text for the record. With a 3' count of 4, TTTTTT in the second field
    // becomes TTTT.
    FindRequest r = FindEngine::makeFindRequest(doc->factorDic(), v);
    EXPECT_EQ(r.term1, QStringLiteral("ACGT"));
    EXPECT_EQ(r.term2, QStringLiteral("TTTT"));
    EXPECT_EQ(r.gFindTerm1, QStringLiteral("ACGTACGT"));
    v.findMatrix = 3;
    r = FindEngine::makeFindRequest(doc->factorDic(), v);
    EXPECT_EQ(r.term2, QStringLiteral("TTTTTT"));

    // Amino-acid documents record the code and strand switches off and search one strand.
    doc->factorDic().gBioProperty = 1;
    v = sheet("ACGT");
    // Both switches are forced on after the sheet was filled, so it must be the request that turns
    // them off, not the sheet's own defaults.
    v.findComp = true;
    v.findWithCode = true;
    r = FindEngine::makeFindRequest(doc->factorDic(), v);
    EXPECT_FALSE(r.gFindComp || r.settings.gFindComp || r.gFindWithCode);
}

TEST_F(FindDocument, MakeBoxesFromHits) {
    addRows({"TTGAATTCTT"});
    // The palindrome at columns 3 to 8 is hit on both strands, so one site makes two boxes, the
    // forward one first.
    ASSERT_EQ(find(sheet("GAATTC"), FindFollowUp::MakeBoxes), FindApplied::Found);
    const FactorDic& d = doc->factorDic();
    ASSERT_EQ(d.gBoxArray.size(), 2u);
    EXPECT_EQ(d.gBoxArray[0]->Comment, QStringLiteral("Find result (Fw)"));
    EXPECT_EQ(d.gBoxArray[1]->Comment, QStringLiteral("Find result (Rv)"));
    EXPECT_FALSE(d.gBoxArray[0]->Property.has_value());
    EXPECT_EQ(d.gBoxArray[0]->charNo, 3);
    EXPECT_EQ(d.gBoxArray[0]->charNo2, 8);
    ASSERT_EQ(d.gBoxArray[0]->extras.size(), 1u);
    EXPECT_EQ(d.gBoxArray[0]->extras[0].first, QStringLiteral("Identity"));
    EXPECT_EQ(d.gFindDicArrayF.size(), 1u); // the hits stay
    // The find and the boxes made from it are one undo step, so a single undo covers both.
    EXPECT_EQ(doc->undoCount(), 1);
    // The boxes survive a save and read.
    const FactorDicReadResult back = unarchiveFactorDic(archiveFactorDic(d));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.dic.gBoxArray.size(), 2u);
}

// A search cancelled half-way by its running flag: no hits, the document as it was, and the next find works.
TEST_F(FindDocument, CancelledSearchChangesNothing) {
    // A fixed seed gives the same 400 rows of 20,000 residues, 8 million in all, on every run.
    std::mt19937 rng(5);
    std::vector<QByteArray> rows;
    for (int r = 0; r < 400; ++r) {
        QByteArray s(20000, 'A');
        for (char& c : s)
            c = "ACGT"[rng() % 4];
        rows.push_back(s);
    }
    addRows(rows);
    // The archived bytes serve as a snapshot: comparing them later covers whatever the archive
    // holds, not just the hit arrays.
    const QByteArray before = archiveFactorDic(doc->factorDic());
    const FindRequest request = FindEngine::makeFindRequest(doc->factorDic(), sheet("ACGTAC"));

    FindJob job;
    std::mutex m;
    std::condition_variable cv;
    std::optional<FindOutcome> outcome;
    double cancelledAt = -1;
    auto finished = [&](FindOutcome o) {
        // The outcome is stored under the mutex that the waiting test holds while it checks the
        // predicate, so the wake-up cannot be missed.
        const std::lock_guard<std::mutex> lock(m);
        outcome = std::move(o);
        cv.notify_all();
    };
    auto progress = [&](double f) {
        // The start value -1 means not cancelled yet, so the first report of 0.5 or more cancels
        // and later ones change nothing. The test reads cancelledAt after job.wait().
        if (f >= 0.5 && cancelledAt < 0) {
            cancelledAt = f;
            job.cancel();
        }
    };
    ASSERT_TRUE(job.start(request, progress, finished, 2));
    {
        // The inner block lets go of the mutex before job.wait(). The second run below needs it in
        // its finish callback and would otherwise block while the test waits for the job. The
        // predicate covers a job that ends before the wait starts, and the time limit turns a
        // missing callback into a failed assertion.
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return outcome.has_value(); }));
    }
    job.wait();
    EXPECT_GE(cancelledAt, 0.5);
    ASSERT_TRUE(outcome->cancelled);
    EXPECT_FALSE(outcome->hits);
    EXPECT_EQ(FindEngine::applyFind(doc->factorDic(), *doc, request, *outcome), FindApplied::Cancelled);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
    EXPECT_EQ(doc->undoCount(), 0);
    EXPECT_FALSE(doc->isDocumentEdited());

    // Emptying the outcome keeps the cancelled result from passing for the new one. Job and
    // request are used again, so the earlier cancel must not stick to either. The check after
    // job.wait() relies on the finish callback having run by then.
    outcome.reset();
    ASSERT_TRUE(job.start(request, {}, finished, 2));
    job.wait();
    ASSERT_TRUE(outcome && !outcome->cancelled && outcome->hits);
    EXPECT_EQ(FindEngine::applyFind(doc->factorDic(), *doc, request, *outcome), FindApplied::Found);
}

TEST_F(FindDocument, HitsOfRowsEditedMeanwhileAreNotRecorded) {
    addRows({"GAATTC"});
    const FindRequest request = FindEngine::makeFindRequest(doc->factorDic(), sheet("GAATTC"));
    std::atomic<bool> running{true};
    const FindOutcome outcome = FindEngine::runFind(request, running);
    // The edit turns GAATTC into CAATTC after the search has ended, so the recorded columns no
    // longer hold the term. The snapshot is taken after the edit, so the comparison shows what
    // applying did, not the edit itself.
    doc->factorDic().gSequenceArray[0]->replaceCharactersInRange(0, 1, "C");
    const QByteArray before = archiveFactorDic(doc->factorDic());
    EXPECT_EQ(FindEngine::applyFind(doc->factorDic(), *doc, request, outcome), FindApplied::Stale);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
}

TEST(FindEngine, NextFoundWraps) {
    // Three forward and two complementary hits: six steps forward after a find, one back.
    qint64 at = -1;
    std::vector<qint64> seen;
    // Positions 0 to 2 are the forward hits and 3 to 4 the complementary ones, with -1 for no
    // position yet. The second argument is 0 for a step forward and 1 for a step back; both
    // directions wrap at the ends.
    for (int i = 0; i < 6; ++i)
        seen.push_back(at = *FindEngine::nextFound(at, 0, 3, 2));
    EXPECT_EQ(seen, (std::vector<qint64>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(FindEngine::nextFound(-1, 1, 3, 2), 4);
    EXPECT_EQ(FindEngine::nextFound(0, 1, 3, 2), 4);
    EXPECT_EQ(FindEngine::nextFound(41, 0, 3, 2), 2); // a position left over from more hits stays in range
    EXPECT_FALSE(FindEngine::nextFound(-1, 0, 0, 0));

    FactorDic d;
    const SequencePtr r = row("ACGT");
    for (int i = 0; i < 3; ++i)
        d.gFindDicArrayF.push_back(record<FindDic>(r, i + 1, i + 1));
    for (int i = 0; i < 2; ++i)
        d.gFindDicArrayR.push_back(record<FindDic>(r, i + 1, i + 1));
    // Three forward hits come first, so position 3 is the first complementary hit, and 5 is one
    // past the last and gives null.
    EXPECT_EQ(FindEngine::foundAt(d, 3), d.gFindDicArrayR[0]);
    EXPECT_EQ(FindEngine::foundAt(d, 2), d.gFindDicArrayF[2]);
    EXPECT_EQ(FindEngine::foundAt(d, 5), nullptr);
}

TEST(FindEngine, CheckPalindrome) {
    const struct {
        QByteArray residues;
        qint64 front, from, to;
        bool palindrome;
    } cases[] = {
        {"GAATTC", 0, 1, 6, true},  {"GAATTG", 0, 1, 6, false},     {"GA-ATTC", 0, 1, 7, true},
        {"NNNN", 0, 1, 4, true},    {"ttGAATTCtt", 2, 5, 10, true}, {"GAATTC", 0, 1, 7, false},
        {"GAATTC", 0, 4, 3, false}, {"GAATTC", 2, 2, 5, false},     {"--", 0, 1, 2, true},
        {"GAXTTC", 0, 1, 6, false},
    };
    // The range is in columns and must lie within the row: 1-7 runs past six residues, and with
    // front 2 the range 2-5 starts in the front space. Gaps are skipped, so GA-ATTC passes and a
    // range of gaps alone has nothing that disagrees. N pairs with N, while X fails.
    for (const auto& c : cases)
        EXPECT_EQ(FindEngine::checkPalindrome(*record<FindDic>(row(c.residues, c.front), c.from, c.to)), c.palindrome)
            << c.residues.constData() << " " << c.from << "-" << c.to;
}

TEST(FindEngine, TrimmingAroundHits) {
    QByteArray dirty(100, 'A');
    for (int i = 0; i < 12; ++i)
        dirty[40 + i] = 'N';
    FactorDic d;
    // Elements in braces are evaluated from left to right, so the first row copies the 12 N before
    // replace() turns them into A in place for the second.
    d.gSequenceArray = {row(dirty), row(dirty.replace('N', 'A').left(100)), row(QByteArray(100, 'N'))};
    d.gSequenceArray[1]->gSequence()[0] = 'N';
    const SequencePtr& r = d.gSequenceArray[0];
    const FindDicArray F = {record<FindDic>(r, 20, 25)}, R = {record<FindDic>(r, 80, 85)};
    // With false the hits stay: the cut parts end at column 19, before the hit 20-25, and start
    // again at 86, after 80-85. With true, below, the hits are cut as well, giving 1-25 and
    // 80-100. The row of N alone has no hit and so no entry.
    auto leave = FindEngine::_trimOuter(d, F, R, false);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(leave[0].row, r);
    EXPECT_EQ(std::tuple(leave[0].leadFrom, leave[0].leadTo, leave[0].trailFrom, leave[0].trailTo),
              std::tuple(1, 19, 86, 100));
    auto cut = FindEngine::_trimOuter(d, F, R, true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(std::tuple(cut[0].leadFrom, cut[0].leadTo, cut[0].trailFrom, cut[0].trailTo), std::tuple(1, 25, 80, 100));

    // One hit, the same hit on both strands, fewer than 10 N, or amino acids: nothing to trim.
    EXPECT_TRUE(FindEngine::_trimOuter(d, F, {}, false).empty());
    EXPECT_TRUE(FindEngine::_trimOuter(d, F, {record<FindDic>(r, 20, 25)}, false).empty());
    const SequencePtr& clean = d.gSequenceArray[1];
    EXPECT_TRUE(
        FindEngine::_trimOuter(d, {record<FindDic>(clean, 2, 3)}, {record<FindDic>(clean, 8, 9)}, false).empty());
    d.gBioProperty = 1;
    EXPECT_TRUE(FindEngine::_trimOuter(d, F, R, false).empty());
    // With 3 the rows are trimmed again, so the exit for amino acids no longer applies.
    d.gBioProperty = 3;
    // Hits that nest: the trailing part never reaches back into what the leading part took.
    const FindDicArray nested = {record<FindDic>(r, 20, 30), record<FindDic>(r, 22, 31)};
    // The leading part takes columns 1 to 30, through the end of the first hit. The last hit
    // starts at 22, inside that part, so the trailing part begins at 31 instead and no column is
    // cut twice.
    cut = FindEngine::_trimOuter(d, nested, {}, true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(std::tuple(cut[0].leadTo, cut[0].trailFrom), std::tuple(30, 31));
}

} // namespace
