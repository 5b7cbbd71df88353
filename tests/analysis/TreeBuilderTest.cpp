/*
 * Checks the text of distance trees against hand-worked strings and against LiteralTree, a plain
 * joining that serves as the yardstick. A matrix comes from matrixOf or from seeded random rows,
 * goes through TreeBuilder::make and build, and ends as one string from treeText. Method 0 is
 * neighbor joining and method 1 is UPGMA. Where TreeReal is four bytes wide, the random tests
 * compare the shape apart from the lengths. The seeds are fixed, so a failing round comes back on
 * the next run.
 */
#include "analysis/TreeBuilder.h"
#include "LiteralTree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>

namespace {

// Takes the upper triangle row by row: for four rows the order is ab, ac, ad, bc, bd, cd. The list
// must hold n(n - 1) / 2 values, as the iterator is not checked against its end. The diagonal
// stays zero.
DistanceMatrix matrixOf(qsizetype n, std::initializer_list<TreeReal> upper) {
    DistanceMatrix m;
    m.n = n;
    m.d.assign(size_t(n * n), 0);
    auto it = upper.begin();
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = i + 1; j < n; ++j, ++it)
            m.d[size_t(i * n + j)] = m.d[size_t(j * n + i)] = *it;
    return m;
}

std::vector<QString> namesOf(qsizetype n) {
    std::vector<QString> names;
    for (qsizetype i = 0; i < n; ++i)
        names.push_back(QString(QLatin1Char(char('a' + i))));
    return names;
}

// A build without a tree gives an empty string, so the comparison with the expected text reports
// it and no empty optional is dereferenced.
QString fastText(const DistanceMatrix& m, const std::vector<QString>& names, int method, int threads = 1) {
    const std::optional<DistanceTree> tree = TreeBuilder::make(method)->build(m, nullptr, {}, threads);
    return tree ? treeText(*tree, names) : QString();
}

const TreeReal r2 = TreeReal(std::sqrt(0.5)); // keys far from a rounding edge
const TreeReal third = TreeReal(1.0 / 3), seventh = TreeReal(1.0 / 7);

} // namespace

TEST(TreeBuilder, TextsOfSmallTrees) {
    struct Case {
        const char* what;
        DistanceMatrix m;
        int method;
        const char* text;
    };
    // Three rows solve directly: a = (0.3 + 0.4 - 0.5) / 2 = 0.1. In the first tie case c and d
    // join at 1/14 = 0.07143, a takes half of 1/3, and the inner branch is 0.70711 - 0.16667 -
    // 0.07143 = 0.46901. UPGMA on 0.2, 0.6, 0.8 joins a and b at height 0.1, then c at 0.7 / 2 =
    // 0.35, which leaves 0.25 for the inner branch.
    const Case cases[] = {
        {"three rows: no joining step, three entries", matrixOf(3, {0.3, 0.4, 0.5}), 0,
         "(a:0.10000, b:0.20000, c:0.30000);"},
        {"negative lengths keep their sign", matrixOf(3, {1.0, 0.1, 0.1}), 0, "(a:0.50000, b:0.50000, c:-0.40000);"},
        // Four rows: S(a, b) always equals S(c, d); the smaller distance joins first.
        {"equal S: the smaller distance joins", matrixOf(4, {third, r2, r2, r2, r2, seventh}), 0,
         "(a:0.16667, b:0.16667, (c:0.07143, d:0.07143):0.46901);"},
        {"equal S and distance: the pair enumerated first", matrixOf(4, {seventh, r2, r2, r2, r2, seventh}), 0,
         "(c:0.07143, d:0.07143, (a:0.07143, b:0.07143):0.56425);"},
        {"additive four-row tree", matrixOf(4, {0.3, 0.4, 0.5, 0.5, 0.6, 0.3}), 0,
         "(c:0.10000, d:0.20000, (a:0.10000, b:0.20000):0.20000);"},
        {"UPGMA: heights halve the distance key, in single precision", matrixOf(3, {0.2, 0.6, 0.8}), 1,
         "(c:0.35000, (a:0.10000, b:0.10000):0.25000);"},
        {"UPGMA ties: the pair enumerated first", matrixOf(4, {seventh, r2, r2, r2, r2, seventh}), 1,
         "((a:0.07143, b:0.07143):0.28212, (c:0.07143, d:0.07143):0.28212);"},
        {"identical rows join at zero", matrixOf(3, {0, 0.5, 0.5}), 1, "(c:0.25000, (a:0.00000, b:0.00000):0.25000);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QString> names = namesOf(c.m.n);
        EXPECT_EQ(fastText(c.m, names, c.method).toStdString(), c.text);
        // The plain joining must give the same hand-worked text, which ties the yardstick of the
        // random tests to known answers.
        EXPECT_EQ(LiteralTree::treeText(c.m.d, c.m.n, names, c.method).toStdString(), c.text);
    }
}

TEST(TreeBuilder, NewickLabelsAreQuotedWhereReadersNeedIt) {
    // Space, tab, brackets, colon, semicolon, comma and apostrophe force quotes; underscore, point
    // and hyphen do not. Inside the quotes an apostrophe is doubled and a tab stays a tab.
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"seq_1", "seq_1"},
        {"E.coli-K12", "E.coli-K12"},
        {"two words", "'two words'"},
        {"a(b)", "'a(b)'"},
        {"x[1]", "'x[1]'"},
        {"O'Brien", "'O''Brien'"},
        {"p:q", "'p:q'"},
        {"end;", "'end;'"},
        {"a,b", "'a,b'"},
        {"tab\there", "'tab\there'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newickLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
    EXPECT_EQ(fastText(matrixOf(3, {0.3, 0.4, 0.5}), {"x y", "b", "c"}, 0), "('x y':0.10000, b:0.20000, c:0.30000);");
}

// The C library's decimal comma never reaches the tree text.
TEST(TreeBuilder, TextWritesAPointInAGermanLocale) {
    const char* was = std::setlocale(LC_ALL, nullptr);
    // The next setlocale call may overwrite the string behind this pointer, so the name is copied
    // before the locale changes.
    const std::string saved = was ? was : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale (package locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const QString text = fastText(matrixOf(3, {0.3, 0.4, 0.5}), namesOf(3), 0);
    // The locale belongs to the whole process. It is put back before the checks, so later tests
    // and the failure messages run under the old one.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ(probe, "0,5"); // the locale is really in force
    EXPECT_EQ(text, "(a:0.10000, b:0.20000, c:0.30000);");
}

TEST(TreeBuilder, ClearedFlagCancels) {
    // False means stop. The matrix itself is valid, so the missing tree comes from the flag.
    const std::atomic<bool> running{false};
    EXPECT_FALSE(TreeBuilder::make(0)->build(matrixOf(4, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}), &running));
}

// The tree text without its lengths, and the lengths.
std::pair<QString, std::vector<double>> shapeAndLengths(const QString& text) {
    // The text "(a:0.50000, c:-0.40000);" becomes "(a:, c:);" with the lengths 0.5 and -0.4. A
    // quoted label with a colon before a decimal number would match too; the callers use names
    // such as r0.
    static const QRegularExpression number(QStringLiteral(":(-?[0-9]+\\.[0-9]+)"));
    std::vector<double> lengths;
    for (auto it = number.globalMatch(text); it.hasNext();)
        lengths.push_back(it.next().captured(1).toDouble());
    QString shape = text;
    shape.replace(number, QStringLiteral(":"));
    return {shape, lengths};
}

// The reduced matrix and the scans give exactly the text of the plain joining, ties and all. In single precision
// (the 32-bit build) the order of the sums shows in the last digits and flips the keys of ties: there the rows are
// long and evolved down a tree, the shapes equal and the lengths within 1e-4.
TEST(TreeBuilder, FastPathGivesTheLiteralText) {
    constexpr bool single = sizeof(TreeReal) == 4;
    std::mt19937 rng(17);
    int trees = 0;
    const int rounds = single ? 15 : 120;
    for (int round = 0; round < rounds; ++round) {
        const bool nucleotide = round % 2 == 0;
        // 3 to 60 rows, which stays under the size at which the joining matrix is compacted.
        const qsizetype n = 3 + qsizetype(rng() % 58);
        const qsizetype columns = single ? 2000 : 6 + qsizetype(rng() % 60);
        // Few columns and few letters: many equal distances; a few copies of earlier rows.
        const char* alphabet = single ? (nucleotide ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY")
                                      : (nucleotide ? (round % 4 == 0 ? "ACGTACGTRN" : "AAAAAAACGT") : "AAAAKLMW");
        std::vector<TreeRow> rows;
        // Single precision: rows that split off one another, each branch changing its own share of columns.
        std::vector<QByteArray> pool{QByteArray(int(columns), 'A')};
        for (char& c : pool[0])
            c = alphabet[rng() % strlen(alphabet)];
        // Runs only in single precision. The copy is appended first and then both rows change, so
        // they drift apart from the moment they split. A column is redrawn with a chance between 1
        // in 10 and 1 in 49.
        while (single && qsizetype(pool.size()) < n) {
            const size_t from = rng() % pool.size();
            pool.push_back(pool[from]);
            for (size_t k : {from, pool.size() - 1})
                for (char& c : pool[k])
                    if (rng() % (10 + rng() % 40) == 0) c = alphabet[rng() % strlen(alphabet)];
        }
        for (qsizetype i = 0; i < n; ++i) {
            TreeRow r{QStringLiteral("r%1").arg(i), QByteArray(int(columns), 'A'), 0};
            if (single) {
                r.residues = pool[size_t(i)];
            } else if (i > 0 && rng() % 5 == 0) {
                // Row 0 has no earlier row to copy, and a remainder by zero would be undefined. A
                // copy carries its source's gap along.
                r.residues = rows[rng() % rows.size()].residues;
            } else {
                for (char& c : r.residues)
                    c = alphabet[rng() % strlen(alphabet)];
                if (rng() % 8 == 0) r.residues.data()[rng() % unsigned(columns)] = '-';
            }
            rows.push_back(r);
        }
        const LiteralTree::Distances plain = LiteralTree::distances(rows, nucleotide);
        const DistanceOutcome fast = TreeDistance::_getDistance(rows, nucleotide, nullptr, {}, 3);
        ASSERT_EQ(fast.alert, plain.alert) << round;
        // Here both sides refused the rows with the same alert. There is no matrix to join, and
        // the round does not count as a tree.
        if (!fast.ok()) continue;
        // Exact equality, in single precision too: a text that differs further down then comes
        // from the joining, not from the distances.
        ASSERT_EQ(fast.matrix->d, plain.M) << round;
        std::vector<QString> names;
        for (const TreeRow& r : rows)
            names.push_back(r.name);
        for (int method : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " method " << method);
            const QString ours = fastText(*fast.matrix, names, method, 3);
            const QString literal = LiteralTree::treeText(plain.M, n, names, method);
            if (!single) {
                EXPECT_EQ(ours.toStdString(), literal.toStdString());
                continue;
            }
            const auto [shape, lengths] = shapeAndLengths(ours);
            const auto [literalShape, literalLengths] = shapeAndLengths(literal);
            EXPECT_EQ(shape.toStdString(), literalShape.toStdString());
            ASSERT_EQ(lengths.size(), literalLengths.size());
            for (size_t k = 0; k < lengths.size(); ++k)
                EXPECT_NEAR(lengths[k], literalLengths[k], 1e-4) << k;
        }
        ++trees;
    }
    // Refused rounds are skipped above, so this keeps the test from passing on refusals: at least
    // 61 of 120 rounds must reach the comparison, or 8 of 15.
    EXPECT_GT(trees, rounds / 2);
}

// Trees of more than 64 rows join in a matrix that is compacted as its slots die: the rows moved in place give
// the plain joining's text, on rows evolved down a random tree (some of them copies) and on one or three threads.
TEST(TreeBuilder, CompactedMatrixGivesTheLiteralText) {
    std::mt19937 rng(23);
    for (int round = 0; round < 4; ++round) {
        const qsizetype n = 65 + qsizetype(rng() % 50); // compacted once from 65 rows, twice from about 90
        std::vector<QByteArray> pool{QByteArray(400, 'A')};
        for (char& c : pool[0])
            c = "ACGT"[rng() % 4];
        while (qsizetype(pool.size()) < n) {
            const size_t from = rng() % pool.size();
            pool.push_back(pool[from]);
            if (rng() % 10 == 0) continue; // an equal row: ties
            for (size_t k : {from, pool.size() - 1})
                for (char& c : pool[k])
                    if (rng() % (20 + rng() % 60) == 0) c = "ACGT"[rng() % 4];
        }
        std::vector<TreeRow> rows;
        std::vector<QString> names;
        for (qsizetype i = 0; i < n; ++i) {
            rows.push_back({QStringLiteral("r%1").arg(i), pool[size_t(i)], 0});
            names.push_back(rows.back().name);
        }
        const LiteralTree::Distances plain = LiteralTree::distances(rows, true);
        ASSERT_TRUE(plain.alert.isEmpty());
        // Filled from the plain distances, so TreeDistance has no part in a failure here.
        DistanceMatrix m;
        m.n = n;
        m.d = plain.M;
        for (int method : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " method " << method);
            // One reference text serves both thread counts, so the result must not depend on the
            // number of threads.
            const QString literal = LiteralTree::treeText(plain.M, n, names, method);
            for (int threads : {1, 3}) {
                const QString ours = fastText(m, names, method, threads);
                if (sizeof(TreeReal) == 8) {
                    EXPECT_EQ(ours.toStdString(), literal.toStdString());
                } else {
                    EXPECT_EQ(shapeAndLengths(ours).first.toStdString(), shapeAndLengths(literal).first.toStdString());
                }
            }
        }
    }
}
