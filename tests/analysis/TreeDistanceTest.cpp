/*
 * Pins the site counts and Kimura distances of TreeDistance on rows small enough to count by hand.
 * rowsOf turns literals into rows, countPairPlain gives the counts of one pair, and _getDistance
 * gives the whole matrix or an alert saying why there is none. Two rules run through the cases: a
 * gap removes its column for every pair, while an ambiguity code removes it only for the pairs of
 * its own row.
 */
#include "analysis/TreeDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Names count from 1, so index 0 appears as s1 in the messages. Rows beyond the list of fronts
// keep 0; a list longer than the rows would write past the end.
std::vector<TreeRow> rowsOf(std::initializer_list<const char*> residues, std::initializer_list<qint64> fronts = {}) {
    std::vector<TreeRow> rows;
    int i = 0;
    for (const char* r : residues)
        rows.push_back({QStringLiteral("s%1").arg(++i), QByteArray(r), 0});
    size_t k = 0;
    for (qint64 f : fronts)
        rows[k++].gFrontSpace = f;
    return rows;
}

// Equals -ln(1 - 2p - q) / 2 - ln(1 - 2q) / 4, with the root taken in single precision. For p =
// 0.15 and q = 0.4 it is -ln(0.3 * 0.4472) / 2 = 1.0043. It needs 2p + q < 1 and q < 0.5.
TreeReal kimura(double p, double q) {
    return TreeReal(-0.5 * std::log((1 - 2 * p - q) * double(std::sqrt(float(1 - 2 * q)))));
}

} // namespace

TEST(TreeDistance, SitesAndDistances) {
    struct Case {
        const char* what;
        std::vector<TreeRow> rows;
        bool nucleotide;
        qsizetype i, j;
        qint64 L, P, Q;
        TreeReal d;
    };
    // With a front of 1 the third row starts at column 1 and the second ends at column 6: six
    // sites, with T against C as the one transition. In the next case A/G twice and C/T once give
    // P = 3, and eight C/A columns give Q = 8. The protein pair differs in x against X, so p = 1/8
    // and the distance is 0.1371.
    const Case cases[] = {
        {"identical rows", rowsOf({"ACGTACGT", "ACGTACGT", "ACGTTCGT"}), true, 0, 1, 8, 0, 0, 0},
        {"case and U do not count", rowsOf({"ACGUacgt", "acgtACGT", "ACGTACGA"}), true, 0, 1, 8, 0, 0, 0},
        {"ambiguity codes are no sites", rowsOf({"ACGTNNRY", "ACGTACGT", "ACGTACGT"}), true, 0, 1, 4, 0, 0, 0},
        {"a gap in a third row removes the site for every pair", rowsOf({"ACGTACGT", "GCGTACGT", "-CGTACGT"}), true, 0,
         1, 7, 0, 0, 0},
        {"leading gaps and row ends bound the sites", rowsOf({"GTGTACGA", "ACGTACG", "CGTACGTAAA"}, {0, 0, 1}), true, 0,
         1, 6, 1, 0, kimura(1.0 / 6, 0)},
        {"transitions and transversions",
         rowsOf({"AAAAAAAAAACCCCCCCCCC", "GGAAAAAAAATCAAAAAAAA", "AAAAAAAAAACCCCCCCCCC"}), true, 0, 1, 20, 3, 8,
         kimura(0.15, 0.4)},
        {"proteins compare case-sensitive bytes; X and ? are residues", rowsOf({"MKVLAx?.", "MKVLAX?.", "MKVLAX?."}),
         false, 0, 1, 8, 1, 0, TreeReal(-std::log(1 - 0.125 - 0.2 * 0.125 * 0.125))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeDistance::PairCounts plain = TreeDistance::countPairPlain(c.rows, c.i, c.j, c.nucleotide);
        EXPECT_EQ(plain.L, c.L);
        EXPECT_EQ(plain.P, c.P);
        EXPECT_EQ(plain.Q, c.Q);
        const DistanceOutcome out = TreeDistance::_getDistance(c.rows, c.nucleotide, nullptr, {}, 2);
        ASSERT_TRUE(out.ok()) << qPrintable(out.alert);
        EXPECT_NEAR(out.matrix->at(c.i, c.j), c.d, 1e-6);
        EXPECT_EQ(out.matrix->at(c.i, c.j), out.matrix->at(c.j, c.i));
    }
}

// Saturated pairs are never closer than measured ones: p just below the limit scores about 5.2.
TEST(TreeDistance, SaturatedPairsTakeTheLargestDistance) {
    const QByteArray a(100, 'A');
    const QByteArray b = QByteArray(85, 'C') + QByteArray(15, 'A'); // p(a, b) = 0.85
    const QByteArray c = QByteArray(86, 'D') + QByteArray(14, 'A'); // p = 0.86 against both
    std::vector<TreeRow> rows{{"a", a, 0}, {"b", b, 0}, {"c", c, 0}};
    DistanceOutcome out = TreeDistance::_getDistance(rows, false);
    ASSERT_TRUE(out.ok());
    // The logarithm's argument is down to 0.0055 here, so rounding errors weigh more and the
    // tolerance below is wider.
    const TreeReal below = TreeReal(-std::log(1 - 0.85 - 0.2 * 0.85 * 0.85));
    EXPECT_NEAR(out.matrix->at(0, 1), below, 1e-4);
    // A saturated pair takes the largest measured distance of the matrix, which is known only once
    // the measured pairs are done.
    EXPECT_EQ(out.matrix->at(0, 2), out.matrix->at(0, 1));
    EXPECT_EQ(out.matrix->at(1, 2), out.matrix->at(0, 1));
    EXPECT_EQ(out.saturated, 2);
    EXPECT_EQ(out.firstSaturatedI, 0);
    EXPECT_EQ(out.firstSaturatedJ, 2);

    // p = 0.854 exactly saturates; with every pair saturated the distance is 1.0.
    const QByteArray d = QByteArray(854, 'C') + QByteArray(146, 'A');
    const QByteArray e = QByteArray(854, 'D') + QByteArray(146, 'A');
    const QByteArray f = QByteArray(854, 'E') + QByteArray(146, 'A');
    rows = {{"d", d, 0}, {"e", e, 0}, {"f", f, 0}};
    TreeReal limit = 0;
    // The limit lies on p itself: at 0.854 the argument 1 - p - 0.2 * p * p is still about 0.00014
    // and has a logarithm, yet the pair counts as saturated.
    EXPECT_FALSE(TreeDistance::kimuraProtein(854, 1000, &limit));
    out = TreeDistance::_getDistance(rows, false);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.matrix->at(0, 1), 1.0);
    EXPECT_EQ(out.saturated, 3);

    // Nucleotides: p or q at 0.5, and 1 - 2p - q = 0 with both below 0.5.
    TreeReal x = 0;
    EXPECT_FALSE(TreeDistance::kimuraNucleotide(5, 0, 10, &x));
    EXPECT_FALSE(TreeDistance::kimuraNucleotide(0, 5, 10, &x));
    EXPECT_FALSE(TreeDistance::kimuraNucleotide(4, 2, 10, &x));
    // 1 - 0.8 - 0.1 = 0.1 is still positive, so the distance exists: -ln(0.1 * 0.8944) / 2 =
    // 1.207.
    EXPECT_TRUE(TreeDistance::kimuraNucleotide(4, 1, 10, &x));
    EXPECT_NEAR(x, kimura(0.4, 0.1), 1e-7);
}

TEST(TreeDistance, InputThatMakesNoTree) {
    struct Case {
        const char* what;
        std::vector<TreeRow> rows;
        bool nucleotide;
        QString alert, detail;
    };
    // The detail names the first failing pair in row order. Among the rows that do not meet, s1
    // and s2 overlap by themselves, but s3 starts where s1 ends. No column is common to the three,
    // so the first pair is the one named.
    const Case cases[] = {
        {"two rows", rowsOf({"ACGT", "ACGT"}), true, "tooSmallN", ""},
        {"no rows", {}, false, "tooSmallN", ""},
        {"an empty first row", rowsOf({"", "ACGT", "ACGT"}), true, "noOverlap", "s1 and s2 share no site."},
        {"rows that do not meet", rowsOf({"ACGT", "ACGTAAAA", "AAAA"}, {0, 0, 4}), false, "noOverlap",
         "s1 and s2 share no site."},
        {"a later pair with only ambiguity codes", rowsOf({"ACGT", "ACGT", "NNNN"}), true, "noOverlap",
         "s1 and s3 share no site."},
        {"gaps everywhere", rowsOf({"A-G-", "-C-T", "ACGT"}), false, "noOverlap", "s1 and s2 share no site."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DistanceOutcome out = TreeDistance::_getDistance(c.rows, c.nucleotide);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(out.alert, c.alert);
        EXPECT_EQ(out.detail, c.detail);
        EXPECT_FALSE(out.matrix);
    }
    // Over 16,384 rows the matrix would pass 2 GiB: refused before anything is allocated.
    std::vector<TreeRow> many(size_t(TreeDistance::kMaxRows + 1), TreeRow{"x", "A", 0});
    EXPECT_EQ(TreeDistance::_getDistance(many, true).alert, "treeTooLarge");
}

TEST(TreeDistance, ClearedFlagCancels) {
    std::vector<TreeRow> rows(50, TreeRow{"x", QByteArray(200, 'A'), 0});
    // The rows are valid, so the flag is what stops the work. Cancelling has its own field, and a
    // cancelled outcome is not ok.
    const std::atomic<bool> running{false};
    const DistanceOutcome out = TreeDistance::_getDistance(rows, true, &running);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.ok());
}
