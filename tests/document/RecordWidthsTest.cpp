// Documents between the builds: a version-2 document whose numbers need more than 32 bits
// (tests/data/wide-v2.alrx, written by the 64-bit build's `alx_bench generate-exchange OUT --wide`).
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class RecordWidths : public ::testing::Test {
protected:
    void SetUp() override { MyDocument::initialize(*defaults); }
    alxtest::PrivateDefaults defaults;
    const QString wide = alxtest::dataPath(QStringLiteral("wide-v2.alrx"));
};

} // namespace

TEST_F(RecordWidths, VersionTwoBeyond32BitsOpens) {
    ASSERT_TRUE(QFileInfo::exists(wide));
    MyDocument doc(*defaults);
    std::vector<Diagnostic> alerts;
    const bool opened = doc.readFromFile(wide, MyDocument::typeForFile(wide), &alerts);
#if defined(ALIGNARIX32)
    // Refused with the alert: the 32-bit build cannot hold the numbers, and cuts none of them.
    EXPECT_FALSE(opened);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, QStringLiteral("badDocument"));
    EXPECT_TRUE(alerts[0].technical.contains(QStringLiteral("too large")) ||
                alerts[0].detail.contains(QStringLiteral("too large")))
        << alerts[0].technical.toStdString();
    EXPECT_TRUE(doc.factorDic().gSuperSeqArray.empty());
#else
    ASSERT_TRUE(opened);
    EXPECT_TRUE(alerts.empty());
    ASSERT_EQ(doc.factorDic().gSuperSeqArray.size(), 3u);
    EXPECT_EQ(doc.factorDic().gSuperSeqArray[2]->gStartNumber(), -5000000000LL);
    EXPECT_EQ(doc.factorDic().gSuperSeqArray[1]->Position()[2], 1ull << 40);
#endif
}

TEST_F(RecordWidths, InsertingItAddsOnlyWhatFits) {
    MyDocument doc(*defaults);
    auto row = std::make_shared<Sequence>();
    row->setgSequence("ACGT");
    doc.factorDic().gSequenceArray = {row};
    doc.factorDic().gSuperSeqArray = {row};
    std::vector<Diagnostic> alerts;
    doc.insertFiles({wide}, &alerts);
#if defined(ALIGNARIX32)
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, QStringLiteral("badDocument"));
    ASSERT_EQ(doc.factorDic().gSuperSeqArray.size(), 1u);
    EXPECT_EQ(doc.factorDic().gSequenceArray[0], row);
    EXPECT_EQ(row->gSequence(), QByteArray("ACGT"));
#else
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(doc.factorDic().gSequenceArray.size(), 3u); // the two shown rows of the file join the one there
#endif
}
