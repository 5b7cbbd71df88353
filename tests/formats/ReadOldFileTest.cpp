// The older binary document format.
#include "formats/ReadOldFile.h"
#include "support/ReaderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// Two rows and two boxes, chosen for their edge cases; the fields not set here keep the defaults
// of OldFile, and the layout checks rely on those.
OldFile sample() {
    OldFile f;
    // The three blanks before ACGT-A become front space. The 200-byte name is longer than a signed
    // byte can count, and 0xFFFFFFF6 is -10 as a signed 32-bit value.
    f.rows = {{"first", "   ACGT-A", 101, true}, {QByteArray(200, 'n'), "GG", 0xFFFFFFF6u, true}};
    f.boxes = {{3, 9, "site"}, {1, 2, ""}};
    return f;
}

// Looks a number up among the box's extra keys. A missing key gives -1, which no box in the sample
// uses; the cast requires that the value found is a Number.
qint64 boxNumber(const BoxDic& b, const char* key) {
    for (const auto& [k, v] : b.extras)
        if (k == QLatin1String(key)) return static_cast<const arc::Number&>(*v).toInt64();
    return -1;
}

} // namespace

TEST(ReadOldFile, RowsBoxesAndLayout) {
    FactorDic dic;
    std::vector<Diagnostic> alerts;
    ReadOldFile reader;
    ASSERT_TRUE(reader.readOldData(oldBytes(sample()), dic, &alerts));
    EXPECT_TRUE(alerts.empty());
    ASSERT_EQ(dic.gSequenceArray.size(), 2u);
    const Sequence& a = *dic.gSequenceArray[0];
    EXPECT_EQ(a.gSequenceName(), QStringLiteral("first"));
    EXPECT_EQ(a.gSequence(), "ACGT-A");
    EXPECT_EQ(a.gFrontSpace(), 3);
    // Start numbers are held one lower than they are stored: 101 in the file becomes 100.
    EXPECT_EQ(a.gStartNumber(), 100);
    const Sequence& b = *dic.gSequenceArray[1];
    EXPECT_EQ(b.gSequenceName().size(), 200) << "the name length byte is unsigned";
    // The stored -10 less one gives -11; read as unsigned it would be a huge positive number.
    EXPECT_EQ(b.gStartNumber(), -11) << "a negative start number reads as negative";
    ASSERT_EQ(dic.gBoxArray.size(), 2u);
    EXPECT_FALSE(dic.gBoxArray[0]->Sequence);
    EXPECT_EQ(boxNumber(*dic.gBoxArray[0], "First"), 3);
    EXPECT_EQ(boxNumber(*dic.gBoxArray[0], "Last"), 9);
    EXPECT_EQ(dic.gBoxArray[0]->Comment, QStringLiteral("site"));
    // An empty comment in the file reads as no comment, not as an empty string.
    EXPECT_FALSE(dic.gBoxArray[1]->Comment);
    EXPECT_EQ(dic.gCharPerLine, 60);
    EXPECT_EQ(dic.gCharSpace, 8);
    EXPECT_EQ(dic.gLineHeight, 12);
    EXPECT_EQ(dic.gBoxMargin, 2);
    EXPECT_EQ(dic.gNameMargin, 24);
    EXPECT_TRUE(dic.gb0UnCount);

    OldFile zero = sample();
    // Changing the second row alone is enough to turn the document's flag off.
    zero.rows[1].countsZero = false;
    FactorDic counted;
    ASSERT_TRUE(ReadOldFile().readOldData(oldBytes(zero), counted, nullptr));
    EXPECT_FALSE(counted.gb0UnCount);
}

TEST(ReadOldFile, VersionsDecideTheTrailingParts) {
    struct Case {
        int major, minor;
        bool startNumbers, comments;
    };
    // Start numbers are present from 3.2 on, comments in 3.3, 4.0 and 9.9 but not in 10.0.
    for (const Case& c :
         {Case{3, 1, false, false}, Case{3, 2, true, false}, Case{3, 3, true, true}, Case{4, 0, true, true},
          Case{9, 9, true, true}, Case{10, 0, true, false}, Case{2, 9, false, false}}) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        OldFile f = sample();
        f.major = c.major;
        f.minor = c.minor;
        // The fixture is told which parts to write separately from the version, so a reader that
        // expects other parts for that version gives wrong values or fails.
        f.startNumbers = c.startNumbers;
        f.comments = c.comments;
        FactorDic dic;
        ASSERT_TRUE(ReadOldFile().readOldData(oldBytes(f), dic, nullptr));
        // Without stored start numbers the result is 0, not -1: the step down by one applies to
        // stored numbers.
        EXPECT_EQ(dic.gSequenceArray[0]->gStartNumber(), c.startNumbers ? 100 : 0);
        EXPECT_EQ(dic.gBoxArray[0]->Comment.has_value(), c.comments);
        // The same file without the parts its version promises is cut short.
        if (c.startNumbers) {
            OldFile missing = f;
            missing.startNumbers = false;
            missing.comments = false;
            EXPECT_FALSE(ReadOldFile().readOldData(oldBytes(missing), dic, nullptr));
        }
    }
}

TEST(ReadOldFile, CutFilesLeaveTheDocumentAsItWas) {
    const QByteArray whole = oldBytes(sample());
    FactorDic dic;
    // This row and the 33 below are markers. They must survive all the failed reads, so the reader
    // may change the document only once the whole file has proved readable.
    dic.gSequenceArray.push_back(std::make_shared<Sequence>());
    dic.gCharPerLine = 33;
    // Stops one byte short of the whole file, so each prefix tried is incomplete, the empty one
    // included.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        std::vector<Diagnostic> alerts;
        ASSERT_FALSE(ReadOldFile().readOldData(whole.left(n), dic, &alerts)) << n;
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].key, QStringLiteral("noOldFile"));
    }
    EXPECT_EQ(dic.gSequenceArray.size(), 1u);
    EXPECT_TRUE(dic.gBoxArray.empty());
    EXPECT_EQ(dic.gCharPerLine, 33);

    // Counts no file could hold are refused without making anything for them.
    QByteArray huge = whole;
    // Sets a four-byte count to 0xFFFFFFFF; with all bytes equal the byte order does not matter.
    for (int i = 0; i < 4; ++i)
        huge.data()[20 + i] = char(0xFF);
    EXPECT_FALSE(ReadOldFile().readOldData(huge, dic, nullptr));
    // Starts again from the intact bytes, so the second count is tested by itself.
    huge = whole;
    for (int i = 0; i < 4; ++i)
        huge.data()[24 + i] = char(0xFF);
    EXPECT_FALSE(ReadOldFile().readOldData(huge, dic, nullptr));
}

TEST(ReadOldFile, ExtremeHeaderValuesSaturate) {
    OldFile f = sample();
    f.fontSize = 0x8000; // -32768 as a signed 16-bit value
    f.charWide = 0xFFFFFFFFu;
    f.space = 0xFFFFFFFFu;
    FactorDic dic;
    ASSERT_TRUE(ReadOldFile().readOldData(oldBytes(f), dic, nullptr));
    EXPECT_EQ(dic.gLineHeight, -32768);
    // The product is formed in 64 bits: -32768 * 4294967295 / 10 = -14073748832256, which 32 bits
    // could not hold.
    EXPECT_EQ(dic.gCharSpace, -32768LL * 0xFFFFFFFFLL / 10);
    // The name margin must stop at the smallest qint64 instead of wrapping round to some other
    // value.
    EXPECT_EQ(dic.gNameMargin, std::numeric_limits<qint64>::min());
}
