/*
 * Checks the find sheet's values apart from any window: how typed text becomes numbers, how
 * percent and match count are kept in step, and how the sheet is filled from the last recorded
 * find. Each test runs under a German default locale, where the decimal sign is a comma, so code
 * that followed the locale would read and write other numbers. The field values are plain text,
 * which the functions parse and write back.
 */
#include "document/FindSheet.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A locale that writes decimal commas must not change how typed numbers are read.
class FindSheet : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(before); }
    // A default-constructed QLocale takes the default in force at that moment. The member is built
    // before SetUp runs, so it holds the locale to restore for later tests.
    QLocale before;
};

TEST_F(FindSheet, NumbersAreReadTheSameInEveryLocale) {
    const std::pair<const char*, double> floats[] = {
        {"80", 80},    {" 80.5", 80.5}, {"80,5", 80}, {"1e2", 100},     {"1e", 1}, {".5", 0.5}, {"-3", -3},
        {"12abc", 12}, {"abc", 0},      {"", 0},      {"+7.25%", 7.25}, {"-", 0},  {"1.", 1},
    };
    // Reading stops at the first character that cannot continue the number: "80,5" gives 80, "1e"
    // gives 1 and a trailing percent sign is dropped. Text without a leading number counts as 0,
    // not as an error.
    for (auto [text, value] : floats)
        EXPECT_EQ(readFloatValue(QString::fromLatin1(text)), value) << text;
    EXPECT_TRUE(std::isinf(readFloatValue(QStringLiteral("1e999"))));

    const std::pair<const char*, qint64> integers[] = {
        {"8", 8},
        {" 12.7", 12},
        {"-4", -4},
        {"x", 0},
        {"", 0},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    // The fraction is cut off, not rounded, so 12.7 gives 12. Values beyond 64 bits stop at the
    // nearest limit instead of wrapping.
    for (auto [text, value] : integers)
        EXPECT_EQ(readIntegerValue(QString::fromLatin1(text)), value) << text;
    EXPECT_EQ(floatFieldText(66.666666), QStringLiteral("66.6667"));
}

TEST_F(FindSheet, CountAndPercentStayConsistent) {
    const struct {
        const char* what;
        const char* term;
        const char* percent;
        const char* count;
        bool use3;
        const char* use3Text;
        // The sender decides which field leads. After Num1 the typed count sets the percent, 3 of
        // 4 giving 75; with Other the percent sets the count, 75 percent of 3 being 2.25 and so 3.
        FindSender sender;
        const char* percentAfter;
        const char* countAfter;
        const char* use3After;
        const char* alert;
    } cases[] = {
        {"80 percent of 10", "ACGTACGTAC", "80", "0", false, "", FindSender::Other, "80", "8", "", ""},
        {"75 percent of 3 rounds up", "ACG", "75", "0", false, "", FindSender::Other, "75", "3", "", ""},
        {"a typed count sets the percent", "ACGT", "100", "3", false, "", FindSender::Num1, "75", "3", "", ""},
        {"a count above the term's length", "ACGT", "100", "6", false, "", FindSender::Num1, "100", "4", "",
         "countOverLength"},
        {"the 3' end shortens the term", "ACGTACGT", "100", "0", true, "4", FindSender::Other, "100", "4", "4", ""},
        {"an empty 3' count takes the term's length", "ACGTACGT", "50", "0", true, "", FindSender::Other, "50", "4",
         "8", ""},
        {"a count above the 3' end", "ACGTACGT", "100", "5", true, "4", FindSender::Num1, "100", "4", "4", "using3"},
    };
    for (const auto& c : cases) {
        FindSheetValues v;
        v.findTerm1 = QString::fromLatin1(c.term);
        v.fingPercent1 = QString::fromLatin1(c.percent);
        v.findNum1 = QString::fromLatin1(c.count);
        v.findUse3 = c.use3;
        v.use3Text = QString::fromLatin1(c.use3Text);
        // The function corrects the fields in place and returns an alert key, empty when there is
        // nothing to report. A count of 6 for four residues gives both: the alert, and the fields
        // set to 4 and 100.
        EXPECT_EQ(findPercentAndNum(v, c.sender), QString::fromLatin1(c.alert)) << c.what;
        EXPECT_EQ(v.fingPercent1, QString::fromLatin1(c.percentAfter)) << c.what;
        EXPECT_EQ(v.findNum1, QString::fromLatin1(c.countAfter)) << c.what;
        EXPECT_EQ(v.use3Text, QString::fromLatin1(c.use3After)) << c.what;
    }

    // Term 2 has its own fields; repeat notation and library finds leave the fields alone.
    FindSheetValues v;
    v.findTerm2 = QStringLiteral("ACGTA");
    v.findNum2 = QStringLiteral("2");
    EXPECT_TRUE(findPercentAndNum(v, FindSender::Num2).isEmpty());
    // Two of the five residues in term 2 are 40 percent. In mode 4, below, even a count of 9
    // passes without an alert and stays as typed.
    EXPECT_EQ(v.fingPercent2, QStringLiteral("40"));
    v.findMatrix = 4;
    v.findNum2 = QStringLiteral("9");
    EXPECT_TRUE(findPercentAndNum(v, FindSender::Num2).isEmpty());
    EXPECT_EQ(v.findNum2, QStringLiteral("9"));
}

TEST_F(FindSheet, OpensWithTheLastFind) {
    FactorDic dic;
    dic.gFindTerm1 = QStringLiteral("GAATTC");
    dic.gFindPercent1 = 50;
    dic.gFindMatrix = 3; // only modes 0 and 1 are selected again
    dic.gFindComp = true;
    FindSheetValues v = FindSheetValues::fromFactorDic(dic);
    EXPECT_EQ(v.findTerm1, QStringLiteral("GAATTC"));
    // The count is not recorded but worked out on opening: 50 percent of six residues is 3.
    EXPECT_EQ(v.findNum1, QStringLiteral("3"));
    EXPECT_EQ(v.findMatrix, 0);
    EXPECT_TRUE(v.findComp && v.codesEnabled);
    // gFindComp is still true in the record, so the document kind alone turns the switch off.
    dic.gBioProperty = 1; // amino acids: codes and the complementary strand are off
    v = FindSheetValues::fromFactorDic(dic);
    EXPECT_FALSE(v.findComp || v.findWithCode || v.codesEnabled);
}

} // namespace
