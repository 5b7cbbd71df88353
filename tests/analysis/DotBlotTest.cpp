/*
 * Checks DotBlot::_theLargeLoop, which compares windows of W residues from two rows and reports
 * diagonal runs of windows with at least T matches. Runs are unrolled into single dots and
 * compared with hand-written lists and with a plain triple loop on seeded random rows. Further
 * tests cover cancelling, the dot budget, and the helpers for circular rows, numbering and
 * columns. The last group turns runs into line coordinates and compares them with the plots of
 * EMBOSS dotmatcher and dottup, skipping when these programs are not found.
 */
#include "analysis/DotBlot.h"
#include "PlainTermSearch.h"
#include "analysis/NucleotideCode.h"
#include "analysis/TermMatcher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <set>
#include <tuple>

namespace {

using Dot = std::pair<qint64, qint64>;

// The loop as written: every window pair compared position by position.
std::vector<Dot> plainLoop(const QByteArray& X, const QByteArray& Y, qint64 W, qint64 T, bool bUpperLower) {
    // Dots come out ordered by x and then y, which is the order expand() sorts into, so the two
    // vectors can be compared directly.
    std::vector<Dot> dots;
    // With this guard the upper bounds X.size() - W and Y.size() - W are never negative, and a W
    // of 0 or less yields no dots instead of empty windows that pass T = 0.
    if (W < 1 || X.size() < W || Y.size() < W) return dots;
    for (qint64 x = 0; x <= X.size() - W; ++x)
        for (qint64 y = 0; y <= Y.size() - W; ++y) {
            qint64 count = 0;
            for (qint64 i = 0; i < W; ++i)
                count +=
                    caseInsensitiveCompare(char16_t(X.constData()[x + i]), char16_t(Y.constData()[y + i]), bUpperLower);
            // With T at 0 or below, even a window pair without a match passes, so each pair
            // becomes a dot.
            if (count >= T) dots.push_back({x, y});
        }
    return dots;
}

// Unrolls each run into its n dots: {x 2, y 5, n 3} gives (2,5), (3,6), (4,7). Sorting removes the
// dependence on the order of the runs. Duplicates stay in, so runs that overlap show up as a
// difference from the plain loop.
std::vector<Dot> expand(const DotList& list) {
    std::vector<Dot> dots;
    for (const DotRun& r : list.runs)
        for (qint64 i = 0; i < r.n; ++i)
            dots.push_back({r.x + i, r.y + i});
    std::sort(dots.begin(), dots.end());
    return dots;
}

// The alphabet must not be empty, since its length is the divisor. A letter given twice is drawn
// twice as often. Taking mt19937 output modulo k gives the same rows for a seed on every standard
// library.
QByteArray randomString(std::mt19937& rng, qint64 n, const char* alphabet) {
    QByteArray s(qsizetype(n), 'A');
    const unsigned k = unsigned(strlen(alphabet));
    for (char& c : s)
        c = alphabet[rng() % k];
    return s;
}

TEST(DotBlot, EdgeCasesOfTheLoop) {
    // The expected dots must be listed by x and then y, because they are compared with the sorted
    // result of expand().
    struct Case {
        const char *name, *x, *y;
        qint64 W, T;
        bool upperLower;
        std::vector<Dot> dots;
    };
    const std::vector<Case> cases = {
        {"ACGT against itself", "ACGT", "ACGT", 2, 2, false, {{0, 0}, {1, 1}, {2, 2}}},
        {"lower case against upper case", "acgt", "ACGT", 2, 1, false, {}},
        {"cases fold with bUpperLower", "acgt", "ACGT", 2, 2, true, {{0, 0}, {1, 1}, {2, 2}}},
        {"N matches only N", "NAN", "ACN", 1, 1, false, {{0, 2}, {1, 0}, {2, 2}}},
        {"T above W: nothing", "ACGT", "ACGT", 2, 3, false, {}},
        {"T 0: every pair", "AC", "GT", 1, 0, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"negative T: every pair", "AC", "G", 1, -4, false, {{0, 0}, {1, 0}}},
        {"row shorter than W", "ACG", "ACGTT", 4, 1, false, {}},
        {"empty row", "", "ACGT", 1, 1, false, {}},
        {"W 0", "ACGT", "ACGT", 0, 0, false, {}},
        {"negative W", "ACGT", "ACGT", -2, 0, false, {}},
    };
    for (const Case& c : cases) {
        const DotList list = DotBlot::_theLargeLoop(c.x, c.y, c.W, c.T, c.upperLower);
        EXPECT_EQ(expand(list), c.dots) << c.name;
        // The list keeps its own dot total beside the runs, so it is checked against the unrolled
        // count as well.
        EXPECT_EQ(list.dots, qint64(c.dots.size())) << c.name;
    }
    // The complementary plot of ACGT: its reverse complement is ACGT again.
    const QByteArray rc = NucleotideCode::setComplement(QByteArray("ACGT"));
    EXPECT_EQ(expand(DotBlot::_theLargeLoop("ACGT", rc, 2, 2, false)), (std::vector<Dot>{{0, 0}, {1, 1}, {2, 2}}));
}

// The fast loop (sliding counts, blocks of x on threads) against the plain one on random rows.
TEST(DotBlot, FastLoopEqualsThePlainLoop) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(16);
    const char* alphabets[] = {"ACGT", "ACGTN", "AC", "ACGTacgtN-"};
    for (int round = 0; round < 120; ++round) {
        const char* alphabet = alphabets[round % 4];
        // Lengths run from 1 to 160 and W from 1 to 12, so some rounds can have a row shorter than
        // W, where both loops must return nothing.
        const QByteArray X = randomString(rng, 1 + qint64(rng() % 160), alphabet);
        const QByteArray Y = randomString(rng, 1 + qint64(rng() % 160), alphabet);
        const qint64 W = 1 + qint64(rng() % 12);
        const bool upperLower = rng() % 2;
        // Each threshold from 1 to W is tried on the same pair of rows, from one match being
        // enough to a fully equal window.
        for (qint64 T = 1; T <= W; ++T) {
            DotLoopControl control;
            control.threads = int(rng() % 9); // 0: one per processor
            const DotList fast = DotBlot::_theLargeLoop(X, Y, W, T, upperLower, control);
            // A failed comparison ends the test at once and prints rows, W, T and thread count,
            // which is enough to rebuild the case by hand.
            ASSERT_EQ(expand(fast), plainLoop(X, Y, W, T, upperLower))
                << X.constData() << " / " << Y.constData() << " W " << W << " T " << T << " threads "
                << control.threads;
            // Maximal runs: no two touch on one diagonal.
            for (size_t i = 1; i < fast.runs.size(); ++i) {
                const DotRun &a = fast.runs[i - 1], &b = fast.runs[i];
                if (a.x - a.y == b.x - b.y) {
                    // A run covers x to x + n - 1, so a run starting at x + n would be its
                    // continuation and should have been joined to it. With a.x = 0 and a.n = 3,
                    // the next run on that diagonal may start at 4 but not at 3. Only neighbours
                    // in the list are compared.
                    EXPECT_LT(a.x + a.n, b.x);
                }
            }
        }
    }
    // Counts of more than one byte and long rows split across many threads.
    const QByteArray X = randomString(rng, 700, "AC"), Y = randomString(rng, 650, "AC");
    // W = 300 lets a window count pass 255, and W * 6 / 10 puts the thresholds at 180 and 24. With
    // two letters about half the positions match by chance, so these thresholds lie above the
    // average of 150 and 20.
    for (qint64 W : {300, 40}) {
        DotLoopControl control;
        control.threads = 7;
        EXPECT_EQ(expand(DotBlot::_theLargeLoop(X, Y, W, W * 6 / 10, false, control)),
                  plainLoop(X, Y, W, W * 6 / 10, false));
    }
}

TEST(DotBlot, CancelAndBudgetStopTheLoop) {
    std::mt19937 rng(3);
    const QByteArray X = randomString(rng, 3000, "ACGT"), Y = randomString(rng, 3000, "ACGT");
    // The flag is false before the loop starts, so the loop must return with cancelled set and
    // without a single run.
    std::atomic<bool> running{false};
    DotLoopControl control;
    control.gbContinue = &running;
    const DotList cancelled = DotBlot::_theLargeLoop(X, Y, 10, 5, false, control);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.runs.empty());

    DotLoopControl limited;
    // The budget limits the number of dots. Reaching it sets budgetReached and leaves cancelled
    // false, so a caller can tell the two ways of stopping apart.
    limited.budget = 100000;
    limited.threads = 4;
    int reports = 0;
    limited.progress = [&reports](double) { ++reports; };
    const DotList low = DotBlot::_theLargeLoop(X, Y, 10, 2, false, limited);
    EXPECT_TRUE(low.budgetReached);
    EXPECT_FALSE(low.cancelled);
    EXPECT_GE(low.dots, 1);
    EXPECT_LT(low.dots, 2000000); // far fewer than the 6.4 million of the whole plot
    // 101 is the number of whole percents from 0 to 100.
    EXPECT_LE(reports, 101);
    // Every pair: whole rows of x up to the budget.
    const DotList all = DotBlot::_theLargeLoop(X, Y, 10, 0, false, limited);
    EXPECT_TRUE(all.budgetReached);
    // Each x has 3000 - 10 + 1 = 2991 windows in y. 33 rows of x give 98703 dots, still under
    // 100000, and the 34th brings the total to 101694. The row that crosses the budget is
    // finished, not cut.
    EXPECT_EQ(all.dots, 34 * 2991);
}

TEST(DotBlot, RowStringsNumbersAndColumns) {
    // The second number of each row is its front space: the first row fills columns 1 to 10, the
    // second starts at column 3 and ends at column 8.
    const SequenceArray rows = alxtest::makeRows({{"ACGTACGTAC", 0}, {"AC--GT", 2}});
    const Sequence& circ = *rows[0];
    EXPECT_TRUE(DotBlot::isCircular(circ, 3, 4, 0, 10));
    EXPECT_FALSE(DotBlot::isCircular(circ, 0, 4, 0, 10));    // not a circular document
    EXPECT_FALSE(DotBlot::isCircular(circ, 3, 1, 0, 10));    // W 1
    EXPECT_FALSE(DotBlot::isCircular(circ, 3, 4, 0, 12));    // does not span the layout
    // The columns 2 to 8 do fit this row, so it is the residue count, 4 against W = 5, that
    // decides here.
    EXPECT_FALSE(DotBlot::isCircular(*rows[1], 3, 5, 2, 8)); // four residues only
    const QByteArray s = DotBlot::dotString(circ, true, 4);
    // A circular row gets its first W - 1 = 3 residues appended, so that a window can start at
    // each of its 10 residues.
    EXPECT_EQ(s, QByteArray("ACGTACGTACACG"));
    // Position 13 of the lengthened string is 3 past the 10 residues, so it is numbered 3 again.
    EXPECT_EQ(DotBlot::_setNumbersOf(circ, 1, s.size(), true), QStringLiteral("1 ~ 3"));
    EXPECT_EQ(DotBlot::dotString(*rows[1], false, 2), QByteArray("ACGT"));

    // With start number -1 the four residues count 0, 1, 2, 3. When 0 is not counted, numbers up
    // to 0 move down by one, so the first becomes -1 and the others stay.
    rows[1]->setgStartNumber(-1);
    EXPECT_EQ(DotBlot::_setNumbersOf(*rows[1], 1, 4, true), QStringLiteral("-1 ~ 3"));
    EXPECT_EQ(DotBlot::_setNumbersOf(*rows[1], 1, 4, false), QStringLiteral("0 ~ 3"));
    // Gapless positions to columns: AC--GT from column 3.
    EXPECT_EQ(DotBlot::_getNumWithHiFn(*rows[1], 1), 3);
    EXPECT_EQ(DotBlot::_getNumWithHiFn(*rows[1], 3), 7);
    EXPECT_EQ(DotBlot::_getNumWithHiFn(*rows[1], 4), 8);
    EXPECT_EQ(DotBlot::_getNumWithHiFn(*rows[1], 5), 3 + 6); // one lap on
}

// ---- EMBOSS dotmatcher and dottup ----

using Line = std::tuple<qint64, qint64, qint64, qint64>;

// Runs the program with its data output and collects the drawn diagonals as (x1, y1, x2, y2). A
// failed run or an unreadable output file sets ok to false and returns an empty set. The temporary
// directory lives until the return, so the file is read before it is removed.
std::set<Line> embossLines(const QString& program, const QStringList& args, bool* ok) {
    QTemporaryDir dir;
    const QByteArray out = alxtest::runProgram(
        program, args + QStringList{"-graph", "data", "-goutfile", dir.filePath("g"), "-auto"}, {}, ok);
    std::set<Line> lines;
    QFile f(dir.filePath("g1.dat"));
    if (!*ok || !f.open(QIODevice::ReadOnly)) return *ok = false, lines;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        // Values sit at every second word from the third on: words 2, 4, 6 and 8 hold x1, y1, x2,
        // y2. That is why nine words are required before indexing.
        if (w.size() < 9 || w[0] != "Line") continue;
        double v[4];
        bool whole = true;
        for (int i = 0; i < 4; ++i) {
            v[i] = w[2 + 2 * i].toDouble();
            whole = whole && v[i] == qint64(v[i]);
        }
        // Only whole-numbered lines rising equally in x and y are kept, which drops horizontal and
        // vertical lines such as the frame.
        if (whole && v[2] - v[0] == v[3] - v[1] && v[2] > v[0])
            lines.insert({qint64(v[0]), qint64(v[1]), qint64(v[2]), qint64(v[3])});
    }
    return lines;
}

// The file closes when f goes out of scope, so its contents are on disk before the caller starts a
// program on it. Calling again with the same name overwrites the earlier file.
QString writeFasta(const QTemporaryDir& dir, const char* name, const QByteArray& s) {
    QFile f(dir.filePath(QString::fromLatin1(name) + ".fa"));
    f.open(QIODevice::WriteOnly);
    f.write(">" + QByteArray(name) + "\n" + s + "\n");
    return f.fileName();
}

// Our runs as dotmatcher prints them: x on Y, y on X, 1-based, ending at the run's last base and starting one
// early unless the run begins at its diagonal's first window; the one-window corner diagonals are not printed.
std::set<Line> dotmatcherLines(const DotList& ours, qint64 nX, qint64 nY, qint64 W) {
    std::set<Line> lines;
    for (const DotRun& r : ours.runs) {
        const bool single = (r.x == nX - W && r.y == 0) || (r.x == 0 && r.y == nY - W);
        // A diagonal starting at (nX - W, 0) or (0, nY - W) has room for one window only. The main
        // diagonal is exempt and stays in even when it is that short.
        if (single && r.x != r.y) continue;
        const qint64 early = (r.x == 0 || r.y == 0) ? 1 : 0;
        // For x = 0, y = 4, n = 3, W = 5 the line runs from (5, 1) to (11, 7). With x = 2 instead,
        // the start is (4, 2), one before the first base, and the end is (11, 9).
        lines.insert({r.y + early, r.x + early, r.y + r.n - 1 + W, r.x + r.n - 1 + W});
    }
    return lines;
}

TEST(DotBlotReference, AminoAcidRunsAreTheLinesOfDotmatcher) {
    const QString dotmatcher = alxtest::findProgram("dotmatcher");
    if (dotmatcher.isEmpty()) GTEST_SKIP() << "dotmatcher (EMBOSS) is not on PATH";
    static const char kAmino[] = "ACDEFGHIKLMNPQRSTVWY";
    QTemporaryDir dir;
    {
        // An identity matrix scores 1 for equal residues and 0 otherwise, so dotmatcher's window
        // score equals the match count that _theLargeLoop compares with T.
        QByteArray m = "  ";
        for (const char* a = kAmino; *a; ++a)
            m += QByteArray(" ") + *a;
        m += "\n";
        for (const char* a = kAmino; *a; ++a) {
            m += *a;
            for (const char* b = kAmino; *b; ++b)
                m += a == b ? " 1" : " 0";
            m += "\n";
        }
        QFile f(dir.filePath("IDENT"));
        f.open(QIODevice::WriteOnly);
        f.write(m);
    }
    std::mt19937 rng(62);
    for (int round = 0; round < 4; ++round) {
        const QByteArray X = randomString(rng, 120 + qint64(rng() % 150), kAmino);
        // Y is a piece of X with up to ten residues changed, so long runs exist. mid() stops at
        // the end of X, so Y may be shorter than the drawn length.
        QByteArray Y = X.mid(qsizetype(rng() % 30), 100 + qsizetype(rng() % 80));
        for (int k = 0; k < 10; ++k)
            Y.data()[rng() % unsigned(Y.size())] = kAmino[rng() % 20];
        // W is 3 to 8 and T at most 2 below it, so T is at least 1.
        const qint64 W = 3 + qint64(rng() % 6), T = W - qint64(rng() % 3);
        bool ok = false;
        const std::set<Line> theirs = embossLines(
            dotmatcher,
            {"-asequence", writeFasta(dir, "x", X), "-bsequence", writeFasta(dir, "y", Y), "-sprotein1", "-sprotein2",
             "-windowsize", QString::number(W), "-threshold", QString::number(T), "-matrixfile", dir.filePath("IDENT")},
            &ok);
        ASSERT_TRUE(ok);
        // Without this, two empty sets would count as agreement.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, dotmatcherLines(DotBlot::_theLargeLoop(X, Y, W, T, false), X.size(), Y.size(), W))
            << "W " << W << " T " << T;
    }
}

TEST(DotBlotReference, RunsAreTheLinesOfDotmatcherAndDottup) {
    const QString dotmatcher = alxtest::findProgram("dotmatcher"), dottup = alxtest::findProgram("dottup");
    if (dotmatcher.isEmpty() || dottup.isEmpty()) GTEST_SKIP() << "dotmatcher (EMBOSS) is not on PATH";
    QTemporaryDir dir;
    {
        // The inner block closes the matrix file before dotmatcher reads it.
        QFile m(dir.filePath("IDENT"));
        m.open(QIODevice::WriteOnly);
        m.write("   A  C  G  T\nA  1  0  0  0\nC  0  1  0  0\nG  0  0  1  0\nT  0  0  0  1\n");
    }
    std::mt19937 rng(61);
    for (int round = 0; round < 6; ++round) {
        const QByteArray X = randomString(rng, 150 + qint64(rng() % 200), "ACGT");
        QByteArray Y = X.mid(qsizetype(rng() % 40), 120 + qsizetype(rng() % 100)); // related rows: long runs
        for (int k = 0; k < 12; ++k)
            Y.data()[rng() % unsigned(Y.size())] = "ACGT"[rng() % 4];
        const bool complement = round % 2;
        // Odd rounds plot X against setComplement(Y), and the same string goes to our loop and
        // into the file for EMBOSS.
        const QByteArray Yplot = complement ? NucleotideCode::setComplement(Y) : Y;
        const QString xf = writeFasta(dir, "x", X), yf = writeFasta(dir, "y", Yplot);
        const qint64 W = 3 + qint64(rng() % 10), T = W - qint64(rng() % 3);
        const DotList ours = DotBlot::_theLargeLoop(X, Yplot, W, T, false);
        const std::set<Line> expected = dotmatcherLines(ours, X.size(), Yplot.size(), W);
        bool ok = false;
        const std::set<Line> theirs =
            embossLines(dotmatcher,
                        {"-asequence", xf, "-bsequence", yf, "-windowsize", QString::number(W), "-threshold",
                         QString::number(T), "-matrixfile", dir.filePath("IDENT")},
                        &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(theirs, expected) << "W " << W << " T " << T << " complement " << complement;

        // T = W: the runs are the maximal matches of dottup.
        const DotList words = DotBlot::_theLargeLoop(X, Yplot, W, W, false);
        std::set<Line> matches;
        // Dottup's lines start at the first base of the match, so there is no early start here,
        // and one-window corner diagonals are kept.
        for (const DotRun& r : words.runs)
            matches.insert({r.y + 1, r.x + 1, r.y + r.n - 1 + W, r.x + r.n - 1 + W});
        const std::set<Line> tup =
            embossLines(dottup, {"-asequence", xf, "-bsequence", yf, "-wordsize", QString::number(W)}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(tup, matches) << "W " << W;
    }
}

} // namespace
