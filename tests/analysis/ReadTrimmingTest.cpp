#include "analysis/ReadTrimming.h"

#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace alxtest;
using namespace ReadTrimming;

TEST(ReadTrimming, GapLimitByWindow) {
    const std::pair<qint64, qint32> table[] = {{1, 6},  {9, 6},  {10, 5}, {14, 5}, {15, 4}, {20, 3},
                                               {25, 2}, {30, 1}, {34, 1}, {35, 0}, {40, -1}};
    for (const auto& [W, gap] : table)
        EXPECT_EQ(giGapOf(W), gap) << W;
}

TEST(ReadTrimming, DeleteRangeOfOneEnd) {
    struct Case {
        const char* residues;
        qint64 W;
        qint32 expected;
    } cases[] = {
        {"ACGTACGTACGTACGT", 10, 0},
        {"NNNNNACGTACGTACGT", 10, 5}, // five N before ten clean bases
        {"RACGTACGT", 5, 1},          // a window never begins with an ambiguous code
        {"A-C-G-T-A", 5, 0},          // gaps lengthen the window
        {"--ACGTACGT", 5, 2},         // leading gaps move the start
        {"TTTNNNACGT", 5, 0},         // three ambiguous in five positions pass with giGap 6
        {"", 5, -1},                  // an empty row
        {"ACG", 5, 0},                // past the end counts as ambiguous: 2 < 6
        {"ACG", 30, -1},              // giGap 1: the positions past the end fail it
        {"ACGTACGTAC", 35, -1},       // giGap 0: every window fails
        {"NNNNNNNNNNNN", 10, -1},     // no acceptable window at all
        {"ACGT", 0, 0},               // W 0 passes at once
        {"", 0, -1},
        {"A?CGTACGTACGT", 10, 0},           // "?" is blank
        {"NANNNNANNNNACGTACGTACGT", 10, 6}, // the window from 6 holds four N
    };
    for (const Case& c : cases)
        EXPECT_EQ(_getDeleteRange(QByteArray(c.residues), c.W, giGapOf(c.W)), c.expected) << c.residues << " W " << c.W;
}

TEST(ReadTrimming, TrimSelectsBothEndsLastRowFirst) {
    FactorDic dic;
    const SequencePtr a = row("a", "NNNNNACGTACGTACGTAC", 2);
    const SequencePtr b = row("b", "ACGTNNN");
    a->setNameSelected(true);
    dic.gSequenceArray = {a, b};
    std::vector<double> progress;
    TrimCallbacks cb;
    cb.setMyProgressBar = [&](double f) { progress.push_back(f); };
    ASSERT_TRUE(trim(dic, 5, cb));
    ASSERT_EQ(dic.gSelectedDicArray.size(), 2u);
    // Row b first: its 3' end (measured on the reverse complement, past the end counted ambiguous).
    EXPECT_EQ(dic.gSelectedDicArray[0]->Sequence, b);
    EXPECT_EQ(dic.gSelectedDicArray[0]->charNo, 5);
    EXPECT_EQ(dic.gSelectedDicArray[0]->charNo2, 7);
    EXPECT_EQ(dic.gSelectedDicArray[1]->Sequence, a);
    EXPECT_EQ(dic.gSelectedDicArray[1]->charNo, 3);
    EXPECT_EQ(dic.gSelectedDicArray[1]->charNo2, 7);
    EXPECT_FALSE(a->bNameSelected());
    EXPECT_EQ(progress, (std::vector<double>{0.5, 0.0, 0.0}));
}

TEST(ReadTrimming, PromptStopsBeforeUpperRows) {
    FactorDic dic;
    const SequencePtr good = row("good", "NNNNNACGTACGTACGTAC");
    const SequencePtr bad = row("bad", "NNNNNNNNNNNN");
    dic.gSequenceArray = {good, bad};
    std::vector<SequencePtr> asked;
    TrimCallbacks stop;
    stop.deleteAllTrimedSequence = [&](const SequencePtr& r) {
        asked.push_back(r);
        return false;
    };
    EXPECT_FALSE(trim(dic, 10, stop));
    EXPECT_EQ(asked, (std::vector<SequencePtr>{bad}));
    EXPECT_TRUE(dic.gSelectedDicArray.empty());
    // An answer that goes on asks again for the other end and trims the rows above.
    asked.clear();
    TrimCallbacks goOn;
    goOn.deleteAllTrimedSequence = [&](const SequencePtr& r) {
        asked.push_back(r);
        return true;
    };
    EXPECT_TRUE(trim(dic, 10, goOn));
    EXPECT_EQ(asked, (std::vector<SequencePtr>{bad, bad}));
    ASSERT_EQ(dic.gSelectedDicArray.size(), 1u);
    EXPECT_EQ(dic.gSelectedDicArray[0]->Sequence, good);
}

TEST(ReadTrimming, DeletingTrimRangesKeepsRecordsOnTheirResidues) {
    FactorDic dic;
    const SequencePtr r = row("r", "NNNNNACGTACGTACGTACNNN", 3);
    dic.gSequenceArray = {r};
    dic.gBoxArray = {record<BoxDic>(r, 10, 12), record<BoxDic>(r, 5, 9)}; // the second ends in the trim
    dic.gFindDicArrayF = {record<FindDic>(r, 20, 22)};
    ASSERT_TRUE(trim(dic, 10));
    ASSERT_EQ(dic.gSelectedDicArray.size(), 2u);
    deleteTrimRanges(dic);
    EXPECT_EQ(r->gSequence(), QByteArray("ACGTACGTACGTAC"));
    EXPECT_TRUE(dic.gSelectedDicArray.empty());
    ASSERT_EQ(dic.gBoxArray.size(), 1u);
    EXPECT_EQ(dic.gBoxArray[0]->charNo, 5);
    EXPECT_EQ(dic.gBoxArray[0]->charNo2, 7);
    ASSERT_EQ(dic.gFindDicArrayF.size(), 1u);
    EXPECT_EQ(dic.gFindDicArrayF[0]->charNo, 15);
}

TEST(ReadTrimming, OverlappingTrimsLeaveAnEmptyRead) {
    FactorDic dic;
    const SequencePtr r = row("r", "---ANA---");
    dic.gSequenceArray = {r};
    ASSERT_TRUE(trim(dic, 5));
    ASSERT_EQ(dic.gSelectedDicArray.size(), 2u);
    EXPECT_EQ(dic.gSelectedDicArray[0]->charNo2, 5); // "---AN"
    EXPECT_EQ(dic.gSelectedDicArray[1]->charNo, 5);  // "A---", measured on the reverse complement
    deleteTrimRanges(dic);
    EXPECT_TRUE(r->gSequence().isEmpty());
}
