/*
 * Checks the pair of calls that brackets an alignment. _preArignment names the rows by index and
 * saves the records by residue number in an AlignmentCopies; _postAlignment takes the same object
 * and puts names and columns back to fit the new gaps. Between the two calls the tests play the
 * aligner: they edit the rows in place, append result rows, or do nothing.
 */
#include "analysis/AlignmentCopies.h"

#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;
using namespace AlignmentCopiesOps;

TEST(AlignmentCopies, RecordsTravelAsResidueNumbers) {
    const SequencePtr r = row("r", "A--CGTACGT");
    FactorDic dic;
    dic.gSequenceArray = {r};
    // Column 5 is the G, the third residue, and column 8 the second C, the sixth residue. These
    // are the 3 and 6 expected below.
    auto box = record<BoxDic>(r, 5, 8); // two gaps before column 5
    dic.gBoxArray = {box};
    dic.gSelectedDicArray = {record<SelectionDic>(r, 0, 0)}; // a selected name
    AlignmentCopies c;
    _preArignment(dic, c);
    // While the alignment runs, the row carries its index as its name; the real name returns with
    // _postAlignment.
    EXPECT_EQ(r->gSequenceName(), QStringLiteral("0"));
    ASSERT_EQ(c.gBoxArray.size(), 1u);
    EXPECT_EQ(c.gBoxArray[0]->charNo, 3);
    EXPECT_EQ(c.gBoxArray[0]->charNo2, 6);
    EXPECT_EQ(c.gBoxArray[0]->Property, 0);
    EXPECT_EQ(c.gTempSeqArray[0]->gSequence(), QByteArray("ACGTACGT"));
    // The alignment puts one more gap before the box and moves the row's front.
    r->setgSequence("A---CGTACGT");
    r->setgFrontSpace(4);
    _postAlignment(dic, c);
    EXPECT_EQ(r->gSequenceName(), QStringLiteral("r"));
    ASSERT_EQ(dic.gBoxArray.size(), 1u);
    // In "A---CGTACGT" the third residue stands at place 6 and the sixth at place 9. With the
    // front space of 4 they are columns 10 and 13.
    EXPECT_EQ(dic.gBoxArray[0]->charNo, 10);
    EXPECT_EQ(dic.gBoxArray[0]->charNo2, 13);
    ASSERT_EQ(dic.gSelectedDicArray.size(), 1u);
    EXPECT_TRUE(dic.gSelectedDicArray[0]->isNameRecord()); // a name stays a name when the front moved
}

// Three gaps between the peaks 20 and 60 divide the distance into four steps of 10, giving 30, 40
// and 50. The two gaps at the end have no right neighbour and go on from 70 at the same spacing,
// to 80 and 90.
TEST(AlignmentCopies, GapRunsGetInterpolatedPeaks) {
    SequencePtr r = row("t", "ACGT");
    r->gSequenceDic().waveSamples = 100;
    r->setPosition(SharedArray<SeqPos>(std::vector<SeqPos>{10, 20, 60, 70}));
    // Each of the four channels gets as many samples as waveSamples says, through a pointer to its
    // setter.
    for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
        (r.get()->*set)(SharedArray<SeqSample>(std::vector<SeqSample>(100, 1)));
    FactorDic dic;
    dic.gSequenceArray = {r};
    AlignmentCopies c;
    _preArignment(dic, c);
    r->setgSequence("AC---GT--");
    _postAlignment(dic, c);
    EXPECT_EQ(r->gSequence(), QByteArray("AC---GT--"));
    EXPECT_EQ(r->Position().values(), (std::vector<SeqPos>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(AlignmentCopies, OutsideResultByIndexKeepsTheOrder) {
    FactorDic dic;
    const SequencePtr a = row("a", "AC"), b = row("b", "GG"), c = row("c", "TT");
    dic.gSequenceArray = {a, b, c};
    dic.gSuperSeqArray = dic.gSequenceArray;
    AlignmentCopies copies;
    _preArignment(dic, copies);
    // The result comes back as rows named "2", "0", "1" after the rows sent.
    for (const auto& [name, res] : {std::pair("2", "T-T"), std::pair("0", "A-C"), std::pair("1", "GG-")}) {
        // The name is the index of the row sent, so "2" belongs to c although it comes first.
        SequencePtr s = row(name, res);
        dic.gSequenceArray.push_back(s);
        dic.gSuperSeqArray.push_back(s);
    }
    // Three rows were sent, so everything from index 3 on is result. It is taken out of both
    // arrays, which must end up with the original rows alone.
    const std::vector<AlignedRow> aligned = takeAppendedRows(dic, 3);
    _postAlignment(dic, copies, aligned);
    // The elements are compared as pointers: the very same row objects must remain, with new
    // residues in them.
    EXPECT_EQ(dic.gSequenceArray, (SequenceArray{a, b, c}));
    EXPECT_EQ(dic.gSuperSeqArray.size(), 3u);
    EXPECT_EQ(a->gSequence(), QByteArray("A-C"));
    EXPECT_EQ(b->gSequence(), QByteArray("GG-"));
    EXPECT_EQ(c->gSequence(), QByteArray("T-T"));
    EXPECT_EQ(c->gSequenceName(), QStringLiteral("c"));
}

// Saving then restoring without an alignment between gives the document back, rows and records.
TEST(AlignmentCopies, SaveThenRestoreIsTheIdentity) {
    // The fixed seed repeats the same documents in each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(121);
    for (int round = 0; round < 100; ++round) {
        FactorDic dic;
        const int rows = 1 + int(rng() % 5);
        for (int k = 0; k < rows; ++k) {
            QByteArray res;
            // Lengths run from 1 to 30, and two of the seven letters drawn from are gaps, so rows
            // that start, end or consist wholly of gaps occur.
            const int L = 1 + int(rng() % 30);
            for (int i = 0; i < L; ++i)
                res.append("ACGT--N"[rng() % 7]);
            SequencePtr s =
                row(QByteArray("row " + QByteArray::number(k)).constData(), res.constData(), qint64(rng() % 5));
            if (rng() % 2) {
                s->gSequenceDic().waveSamples = 1000;
                std::vector<SeqPos> p;
                // Peaks lie 20 apart from 10 on. The longest row, 30 places, has its last at 590,
                // inside the 1000 samples.
                for (int i = 0; i < L; ++i)
                    p.push_back(SeqPos(10 + 20 * i));
                s->setPosition(SharedArray<SeqPos>(p));
                for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
                    (s.get()->*set)(SharedArray<SeqSample>(std::vector<SeqSample>(1000, k)));
            }
            dic.gSequenceArray.push_back(s);
            // Records on residues (not on gaps), in order, so that columns come back exactly.
            std::vector<qint64> residueColumns;
            // Columns count from 1 and include the front space: with a front space of 4, index 0
            // is column 5.
            for (int i = 0; i < L; ++i)
                if (res[i] != '-') residueColumns.push_back(s->gFrontSpace() + 1 + i);
            // A row of gaps alone stays in the document but gets no records, as there is no
            // residue to put them on.
            if (residueColumns.empty()) continue;
            const qint64 c1 = residueColumns[rng() % residueColumns.size()];
            const qint64 c2 = std::max(c1, residueColumns[rng() % residueColumns.size()]);
            auto box = record<BoxDic>(s, c1, c2);
            box->Property = 1;
            dic.gBoxArray.push_back(box);
            dic.gFindDicArrayR.push_back(record<FindDic>(s, c1, c2));
            dic.gSelectedDicArray.push_back(record<SelectionDic>(s, 0, 0));
        }
        dic.gSuperSeqArray = dic.gSequenceArray;
        // Gaps get interpolated peaks on restore: the rows' gap peaks are made the same way first.
        for (const SequencePtr& s : dic.gSequenceArray)
            if (s->hasTrace()) {
                // Each row goes through in a dictionary of its own. That dictionary holds the same
                // Sequence object, so the new peaks land in the row of dic.
                AlignmentCopies once;
                FactorDic one;
                one.gSequenceArray = {s};
                _preArignment(one, once);
                _postAlignment(one, once);
            }
        // The copy has to be deep: the rows are shared pointers, and a shallow copy would change
        // along with dic and always compare equal to it.
        const FactorDic before = deepCopy(dic);
        AlignmentCopies c;
        _preArignment(dic, c);
        _postAlignment(dic, c);
        QString why;
        EXPECT_TRUE(sameFactorDic(dic, before, &why)) << qPrintable(why) << " round " << round;
    }
}
