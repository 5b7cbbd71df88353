/*
 * Checks how a view judges which cells of an alignment column are identical, which colours
 * residues get, and how records that run past the layout's end are split for drawing. The identity
 * tests build small documents in a ViewFixture, put the settings in its dic, call layout(), and
 * then ask for verdicts. Rules 1 and 2 are asked in two ways, cell by cell through identity() and
 * in bulk through identityColumns(), and the two must agree. A table fixes the expected verdicts,
 * and random documents then compare the two ways with each other.
 */
#include "views/ViewFixtures.h"

#include "analysis/BioFunctions.h"

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;

// Upper and lower case of a letter differ by 32, but so do '[' and '{', and '@' and '`'. The
// letter pairs have sums from 162 ('A' + 'a') to 212 ('Z' + 'z'), so these two pairs catch a
// folding test whose bounds are too wide.
TEST(IdentityRules, CaseInsensitiveCompare) {
    MyView v;
    struct Case {
        char16_t a, b;
        bool off, on;
    } cases[] = {
        {u'A', u'A', true, true},   {u'a', u'A', false, true},
        {u'z', u'Z', false, true},  {u'[', u'{', false, false}, // sum 214: outside the letters
        {u'@', u'`', false, false},                             // sum 160
        {u'A', u'B', false, false}, {u'-', u'-', true, true},
    };
    for (const Case& c : cases) {
        v.bUpperLower = false;
        EXPECT_EQ(v.caseInsensitiveCompare(c.a, c.b), c.off) << char(c.a) << char(c.b);
        v.bUpperLower = true;
        EXPECT_EQ(v.caseInsensitiveCompare(c.a, c.b), c.on) << char(c.a) << char(c.b);
        EXPECT_EQ(v.caseInsensitiveCompare(c.b, c.a), c.on);
    }
}

namespace {
// One column per case: the rows' residues top to bottom ('.' for an empty cell).
struct ColumnCase {
    const char* name;
    qint64 mode;
    qint64 number;
    double percent;
    bool upperLower, complex;
    qint64 bio;
    const char* column;
    const char* identical; // 'y' or 'n' per row
};

// Returns one verdict per row, top to bottom. Column 1 is filler and column 2 holds the case's
// residue. For '.' the row is a lone 'A' with a front space of 2, so it starts at column 3 and its
// cell in column 2 is empty.
std::vector<bool> judge(const ColumnCase& c, bool viaColumns) {
    ViewFixture fx;
    fx.dic->gIdentityMode = c.mode;
    fx.dic->gAppointedNumber = c.number;
    fx.dic->gAppointedPercent = c.percent;
    fx.dic->bUpperLower = c.upperLower;
    fx.dic->bComplexCode = c.complex;
    fx.dic->gBioProperty = c.bio;
    for (const char* p = c.column; *p; ++p) {
        // Column 2 of each row; '.' puts the row's residues after it.
        const char res[] = {'A', *p == '.' ? 'A' : *p, 0};
        fx.add(row("r", *p == '.' ? "A" : res, *p == '.' ? 2 : 0));
    }
    fx.layout();
    std::vector<bool> out;
    const std::vector<IdentityColumn> cols = fx.view.identityColumns(2, 1);
    for (const SequencePtr& s : fx.dic->gSequenceArray) {
        // Rule 0 compares with the reference row, so it is asked through identity() even when
        // viaColumns is set.
        if (!viaColumns || c.mode == 0) {
            out.push_back(fx.view.identity(*s, 2));
        } else {
            const char16_t r = MyView::getCharFromSequence(*s, 2);
            // Empty cells and gaps are ruled out before the lookup, because the table is indexed
            // by residue; the mask keeps the index within 0 to 255.
            out.push_back(r != 0 && r != u'-' && cols[0].identical[r & 0xff]);
        }
    }
    return out;
}
} // namespace

TEST(IdentityRules, RulesOverOneColumn) {
    // Thresholds are inclusive: in "AC" each residue has 1 of 2, exactly 50 percent, and passes.
    // In "AA-C" at 60 percent, A has 2 of 3 residues, about 67 percent; were the gap counted it
    // would have 50 and fail.
    const ColumnCase cases[] = {
        {"rule 0 reference always", 0, 2, 50, false, false, 0, "AAG", "yyn"},
        {"rule 0 reference gap never", 0, 2, 50, false, false, 0, "-A-", "nnn"},
        {"rule 0 no reference residue", 0, 2, 50, false, false, 0, ".A", "nn"},
        {"rule 0 case folding", 0, 2, 50, true, false, 0, "Aa", "yy"},
        {"rule 0 no case folding", 0, 2, 50, false, false, 0, "Aa", "yn"},
        {"rule 0 ambiguity in DNA", 0, 2, 50, false, true, 0, "AR", "yy"},
        {"rule 0 ambiguity in circular DNA", 0, 2, 50, false, true, 3, "AR", "yy"},
        {"rule 0 no ambiguity in amino acids", 0, 2, 50, false, true, 1, "AR", "yn"},
        {"rule 1 count two", 1, 2, 50, false, false, 0, "AAC-", "yynn"},
        {"rule 1 empty cells do not count", 1, 2, 50, false, false, 0, "A.A", "yny"},
        {"rule 2 half", 2, 2, 50, false, false, 0, "AC", "yy"},
        {"rule 2 one of three", 2, 2, 50, false, false, 0, "AAC", "yyn"},
        {"rule 2 gaps do not count", 2, 2, 60, false, false, 0, "AA-C", "yynn"},
        {"unknown rule", 7, 2, 50, false, false, 0, "AA", "nn"},
    };
    for (const ColumnCase& c : cases) {
        std::vector<bool> want;
        for (const char* p = c.identical; *p; ++p)
            want.push_back(*p == 'y');
        EXPECT_EQ(judge(c, false), want) << c.name;
        EXPECT_EQ(judge(c, true), want) << c.name << " (by columns)";
    }
}

// The many-cells path gives the answers of identity() itself.
TEST(IdentityRules, ColumnProfilesAgreeWithTheRule) {
    std::mt19937 rng(11);
    const char alphabet[] = "ACGTacgtRYNn-KM";
    for (int round = 0; round < 200; ++round) {
        ViewFixture fx;
        // Rules 1 and 2 only, as rule 0 is not read from the column profiles. The limits drawn
        // below include 0 and counts larger than the number of rows.
        fx.dic->gIdentityMode = 1 + qint64(rng() % 2);
        fx.dic->gAppointedNumber = qint64(rng() % 5);
        fx.dic->gAppointedPercent = double(rng() % 101);
        fx.dic->bUpperLower = rng() % 2;
        fx.dic->bComplexCode = rng() % 2;
        fx.dic->gBioProperty = qint64(rng() % 4);
        const int rows = 1 + int(rng() % 8);
        for (int r = 0; r < rows; ++r) {
            QByteArray res;
            const int len = 1 + int(rng() % 12);
            for (int i = 0; i < len; ++i)
                res.append(alphabet[rng() % (sizeof(alphabet) - 1)]);
            fx.add(row("r", res.constData(), qint64(rng() % 4)));
        }
        BioFunctions bio;
        bio.setFactorDic(fx.dic);
        fx.view.setMyBioFunctions(&bio);
        fx.layout();
        // A row ends at column 15 at the latest (front space 3 plus 12 residues), so column 16 is
        // empty in each round and the empty-cell path is always exercised.
        const std::vector<IdentityColumn> cols = fx.view.identityColumns(1, 16);
        for (const SequencePtr& s : fx.dic->gSequenceArray)
            for (qint64 m = 1; m <= 16; ++m) {
                const char16_t r = MyView::getCharFromSequence(*s, m);
                const bool fast = r != 0 && r != u'-' && cols[size_t(m - 1)].identical[r & 0xff];
                ASSERT_EQ(fast, fx.view.identity(*s, m)) << "round " << round << " column " << m;
            }
    }
}

// Ambiguity codes get the mean of the bases they stand for: Y is C or T, blue and red, giving
// (0.5, 0, 0.5); N averages four bases to 0.25 per channel. With a bio value of 2 the residue
// takes the foreground colour passed in.
TEST(IdentityRules, ResidueColours) {
    const Color fore = Color::rgb(0.2f, 0.3f, 0.4f);
    struct Case {
        char16_t ch;
        qint64 bio;
        float r, g, b;
    } cases[] = {
        {u'A', 0, 0, 1, 0}, {u'c', 0, 0, 0, 1},          {u'G', 0, 0, 0, 0},    {u'T', 3, 1, 0, 0},
        {u'U', 0, 1, 0, 0}, {u'Y', 0, 0.5f, 0, 0.5f},    {u'R', 0, 0, 0.5f, 0}, {u'N', 0, 0.25f, 0.25f, 0.25f},
        {u'.', 0, 0, 0, 0}, {u'A', 2, 0.2f, 0.3f, 0.4f},
    };
    for (const Case& c : cases) {
        const std::array<float, 4> got = MyView::charColor(c.ch, c.bio, fore).rgba();
        EXPECT_FLOAT_EQ(got[0], c.r) << char(c.ch);
        EXPECT_FLOAT_EQ(got[1], c.g) << char(c.ch);
        EXPECT_FLOAT_EQ(got[2], c.b) << char(c.ch);
        EXPECT_FLOAT_EQ(got[3], 1);
    }
    // Amino acids: acids red, bases blue, hydrophobic green (Kyte-Doolittle).
    const auto asp = MyView::charColor(u'D', 1, fore).rgba();
    const auto lys = MyView::charColor(u'K', 1, fore).rgba();
    const auto ile = MyView::charColor(u'I', 1, fore).rgba();
    EXPECT_GT(asp[0], 0);
    EXPECT_EQ(asp[2], 0);
    EXPECT_GT(lys[2], 0);
    EXPECT_EQ(lys[0], 0);
    EXPECT_FLOAT_EQ(ile[1], 1.0f); // 4.5 / 4.5
}

// The row is 100 columns wide, so in a circular layout column 105 is column 5 and the record
// 95..105 is drawn as 95..100 and 1..5. With a second row of 120 the first no longer reaches the
// layout's end, and the record is dropped.
TEST(IdentityRules, RecordsAcrossTheOrigin) {
    struct Case {
        const char* name;
        qint64 bio;
        qint64 front;
        qint64 otherWidth; // a second row's width (0: none)
        qint64 a, e;
        std::vector<std::pair<qint64, qint64>> drawn;
    } cases[] = {
        {"circular forward", 3, 0, 0, 95, 105, {{95, 100}, {1, 5}}},
        {"linear dropped", 0, 0, 0, 95, 105, {}},
        {"not filling the layout", 3, 0, 120, 95, 105, {}},
        {"inside stays", 3, 0, 0, 10, 20, {{10, 20}}},
        {"backward past the end", 3, 0, 0, 105, 103, {{3, 1}, {100, 100}}},
        {"amino acids split too", 1, 0, 0, 99, 102, {{99, 100}, {1, 2}}},
    };
    for (const Case& c : cases) {
        ViewFixture fx;
        fx.dic->gBioProperty = c.bio;
        const SequencePtr s = row("p", residues(100).constData(), c.front);
        fx.add(s);
        if (c.otherWidth) fx.add(row("o", residues(c.otherWidth).constData()));
        auto hit = std::make_shared<FindDic>();
        hit->Sequence = s;
        hit->charNo = c.a;
        hit->charNo2 = c.e;
        hit->Identity = QStringLiteral("1.00 (5/5)");
        fx.dic->gFindDicArrayF.push_back(hit);
        fx.layout();
        const FindDicArray drawn = fx.view.checkArrayForPlasmid(fx.dic->gFindDicArrayF);
        std::vector<std::pair<qint64, qint64>> got;
        for (const FindDicPtr& r : drawn) {
            got.emplace_back(r->charNo, r->charNo2);
            // Each drawn piece carries the hit's identity text, while the positions of the stored
            // record must not change.
            EXPECT_EQ(r->Identity, hit->Identity) << c.name;
        }
        EXPECT_EQ(got, c.drawn) << c.name;
        EXPECT_EQ(hit->charNo, c.a) << "the record itself stays";
    }
}
