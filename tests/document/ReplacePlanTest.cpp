#include "document/ReplacePlan.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using alxtest::record;

SequencePtr row(const QByteArray& residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequence(residues);
    s->setgFrontSpace(SeqInt(front));
    return s;
}

// Columns of the plan's edits, in the order they are made, and where their texts end up.
std::vector<std::tuple<qint64, qint64, QByteArray, qint64, qint64>> edits(const RowReplace& r) {
    std::vector<std::tuple<qint64, qint64, QByteArray, qint64, qint64>> out;
    for (const ReplaceEdit& e : r.edits)
        out.emplace_back(e.charNo, e.charNo2, e.text, e.newCharNo, e.newCharNo2);
    return out;
}

TEST(ReplacePlan, OverlappingHitsAreReplacedOnce) {
    // AAA by CC in AAAAAA: of 1-3, 2-4, 3-5 and 4-6, 4-6 and then 1-3 are replaced.
    const SequencePtr r = row("AAAAAA");
    const FindDicArray F = {record<FindDic>(r, 1, 3), record<FindDic>(r, 2, 4), record<FindDic>(r, 3, 5),
                            record<FindDic>(r, 4, 6)};
    const ReplacePlan plan = makeReplacePlan({r}, F, {}, QStringLiteral("CC"));
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(edits(plan.rows[0]), (decltype(edits(plan.rows[0])){{4, 6, "CC", 3, 4}, {1, 3, "CC", 1, 2}}));
    EXPECT_EQ(plan.dropped, (FindDicArray{F[2], F[1]}));
    EXPECT_EQ(replacedResidues(*r, plan.rows[0]), QByteArray("CCCC"));
}

TEST(ReplacePlan, BothStrandsInOnePlan) {
    // A palindromic site found on both strands is replaced once, by the text for the given strand.
    const SequencePtr r = row("TTGAATTCTT", 2);
    ReplacePlan plan =
        makeReplacePlan({r}, {record<FindDic>(r, 5, 10)}, {record<FindDic>(r, 5, 10)}, QStringLiteral("GGATCCA"));
    ASSERT_EQ(plan.rows[0].edits.size(), 1u);
    EXPECT_FALSE(plan.rows[0].edits[0].complementary);
    EXPECT_EQ(plan.dropped.size(), 1u);
    EXPECT_EQ(replacedResidues(*r, plan.rows[0]), QByteArray("TTGGATCCATT"));

    // Complementary hits take the reverse complement; overlaps across the strands are resolved together.
    const SequencePtr s = row("AACCGGTTAACC");
    const FindDicArray F = {record<FindDic>(s, 1, 3)}, R = {record<FindDic>(s, 3, 5), record<FindDic>(s, 9, 11)};
    plan = makeReplacePlan({s}, F, R, QStringLiteral("ACG"));
    EXPECT_EQ(edits(plan.rows[0]), (decltype(edits(plan.rows[0])){{9, 11, "CGT", 9, 11}, {3, 5, "CGT", 3, 5}}));
    EXPECT_EQ(plan.dropped, (FindDicArray{F[0]}));
    EXPECT_EQ(replacedResidues(*s, plan.rows[0]), QByteArray("AACGTGTTCGTC"));
}

TEST(ReplacePlan, WhatIsNotReplaced) {
    const SequencePtr r = row("ACGTACGT"), hidden = row("ACGT");
    // A hit across the origin of a circular row, and one of a row that is not shown.
    const FindDicArray F = {record<FindDic>(r, 7, 10), record<FindDic>(hidden, 1, 2), record<FindDic>(r, 1, 2)};
    ReplacePlan plan = makeReplacePlan({r}, F, {}, QStringLiteral("T"));
    EXPECT_EQ(plan.notReplaced.size(), 2u);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(replacedResidues(*r, plan.rows[0]), QByteArray("TGTACGT"));

    // An empty replacement deletes the hits.
    plan = makeReplacePlan({r}, {record<FindDic>(r, 3, 4)}, {}, QString());
    EXPECT_EQ(edits(plan.rows[0]), (decltype(edits(plan.rows[0])){{3, 4, "", 3, 2}}));
    EXPECT_EQ(replacedResidues(*r, plan.rows[0]), QByteArray("ACACGT"));

    // Texts that residues cannot hold are refused.
    for (const QString& bad : {QStringLiteral("AC GT"), QStringLiteral("A\tC"), QString(QChar(0xE9))}) {
        plan = makeReplacePlan({r}, F, {}, bad);
        EXPECT_EQ(plan.alert, QStringLiteral("replaceNotResidues"));
        EXPECT_TRUE(plan.rows.empty());
    }
}

} // namespace
