#include "views/FindFollowUps.h"

#include "analysis/NucleotideCode.h"
#include "document/FindEngine.h"
#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "support/TestSupport.h"
#include "views/MyView.h"
#include "views/MyViewClipboard.h"
#include "views/MyViewKeyboard.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using alxtest::record;
using Columns = std::vector<std::pair<qint64, qint64>>;

Columns columns(const FindDicArray& a) {
    Columns out;
    for (const FindDicPtr& h : a)
        out.emplace_back(h->charNo, h->charNo2);
    return out;
}

// The replacement as the paste core makes it, hit by hit from each row's last: the reference for the
// one-pass replacement.
void replaceThroughPasteCore(MyView& view, MyViewClipboard& clipboard, const ReplacePlan& plan) {
    FactorDic& d = view.factorDic();
    const auto removeHit = [&d](const FindDicPtr& hit) {
        for (FindDicArray* a : {&d.gFindDicArrayF, &d.gFindDicArrayR})
            a->erase(std::remove(a->begin(), a->end(), hit), a->end());
    };
    for (const FindDicPtr& hit : plan.dropped)
        removeHit(hit);
    for (const RowReplace& row : plan.rows)
        for (const ReplaceEdit& e : row.edits) {
            view.gPasteString = QString::fromLatin1(e.text);
            SelectionDic range;
            range.Sequence = row.row;
            range.charNo = e.charNo;
            range.charNo2 = e.charNo2;
            ASSERT_TRUE(clipboard.pasteCore(range, false));
            removeHit(e.hit);
            if (e.text.isEmpty()) continue;
            e.hit->charNo = e.charNo;
            e.hit->charNo2 = e.charNo + e.text.size() - 1;
            (e.complementary ? d.gFindDicArrayR : d.gFindDicArrayF).push_back(e.hit);
        }
    for (FindDicArray* a : {&d.gFindDicArrayF, &d.gFindDicArrayR})
        std::stable_sort(a->begin(), a->end(),
                         [](const FindDicPtr& x, const FindDicPtr& y) { return x->charNo < y->charNo; });
}

// A document with its alignment view, as the window wires them: edits end with the view's tidy-up.
class ReplaceDocument : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        newDocument();
    }
    void newDocument() {
        doc = std::make_unique<MyDocument>(*defaults);
        view.setMyDocument(doc.get());
        doc->setEditFinisher([this] { view.finishEdit(); });
    }
    SequencePtr add(const QByteArray& residues, qint64 front = 0) {
        auto s = std::make_shared<Sequence>();
        s->setgSequenceName(QStringLiteral("r%1").arg(doc->factorDic().gSequenceArray.size()));
        s->setgSequence(residues);
        s->setgFrontSpace(SeqInt(front));
        doc->factorDic().gSequenceArray.push_back(s);
        doc->factorDic().gSuperSeqArray.push_back(s);
        return s;
    }
    void layout() {
        view.setFactorDic(doc->sharedFactorDic());
        view.makeBOXs();
    }
    FindRequest requestFor(const char* term, const char* replacement, const char* percent = "100", bool hiFn = false) {
        FindSheetValues v = FindSheetValues::fromFactorDic(doc->factorDic());
        v.findMatrix = 3;
        v.findTerm1 = QString::fromLatin1(term);
        v.findTerm2 = QString::fromLatin1(replacement);
        v.fingPercent1 = QString::fromLatin1(percent);
        v.findComp = true;
        v.findHiFn = hiFn;
        const FindRequest request = FindEngine::makeFindRequest(doc->factorDic(), v);
        EXPECT_TRUE(request.ok());
        return request;
    }
    // Find and replace as the sheet runs it: the hits recorded, then replaced in the same undo step.
    void findAndReplace(const FindRequest& request) {
        std::atomic<bool> running{true};
        const FindOutcome outcome = FindEngine::runFind(request, running);
        foundF = foundR = {};
        if (FindEngine::applyFind(doc->factorDic(), *doc, request, outcome) != FindApplied::Found) return;
        foundF = columns(outcome.hits->F);
        foundR = columns(outcome.hits->R);
        plan = makeReplacePlan(doc->factorDic().gSequenceArray, outcome.hits->F, outcome.hits->R, request.term2);
        EXPECT_TRUE(plan.ok());
        for (const RowReplace& r : plan.rows)
            expected.emplace_back(r.row, replacedResidues(*r.row, r));
        if (throughPasteCore) {
            replaceThroughPasteCore(view, clipboard, plan);
        } else {
            const std::atomic<bool> go{true};
            const auto rows = runReplace(plan, go);
            ASSERT_TRUE(rows);
            EXPECT_GE(FindEngine::_replace(view, plan, *rows), 0);
        }
        doc->changeHadOccur();
    }
    void findAndReplace(const char* term, const char* replacement, const char* percent = "100", bool hiFn = false) {
        findAndReplace(requestFor(term, replacement, percent, hiFn));
    }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view{&metrics};
    MemoryPasteboard pasteboard;
    MyViewKeyboard keyboard{view};
    MyViewClipboard clipboard{view, keyboard, pasteboard};
    ReplacePlan plan;
    std::vector<std::pair<SequencePtr, QByteArray>> expected; // the plan's own residues, per row
    Columns foundF, foundR;                                   // the hits of the last find, as found
    bool throughPasteCore = false;                            // replace hit by hit, as the reference does
};

TEST_F(ReplaceDocument, PalindromicSitesOnBothStrandsAreReplacedOnceAndUndoneInOneStep) {
    FactorDic& d = doc->factorDic();
    //                             1   5    10   15   20
    const SequencePtr r = add("TTGAATTCAAGAATTCTT", 3); // columns 4..21, EcoRI at 6-11 and 14-19
    const SequencePtr other = add("CCCCCCCC");
    auto box = [&](qint64 c1, qint64 c2, const char* comment) {
        BoxDicPtr b = record<BoxDic>(r, c1, c2);
        b->Comment = QString::fromLatin1(comment);
        d.gBoxArray.push_back(b);
        return b;
    };
    const BoxDicPtr inside = box(7, 9, "inside the first site");
    const BoxDicPtr between = box(12, 13, "between the sites");
    const BoxDicPtr around = box(4, 21, "the whole row");
    const BoxDicPtr after = box(20, 21, "after both");
    const BoxDicPtr elsewhere = record<BoxDic>(other, 2, 5);
    d.gBoxArray.push_back(elsewhere);
    d.gSelectedDicArray.push_back(record<SelectionDic>(r, 20, 21));
    layout();
    const FindRequest request = requestFor("GAATTC", "GGATCCA");
    request.recordInto(d); // the find's settings are recorded before its undo step
    const QByteArray before = archiveFactorDic(d);
    const qsizetype undoSteps = doc->undoCount();

    findAndReplace(request);
    // Each site was found on both strands at the same columns, and replaced once, by the given text.
    EXPECT_EQ(foundF, (Columns{{6, 11}, {14, 19}}));
    EXPECT_EQ(foundR, foundF);
    EXPECT_EQ(r->gSequence(), QByteArray("TTGGATCCAAAGGATCCATT"));
    EXPECT_EQ(other->gSequence(), QByteArray("CCCCCCCC"));
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].second, r->gSequence());
    // The replaced hits cover their new text; the complementary twins are gone.
    EXPECT_EQ(columns(d.gFindDicArrayF), (Columns{{6, 12}, {15, 21}}));
    EXPECT_TRUE(d.gFindDicArrayR.empty());
    // Records stay on their residues: the box inside a site goes, the others move with the residues.
    EXPECT_TRUE(std::find(d.gBoxArray.begin(), d.gBoxArray.end(), inside) == d.gBoxArray.end());
    EXPECT_EQ(std::make_pair(between->charNo, between->charNo2), std::make_pair(qint64(13), qint64(14)));
    EXPECT_EQ(std::make_pair(around->charNo, around->charNo2), std::make_pair(qint64(4), qint64(23)));
    EXPECT_EQ(std::make_pair(after->charNo, after->charNo2), std::make_pair(qint64(22), qint64(23)));
    EXPECT_EQ(std::make_pair(elsewhere->charNo, elsewhere->charNo2), std::make_pair(qint64(2), qint64(5)));
    ASSERT_EQ(d.gSelectedDicArray.size(), 1u);
    EXPECT_EQ(d.gSelectedDicArray[0]->charNo, 22);
    EXPECT_EQ(doc->undoCount(), undoSteps + 1);

    // One undo takes the find and the replacement back, exactly.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
}

TEST_F(ReplaceDocument, OverlapsAndAnEmptyText) {
    // AAA by CC in AAAAAA: 4-6 and then 1-3 are replaced; the hits cover 1-2 and 3-4.
    const SequencePtr a = add("AAAAAA");
    // Replaced by nothing, the hits go with their residues.
    const SequencePtr b = add("CAGACTGC");
    layout();
    findAndReplace("AAA", "CC");
    EXPECT_EQ(a->gSequence(), QByteArray("CCCC"));
    // The reverse complement TT of AA is no hit of AAA: only the given strand.
    EXPECT_EQ(columns(doc->factorDic().gFindDicArrayF), (Columns{{1, 2}, {3, 4}}));
    EXPECT_TRUE(doc->factorDic().gFindDicArrayR.empty());

    findAndReplace("GAC", "");
    EXPECT_EQ(foundF, (Columns{{3, 5}}));
    EXPECT_EQ(b->gSequence(), QByteArray("CATGC"));
    EXPECT_TRUE(doc->factorDic().gFindDicArrayF.empty());
    EXPECT_TRUE(doc->factorDic().gFindDicArrayR.empty());
}

// The paste core gives each row the residues the plan promises, on random rows with gaps, mismatches and
// both strands; the hits end over their texts and every record on its row's residues.
TEST_F(ReplaceDocument, PasteCoreAgreesWithThePlanOnRandomRows) {
    std::mt19937 rng(20240611);
    const char alphabet[] = "ACGTACGTACGT-N";
    size_t replacedRows = 0;
    for (int round = 0; round < 60; ++round) {
        newDocument();
        expected.clear();
        FactorDic& d = doc->factorDic();
        for (int i = 0; i < 4; ++i) {
            QByteArray s;
            const int n = 20 + int(rng() % 60);
            for (int k = 0; k < n; ++k)
                s += alphabet[rng() % 14];
            s[0] = 'A'; // rows start and end on residues
            s[s.size() - 1] = 'C';
            const SequencePtr row = add(s, qint64(rng() % 5));
            d.gBoxArray.push_back(record<BoxDic>(row, row->gFrontSpace() + 2, row->gFrontSpace() + 9));
        }
        layout();
        QByteArray replacement;
        for (int k = int(rng() % 6); k > 0; --k)
            replacement += "ACGT"[rng() % 4];
        findAndReplace("ACGTG", replacement.constData(), "60", round % 2 == 0);
        replacedRows += expected.size();
        for (const auto& [row, residues] : expected)
            EXPECT_EQ(row->gSequence(), residues) << "round " << round;
        const QByteArray reverse = NucleotideCode::setComplement(replacement);
        for (const auto& [hits, text] : {std::pair{&d.gFindDicArrayF, replacement}, {&d.gFindDicArrayR, reverse}})
            for (const FindDicPtr& h : *hits) {
                const Sequence& s = *h->Sequence;
                EXPECT_EQ(s.gSequence().mid(qsizetype(h->charNo - s.gFrontSpace() - 1), text.size()), text)
                    << "round " << round;
            }
        for (const BoxDicPtr& b : d.gBoxArray) {
            const Sequence& s = *b->Sequence;
            EXPECT_GT(b->charNo, s.gFrontSpace());
            EXPECT_LE(b->charNo2, s.gFrontSpace() + s.gSequence().size());
            EXPECT_LE(b->charNo, b->charNo2);
        }
    }
    EXPECT_GT(replacedRows, 100u);
}

// Trimming a read with 12 "N" around two hits at columns 20-25 and 80-85 of columns 1-100: the kept residues
// keep their columns, with or without the hits, and one undo restores the read.
TEST_F(ReplaceDocument, TrimmingAroundHitsKeepsColumns) {
    for (const bool deleteTerms : {false, true}) {
        SCOPED_TRACE(deleteTerms ? "delete search terms" : "leave search terms");
        newDocument();
        QByteArray read(100, 'A');
        read.replace(19, 6, "GGATCC");
        read.replace(79, 6, "GGATCC");
        for (int i = 0; i < 12; ++i)
            read[30 + i] = 'N';
        const SequencePtr r = add(read);
        const SequencePtr clean = add(QByteArray(100, 'C')); // no "N": never trimmed
        layout();
        const QByteArray before = archiveFactorDic(doc->factorDic());
        FactorDic& d = doc->factorDic();
        const FindDicArray F = {record<FindDic>(r, 20, 25), record<FindDic>(r, 80, 85)};
        doc->changeWillOccur(); // the find's undo step
        d.gFindDicArrayF = F;
        const std::vector<FindEngine::TrimEdit> edits = FindEngine::_trimOuter(d, F, {}, deleteTerms);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(FindEngine::_trimOuter(view, keyboard, edits), 1);
        const qint64 first = deleteTerms ? 26 : 20, last = deleteTerms ? 79 : 85;
        EXPECT_EQ(r->gFrontSpace(), first - 1);
        EXPECT_EQ(r->gSequence(), read.mid(first - 1, last - first + 1));
        EXPECT_EQ(clean->gSequence(), QByteArray(100, 'C'));
        // The hits stay where their residues are, or go with them.
        EXPECT_EQ(columns(d.gFindDicArrayF), deleteTerms ? Columns{} : (Columns{{20, 25}, {80, 85}}));
        EXPECT_EQ(doc->undoCount(), 1);
        ASSERT_TRUE(doc->myUndo());
        EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
    }
}

} // namespace

// The one-pass replacement leaves the document exactly as the paste core does hit by hit: residues, peaks of
// trace reads, start numbers at or below 0, selections, boxes and hits, on random rows.
TEST_F(ReplaceDocument, OnePassAgreesWithThePasteCoreHitByHit) {
    std::mt19937 rng(7);
    const char alphabet[] = "ACGTACGTAC-N";
    int changed = 0;
    for (int round = 0; round < 80; ++round) {
        const unsigned seed = rng();
        QByteArray replacement;
        for (int k = int(rng() % 7); k > 0; --k)
            replacement += "ACGT-"[rng() % 5];
        QByteArray archives[2];
        for (const bool reference : {false, true}) {
            newDocument();
            throughPasteCore = reference;
            expected.clear();
            std::mt19937 r(seed);
            FactorDic& d = doc->factorDic();
            for (int i = 0; i < 4; ++i) {
                QByteArray s;
                for (int k = 0, n = 10 + int(r() % 50); k < n; ++k)
                    s += alphabet[r() % 12];
                s[0] = 'A';
                const SequencePtr row = add(s, qint64(r() % 4));
                row->gSequenceDic().date = QStringLiteral("2024-06-11 10:00:00 +0000"); // the same in both
                row->setgStartNumber(SeqInt(qint64(r() % 40) - 30));
                if (r() % 3 == 0) {
                    row->gSequenceDic().waveSamples = 3000;
                    std::vector<SeqPos> pos;
                    for (qsizetype k = 0; k < s.size(); ++k)
                        pos.push_back(SeqPos(50 + 40 * k));
                    row->setPosition(SharedArray<SeqPos>(pos));
                    for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
                        ((*row).*set)(SharedArray<SeqSample>(std::vector<SeqSample>(3000, 2)));
                }
                const qint64 f = row->gFrontSpace();
                for (int k = 0; k < 3; ++k) {
                    const qint64 a = f + 1 + qint64(r() % s.size()), b = f + 1 + qint64(r() % s.size());
                    d.gBoxArray.push_back(record<BoxDic>(row, std::min(a, b), std::max(a, b)));
                }
                const qint64 a = f + 1 + qint64(r() % s.size()), b = f + 1 + qint64(r() % s.size());
                d.gSelectedDicArray.push_back(record<SelectionDic>(row, std::min(a, b), std::max(a, b)));
            }
            layout();
            findAndReplace("ACGT", replacement.constData(), "50", round % 3 == 0);
            archives[reference] = archiveFactorDic(d);
            if (!reference && !plan.rows.empty()) ++changed;
        }
        EXPECT_EQ(archives[0], archives[1]) << "round " << round << ", replacement " << replacement.constData();
    }
    EXPECT_GT(changed, 60);
}

TEST_F(ReplaceDocument, ACancelledReplacementChangesNothing) {
    add("ACGTAACGTAACGTT");
    add("TTACGTA");
    layout();
    const FindRequest request = requestFor("ACGTA", "ACGTT");
    std::atomic<bool> running{true};
    const FindOutcome outcome = FindEngine::runFind(request, running);
    ASSERT_EQ(FindEngine::applyFind(doc->factorDic(), *doc, request, outcome), FindApplied::Found);
    const ReplacePlan p = makeReplacePlan(doc->factorDic().gSequenceArray, outcome.hits->F, outcome.hits->R, "ACGTT");
    const QByteArray before = archiveFactorDic(doc->factorDic());
    std::atomic<bool> stop{false};
    EXPECT_FALSE(runReplace(p, stop));
    // Rows that changed after the plan was made are not replaced either.
    const auto rows = runReplace(p, running);
    ASSERT_TRUE(rows);
    doc->factorDic().gSequenceArray[1]->gSequence()[0] = 'G';
    const QByteArray edited = archiveFactorDic(doc->factorDic());
    EXPECT_EQ(FindEngine::_replace(view, p, *rows), -1);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), edited);
    doc->factorDic().gSequenceArray[1]->gSequence()[0] = 'T';
    EXPECT_NE(archiveFactorDic(doc->factorDic()), edited);
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
}
