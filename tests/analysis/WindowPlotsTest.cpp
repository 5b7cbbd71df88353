/*
 * Checks sliding-window plots in three ways: against results worked out by hand, by running the
 * fast form beside the literal one, and against curves written by the EMBOSS programs pepwindow
 * and isochore. Rows are built in memory, turned into a PlotPath by WindowPlots, and mostly
 * reduced to x, y pairs before comparison. An x is a column counted from 1, front space included,
 * at the centre of its window; a y is a percentage or a scaled hydropathy mean. Random rows come
 * from generators with fixed seeds, so a failing row comes back on the next run.
 */
#include "analysis/WindowPlots.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// The front space shifts the row to the right: with front 2, the first residue stands in column 3.
SequencePtr row(const char* residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequence(residues);
    s->setgFrontSpace(front);
    return s;
}

#if defined(ALIGNARIX32)
constexpr double kTol = 1e-3;
#else
// Bounds differences in y only; x values are compared for equality.
constexpr double kTol = 1e-9;
#endif

using Points = std::vector<std::pair<double, double>>;
Points pointsOf(const PlotPath& p) {
    Points out;
    for (const QPointF& q : p.points)
        out.emplace_back(q.x(), q.y());
    return out;
}

// Passes empty identity flags to the fast form and a constant false to the literal one, so it
// suits only plot types that ignore identity, such as the GC plots used below.
PlotPath both(const WindowPlotSettings& s, const SequencePtr& r) { // the literal and fast forms must agree
    const PlotPath fast = WindowPlots::fastPath(s, *r, {});
    const PlotPath lit = WindowPlots::literalPath(s, *r, [](qint64) { return false; });
    EXPECT_EQ(fast.points.size(), lit.points.size());
    // The size check above does not stop the test, so the loop ends at the shorter path and never
    // reads past its end.
    for (size_t i = 0; i < std::min(fast.points.size(), lit.points.size()); ++i) {
        EXPECT_EQ(fast.points[i].x(), lit.points[i].x());
        EXPECT_NEAR(fast.points[i].y(), lit.points[i].y(), kTol);
    }
    return fast;
}

TEST(WindowPlots, GcWindowsLinearCircularCodesAndGaps) {
    const double third = 100.0 / 3;
    // Expected x values leave out the front space. With complex set, an ambiguity code counts as a
    // fraction: NSN gives (0.25 + 0.5 + 0.25) / 3, about 33.3 percent; without it the same row
    // gives 0. With bioProperty 3 the windows wrap, so ACGT with W 3 has four points instead of
    // two. A window of 0 gives no points.
    struct Case {
        const char* residues;
        qint64 bioProperty;
        bool complex;
        qint64 W;
        Points expected;
    } cases[] = {
        {"ACGT", 0, false, 3, {{2, 2 * third}, {3, 2 * third}}},
        {"ACGT", 3, false, 3, {{1, third}, {2, 2 * third}, {3, 2 * third}, {4, third}}}, // TAC, GTA wrap
        {"NSN", 0, false, 3, {{2, 0}}},
        {"NSN", 0, true, 3, {{2, (0.25 + 0.5 + 0.25) / 3 * 100}}},
        {"bdhvkmrysn",
         0,
         true,
         1,
         {{1, 33}, {2, 33}, {3, 33}, {4, 33}, {5, 50}, {6, 50}, {7, 50}, {8, 50}, {9, 50}, {10, 25}}},
        {"A-C", 0, false, 3, {{2, 50}}},                         // the gap leaves the denominator
        {"---", 0, false, 3, {}},                                // only gaps: no point
        {"AC", 0, false, 3, {}},                                 // shorter than a window
        {"ACGT", 0, false, 4, {{2, 2 * third}, {3, 2 * third}}}, // an even window uses W - 1 columns
        {"GC", 3, false, 7, {{1, 100}, {2, 100}}},               // circular, shorter than half a window
        {"AG", 3, false, 5, {{1, 40}, {2, 60}}},                 // AGAGA, GAGAG
        {"ACGT", 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        const WindowPlotSettings s{1, c.W, c.bioProperty, c.complex};
        // A front space of 2 is added to each row, so a path that forgot it would be off by two
        // columns in x.
        const Points got = pointsOf(both(s, row(c.residues, 2)));
        // An assertion, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(got.size(), c.expected.size()) << c.residues << " W " << c.W;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first + 2) << c.residues;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-3) << c.residues << " at " << i;
        }
    }
}

// Unlike GC content, a gap here still counts as a column, one that does not match. Under identity
// mode 0 the first row stays at 100 although the second differs from it in two columns.
TEST(WindowPlots, IdentityKeepsGapsInTheDenominator) {
    FactorDic dic;
    dic.gSequenceArray = {row("AAAA"), row("A-AT")};
    dic.gIdentityMode = 0;
    const auto paths = WindowPlots::paths(dic, 0, 3, [](qint64) { return true; });
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(pointsOf(paths[0]), (Points{{2, 100}, {3, 100}}));
    ASSERT_EQ(paths[1].points.size(), 2u);
    EXPECT_NEAR(paths[1].points[0].y(), 200.0 / 3, kTol); // A - A: two of three
    EXPECT_NEAR(paths[1].points[1].y(), 100.0 / 3, kTol); // - A T
}

TEST(WindowPlots, MenusFactorsAndWindows) {
    EXPECT_EQ(WindowPlots::typeTitles(0), (QStringList{"Identity (%)", "GC content"}));
    EXPECT_EQ(WindowPlots::typeTitles(3), (QStringList{"Identity (%)", "GC content"}));
    EXPECT_EQ(WindowPlots::typeTitles(2), (QStringList{"Identity (%)"}));
    // value() returns an empty string for an index past the end, so a list that is too short fails
    // the comparison instead of stopping the program.
    EXPECT_EQ(WindowPlots::typeTitles(1).value(3), "Hydrophilicity (Hopp-Woods)");
    // Arguments are plot type, bioProperty and the window in use. The hydropathy types replace
    // that window with their own; identity, and type 1 when bioProperty is 0, hand the 11 back.
    EXPECT_EQ(WindowPlots::windowForType(3, 1, 11), 7);
    EXPECT_EQ(WindowPlots::windowForType(2, 1, 11), 21);
    EXPECT_EQ(WindowPlots::windowForType(1, 1, 11), 19);
    EXPECT_EQ(WindowPlots::windowForType(1, 0, 11), 11);
    EXPECT_EQ(WindowPlots::windowForType(0, 1, 11), 11);
    EXPECT_EQ(WindowPlots::factor(2), 45);
    EXPECT_EQ(WindowPlots::factor(3), 70);
}

TEST(WindowPlots, BoxesOfShownShapesOnly) {
    FactorDic dic;
    dic.gSequenceArray = {row("ACGTACGT"), row("ACGTACGT")};
    auto shown = alxtest::record<BoxDic>(dic.gSequenceArray[0], 2, 5);
    shown->Property = 1;
    auto hidden = alxtest::record<BoxDic>(dic.gSequenceArray[0], 3, 4);
    hidden->Property = 2;
    dic.gBoxArray = {shown, hidden};
    // The predicate receives a box's Property and decides whether it is drawn, so the box with
    // Property 2 drops out.
    const auto paths = WindowPlots::paths(dic, 1, 3, [](qint64 p) { return p != 2; });
    ASSERT_EQ(paths[0].boxSegments.size(), 1u);
    // The segment runs from the box's first column to its last at height 103, just above the 100
    // that a percentage can reach.
    EXPECT_EQ(paths[0].boxSegments[0], QLineF(2, 103, 5, 103));
    // Both boxes belong to row 0, so row 1 gets none even though its residues are the same.
    EXPECT_TRUE(paths[1].boxSegments.empty());
}

// The fast paths against the literal algorithm on random rows: gaps, codes, circular, amino acids,
// every identity rule.
TEST(WindowPlots, FastAgreesWithLiteralOnRandomRows) {
    std::mt19937 rng(20);
    const char nuc[] = "ACGTacgtNSRYKMBDHVnn--";
    const char amino[] = "ACDEFGHIKLMNPQRSTVWYXBZ*--acdef";
    // The settings depend on the trial number modulo 4, 3 and 5. These share no factor, so 60
    // trials meet each combination of remainders exactly once.
    for (int trial = 0; trial < 60; ++trial) {
        FactorDic dic;
        dic.gBioProperty = std::array<qint64, 4>{0, 1, 2, 3}[size_t(trial % 4)];
        dic.bComplexCode = trial % 3 == 0;
        dic.bUpperLower = trial % 5 == 0;
        dic.gIdentityMode = trial % 3;
        dic.gAppointedNumber = 2;
        dic.gAppointedPercent = 60;
        const char* alphabet = dic.gBioProperty == 1 ? amino : nuc;
        // A letter listed twice is drawn twice as often: the gap fills 2 of the 22 places in nuc.
        const size_t an = strlen(alphabet);
        const int rows = 1 + int(rng() % 6);
        for (int r = 0; r < rows; ++r) {
            QByteArray s;
            // Lengths run from 0 to 39, which allows empty rows and rows shorter than the widest
            // window, 21.
            const int len = int(rng() % 40);
            for (int i = 0; i < len; ++i)
                s.append(alphabet[rng() % an]);
            dic.gSequenceArray.push_back(row(s.constData(), rng() % 5));
        }
        const IdentityRules rules = IdentityRules::of(dic);
        // Holds one entry per row in the order of gSequenceArray. The fast form reads these
        // ready-made flags, while the literal form asks the rules again for each column.
        const auto flags = WindowPlots::identityFlags(rules, dic.gSequenceArray);
        const qint64 types = WindowPlots::typeTitles(dic.gBioProperty).size();
        for (qint64 type = 0; type < types; ++type) {
            for (qint64 W : {1, 3, 4, 7, 21}) {
                const WindowPlotSettings s{type, W, dic.gBioProperty, dic.bComplexCode};
                for (size_t r = 0; r < dic.gSequenceArray.size(); ++r) {
                    const Sequence& q = *dic.gSequenceArray[r];
                    const PlotPath lit = WindowPlots::literalPath(
                        s, q, [&](qint64 col) { return rules.identity(dic.gSequenceArray, q, col); });
                    const PlotPath fast = WindowPlots::fastPath(s, q, flags[r]);
                    // Stops at the first mismatch in size, since the loop below indexes both
                    // paths.
                    ASSERT_EQ(lit.points.size(), fast.points.size()) << trial << " type " << type << " W " << W;
                    for (size_t i = 0; i < lit.points.size(); ++i) {
                        EXPECT_EQ(lit.points[i].x(), fast.points[i].x());
                        EXPECT_NEAR(lit.points[i].y(), fast.points[i].y(), kTol) << trial << " type " << type;
                    }
                }
            }
        }
    }
}

// ---- reference tools: EMBOSS pepwindow and isochore ----

QString emboss(const char* program) {
    // Callers take an empty result to mean that the program is not installed, and skip their test.
    return alxtest::findProgram(QString::fromLatin1(program));
}

// x, y pairs of an EMBOSS "-graph data" file.
Points graphData(const QString& path) {
    QFile f(path);
    Points out;
    // A missing file yields no points, so the caller's size assertion reports a program that wrote
    // nothing.
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        // simplified() folds runs of blanks into one space, so splitting gives no empty fields and
        // a data line has exactly two.
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() == 2) out.emplace_back(w[0].toDouble(), w[1].toDouble());
    }
    return out;
}

QByteArray randomRow(std::mt19937& rng, const char* alphabet, int len) {
    QByteArray s;
    // Repeating a letter in the alphabet raises its share: ACGTACGTGC gives G and C six places in
    // ten.
    for (int i = 0; i < len; ++i)
        s.append(alphabet[rng() % strlen(alphabet)]);
    return s;
}

// An AAINDEX entry of one column of our property rows, for pepwindow -datafile.
QByteArray aaindex(int scale) {
    // The header pairs name the order of the values: letters before the slash fill the first line,
    // those after it the second. The two strings below must keep that order, or values land on the
    // wrong residues.
    QByteArray out = "D our scale\nI   A/L    R/K    N/M    D/F    C/P    Q/S    E/T    G/W    H/Y    I/V\n";
    for (const char* line : {"ARNDCQEGHI", "LKMFPSTWYV"}) {
        for (const char* c = line; *c; ++c) {
            // h goes in as the number of the scale and comes back as the residue's value on it; b
            // is required by the call but not used here.
            PropertyReal b = 0, h = PropertyReal(scale);
            AminoChar(uchar(*c), b, h);
            // Only two decimals reach the file. A scale with finer values would be rounded here
            // and could miss the 1e-3 tolerance of the comparison.
            out += " " + QByteArray::number(double(h), 'f', 2);
        }
        out += "\n";
    }
    return out + "//\n";
}

TEST(WindowPlots, HydropathyMatchesPepwindow) {
    const QString pepwindow = emboss("pepwindow");
    if (pepwindow.isEmpty()) GTEST_SKIP() << "pepwindow (EMBOSS) is not on PATH; scripts/test installs emboss";
    QTemporaryDir dir;
    std::mt19937 rng(7);
    const QByteArray residues = randomRow(rng, "ACDEFGHIKLMNPQRSTVWY", 120);
    QFile fa(dir.filePath("p.fa"));
    ASSERT_TRUE(fa.open(QIODevice::WriteOnly));
    fa.write(">p\n" + residues + "\n");
    // Closing writes out buffered bytes before another process reads the file.
    fa.close();
    struct Scale {
        qint64 type;
        int column;
        // Added after the mean is multiplied by 10: a Kyte-Doolittle mean of 1.5 is plotted at 10
        // * 1.5 + 50 = 65.
        double offset;
        bool defaultFile;
    } scales[] = {{1, AminoScaleKyteDoolittle, 50, true},
                  {2, AminoScaleEisenberg, 30, false},
                  {3, AminoScaleHoppWoods, 35, false}};
    for (const Scale& sc : scales) {
        for (qint64 W : {7, 19, 21}) {
            QStringList args{"-sequence", fa.fileName(),      "-window", QString::number(W), "-graph", "data",
                             "-goutfile", dir.filePath("pw"), "-auto"};
            // Kyte-Doolittle runs on pepwindow's own table, which checks our values as well. The
            // other scales are fed to it from our table, so for them the comparison covers
            // windowing and scaling only.
            if (!sc.defaultFile) {
                QFile data(dir.filePath("scale.dat"));
                ASSERT_TRUE(data.open(QIODevice::WriteOnly));
                data.write(aaindex(sc.column));
                data.close();
                args << "-datafile" << data.fileName();
            }
            bool ok = true;
            alxtest::runProgram(pepwindow, args, {}, &ok);
            ASSERT_TRUE(ok);
            const Points ref = graphData(dir.filePath("pw1.dat"));
            // Removed after each run, so that a later run that writes nothing cannot be compared
            // with old output.
            QFile::remove(dir.filePath("pw1.dat"));
            const Points ours = pointsOf(WindowPlots::fastPath({sc.type, W, 1, false}, *row(residues), {}));
            ASSERT_EQ(ref.size(), ours.size()) << "type " << sc.type << " W " << W;
            for (size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(ours[i].first, ref[i].first);
                EXPECT_NEAR(ours[i].second, 10 * ref[i].second + sc.offset, 1e-3) << "type " << sc.type << " at " << i;
            }
        }
    }
}

TEST(WindowPlots, GcContentMatchesIsochore) {
    const QString isochore = emboss("isochore");
    if (isochore.isEmpty()) GTEST_SKIP() << "isochore (EMBOSS) is not on PATH; scripts/test installs emboss";
    QTemporaryDir dir;
    std::mt19937 rng(11);
    const QByteArray residues = randomRow(rng, "ACGTACGTGC", 300);
    QFile fa(dir.filePath("n.fa"));
    ASSERT_TRUE(fa.open(QIODevice::WriteOnly));
    fa.write(">n\n" + residues + "\n");
    fa.close();
    // Odd widths only, because an even window is narrowed by one column here, as the W 4 case
    // above shows.
    for (qint64 W : {5, 21, 51}) {
        bool ok = true;
        alxtest::runProgram(isochore,
                            {"-sequence", fa.fileName(), "-window", QString::number(W), "-shift", "1", "-graph", "data",
                             "-goutfile", dir.filePath("iso"), "-outfile", dir.filePath("iso.out"), "-auto"},
                            {}, &ok);
        ASSERT_TRUE(ok);
        const Points ref = graphData(dir.filePath("iso1.dat"));
        QFile::remove(dir.filePath("iso1.dat"));
        const Points ours = pointsOf(WindowPlots::fastPath({1, W, 0, false}, *row(residues), {}));
        ASSERT_EQ(ref.size(), ours.size()) << "W " << W;
        for (size_t i = 0; i < ours.size(); ++i) {
            // isochore numbers its positions one lower than we do, while pepwindow's match ours
            // directly.
            EXPECT_EQ(ours[i].first, ref[i].first + 1);
            // isochore gives a fraction and we plot percent, so 0.6 there is 60 here.
            EXPECT_NEAR(ours[i].second, 100 * ref[i].second, 1e-3) << "W " << W << " at " << i;
        }
    }
}

} // namespace
