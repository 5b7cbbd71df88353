/*
 * Pins down the number code of nucleotide letters and the functions built on it: letter to number
 * and back, complement, reverse complement, and the comparison of two letters under the search
 * switches. A code is a set of bits, A 1, C 2, G 4 and T 8, with 16 added for lower case, so an
 * ambiguity letter is the union of its bases. Most expectations come from tables written out here.
 * The reverse complement is also compared with EMBOSS revseq on random sequences.
 */
#include "analysis/BioFunctions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace NucleotideCode;

namespace {

// The code of every nucleotide letter, upper and lower case.
const std::map<char16_t, int> kCodes = {
    {u'A', 1},  {u'C', 2},  {u'G', 4},  {u'T', 8},  {u'U', 8},  {u'M', 3},  {u'R', 5},  {u'W', 9},  {u'S', 6},
    {u'Y', 10}, {u'K', 12}, {u'V', 7},  {u'H', 11}, {u'D', 13}, {u'B', 14}, {u'N', 15}, {u'I', 15}, {u'a', 17},
    {u'c', 18}, {u'g', 20}, {u't', 24}, {u'u', 24}, {u'm', 19}, {u'r', 21}, {u'w', 25}, {u's', 22}, {u'y', 26},
    {u'k', 28}, {u'v', 23}, {u'h', 27}, {u'd', 29}, {u'b', 30}, {u'n', 31}, {u'i', 31},
};

TEST(NucleotideCode, DNAtoNumOfEveryCharacter) {
    // The counter is an int because a char16_t would wrap to 0 after 0xFFFF and the loop would not
    // end.
    for (int c = 0; c <= 0xFFFF; ++c) {
        const auto it = kCodes.find(char16_t(c));
        const int expected = it == kCodes.end() ? 0 : it->second;
        ASSERT_EQ(DNAtoNum(char16_t(c)), expected) << "U+" << std::hex << c;
        ASSERT_EQ(BioFunctions::DNAtoNum(QChar(char16_t(c))), expected) << "U+" << std::hex << c;
        // From 128 up, char(c) is negative where char is signed. Such bytes must still give 0, so
        // the byte version may not use the sign-extended value as an index.
        if (c < 256) {
            ASSERT_EQ(DNAtoNum(char(c)), expected) << "byte " << c;
        }
    }
}

TEST(NucleotideCode, NumtoDNA) {
    const std::pair<unsigned, char> named[] = {{1, 'A'},  {8, 'T'}, {15, 'N'},  {24, 't'},  {31, 'n'},   {5, 'R'},
                                               {0, '\0'}, {16, 0},  {32, '\0'}, {33, '\0'}, {255, '\0'}, {1000, 0}};
    for (auto [code, letter] : named)
        EXPECT_EQ(NumtoDNA(code), letter) << code;
    for (unsigned code = 0; code < 256; ++code) {
        const char letter = NumtoDNA(code);
        // Codes 0 and 16 have no base bit and so no letter, which leaves 1 to 15 and 17 to 31.
        const bool defined = code <= 31 && (code & 15) != 0;
        ASSERT_EQ(letter != 0, defined) << code;
        if (!defined) continue;
        EXPECT_EQ(DNAtoNum(letter), code) << code;
        EXPECT_EQ(QByteArray("UuIi").indexOf(letter), -1) << code;
    }
}

// The complement mirrors the four base bits: R is 5 (0101) and becomes 10 (1010), which is Y. Bits
// above these four are dropped, the case bit included, so a caller that keeps case has to add it
// again.
TEST(NucleotideCode, ComplementCore) {
    // A <-> T, C <-> G and their unions: R <-> Y, K <-> M, B <-> V, D <-> H; S, W, N unchanged.
    const int expected[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (unsigned code = 0; code < 16; ++code) {
        EXPECT_EQ(complementCore(code), expected[code]) << code;
        EXPECT_EQ(complementCore(code | 16), expected[code]) << "case bit " << code;
        EXPECT_EQ(complementCore(code | 0xE0), expected[code]) << "high bits " << code;
    }
}

// The result is reversed as well as complemented, and each letter keeps its case: "AcgTN-R?" read
// from its end gives "?Y-NAcgT". Gaps stay gaps, and characters without a code become "?". Null
// and empty input both give a null result.
TEST(NucleotideCode, SetComplement) {
    const std::pair<const char*, const char*> cases[] = {
        {"AcgTN-R?", "?Y-NAcgT"},       {"U", "A"},         {"u", "a"},   {"I", "N"}, {"i", "n"},
        {"MRWSYKVHDBN", "NVHDBMRSWYK"}, {"x.* 1", "?????"}, {"--", "--"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(setComplement(QByteArray(in)), QByteArray(out)) << in;
        EXPECT_EQ(setComplement(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    }
    EXPECT_TRUE(setComplement(QByteArray()).isNull());
    EXPECT_TRUE(setComplement(QByteArray("")).isNull());
    EXPECT_TRUE(setComplement(QString()).isNull());
    // Bytes and characters outside ASCII have no code, whatever their low byte.
    EXPECT_EQ(setComplement(QByteArray("\xC1"
                                       "A")),
              QByteArray("T?"));
    // 0x141 has the low byte 0x41, the letter A. Cut to a byte it would turn into T, where "?" is
    // expected.
    EXPECT_EQ(setComplement(QString(QChar(char16_t(0x141))) + QLatin1Char('g')), QStringLiteral("c?"));
}

struct CodeCheckCase {
    char p, t;
    qint64 type;
    bool upperLower, onlyTerm, expected;
};

// Two letters match if their codes share a base: K (12) and S (6) share G, while Y (10) and R (5)
// share nothing. With onlyTerm the first letter must cover the second, so N accepts R but R
// refuses N. Case must agree unless upperLower is set. Types 1 and 2 refuse even A with A, and a
// gap does not match another gap.
TEST(NucleotideCode, CodeCheckSwitches) {
    const CodeCheckCase cases[] = {
        {'R', 'A', 0, false, false, true},  {'R', 'C', 0, false, false, false}, {'A', 'R', 0, false, false, true},
        {'A', 'a', 0, false, false, false}, {'A', 'a', 0, true, false, true},   {'a', 'a', 0, false, false, true},
        {'r', 'A', 0, false, false, false}, {'r', 'A', 0, true, false, true},   {'R', 'A', 0, false, true, true},
        {'A', 'R', 0, false, true, false},  {'N', 'R', 0, false, true, true},   {'R', 'N', 0, false, true, false},
        {'R', 'R', 0, false, true, true},   {'Y', 'R', 0, false, false, false}, {'K', 'S', 0, false, false, true},
        {'U', 'T', 0, false, false, true},  {'I', 'G', 0, false, false, true},  {'A', '-', 0, false, false, false},
        {'-', '-', 0, false, false, false}, {'X', 'A', 0, false, false, false}, {'N', '?', 0, false, false, false},
        {'A', 'A', 1, true, false, false},  {'A', 'A', 2, true, false, false},  {'R', 'A', 3, false, false, true},
        {'A', 'R', 3, false, true, false},
    };
    for (const CodeCheckCase& c : cases) {
        CodeCheckSwitches s;
        s.bioProperty = c.type;
        s.bUpperLower = c.upperLower;
        s.findWithCodeOnlyTerm = c.onlyTerm;
        EXPECT_EQ(CodeCheck(c.p, c.t, s), c.expected)
            << c.p << " " << c.t << " type " << c.type << " upperLower " << c.upperLower << " onlyTerm " << c.onlyTerm;
    }
    // A 16-bit character whose low byte is a nucleotide letter is none.
    EXPECT_FALSE(CodeCheck(char16_t(0x141), u'A', CodeCheckSwitches{}));
}

TEST(NucleotideCode, CodeCheckFollowsTheHandOver) {
    auto dic = std::make_shared<FactorDic>();
    dic->findWithCodeOnlyTerm = true;
    BioFunctions bio;
    EXPECT_TRUE(bio.CodeCheck(u'A', u'R')) << "before any hand-over nothing is switched on";
    bio.setFactorDic(dic);
    EXPECT_FALSE(bio.CodeCheck(u'A', u'R'));

    // The type and the term flag are cached at hand-over...
    dic->findWithCodeOnlyTerm = false;
    // Neither change shows yet: A against R is still refused by the old term flag, and R against A
    // still passes under the old type. Code that changes these two fields has to call setFactorDic
    // again.
    dic->gBioProperty = BioProperty::AminoAcid;
    EXPECT_FALSE(bio.CodeCheck(u'A', u'R'));
    EXPECT_TRUE(bio.CodeCheck(u'R', u'A'));
    bio.setFactorDic(dic);
    EXPECT_FALSE(bio.CodeCheck(u'R', u'A'));
    dic->gBioProperty = BioProperty::CircularDNA;
    bio.setFactorDic(dic);
    EXPECT_TRUE(bio.CodeCheck(u'A', u'R'));

    // ...while bUpperLower is read at each use.
    EXPECT_FALSE(bio.CodeCheck(QChar(u'A'), QChar(u'a')));
    dic->bUpperLower = true;
    EXPECT_TRUE(bio.CodeCheck(QChar(u'A'), QChar(u'a')));
}

QByteArray randomIupac(std::mt19937& rng, int length) {
    // Every letter revseq and we share, both cases, and runs of gaps.
    static const char letters[] = "ACGTURYKMSWBDHVNacgturykmswbdhvn";
    // The upper bound of pick is the last letter's index, leaving out the terminating zero. A run
    // of gaps can overshoot the length, hence the cut on return.
    std::uniform_int_distribution<int> pick(0, int(sizeof(letters)) - 2), gap(0, 15), run(1, 4);
    QByteArray s;
    while (s.size() < length) {
        if (gap(rng) == 0)
            s.append(QByteArray(run(rng), '-'));
        else
            s.append(letters[pick(rng)]);
    }
    return s.left(length);
}

// revseq keeps case and gaps; it reads "." as a gap and "?" and "X" as N, and refuses "I" and "*", where we
// answer "?" (and N for I). Those characters are left out here; the table test above covers our answers.
TEST(NucleotideCode, ReverseComplementMatchesRevseq) {
    // A missing revseq fails this test instead of skipping it.
    const QString revseq = alxtest::findProgram(QStringLiteral("revseq"));
    ASSERT_FALSE(revseq.isEmpty()) << "EMBOSS revseq is not on PATH (scripts/test installs the emboss package)";

    std::mt19937 rng(101);
    std::uniform_int_distribution<int> length(1, 400);
    std::vector<QByteArray> sequences;
    QByteArray fasta;
    for (int i = 0; i < 60; ++i) {
        sequences.push_back(randomIupac(rng, length(rng)));
        fasta += ">s" + QByteArray::number(i) + "\n" + sequences.back() + "\n";
    }
    bool ok = false;
    const QByteArray out = alxtest::runProgram(
        revseq, {"-sequence", "fasta::stdin", "-outseq", "stdout", "-osformat", "fasta", "-auto"}, fasta, &ok);
    ASSERT_TRUE(ok) << "revseq failed";
    const auto reversed = alxtest::fastaByName(out);
    ASSERT_EQ(reversed.size(), sequences.size());
    for (size_t i = 0; i < sequences.size(); ++i) {
        // Records are looked up by name, so the order of revseq's output does not matter.
        const auto it = reversed.find("s" + QByteArray::number(int(i)));
        ASSERT_NE(it, reversed.end()) << i;
        EXPECT_EQ(setComplement(sequences[i]), it->second) << sequences[i].constData();
    }
}

} // namespace
