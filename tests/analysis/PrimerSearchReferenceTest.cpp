// The primer search against EMBOSS fuzznuc and primersearch and primer3_core, on gap-free rows.
#include "analysis/NucleotideCode.h"
#include "analysis/PrimerSearch.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// Related rows: one ancestor, every twentieth column varying between two bases.
std::vector<PrimerRow> relatedRows(int rows, int columns) {
    // The fixed seed gives the same rows in every run.
    std::mt19937 rng(5);
    QByteArray ancestor;
    for (int i = 0; i < columns; ++i)
        ancestor.append("ACGT"[rng() % 4]);
    std::vector<PrimerRow> out;
    for (int r = 0; r < rows; ++r) {
        QByteArray row = ancestor;
        // Varying columns are 20 apart, so a window of 18 covers at most one of them and its
        // degeneracy is 1 or 2.
        for (int c = 0; c < columns; c += 20)
            if (rng() % 2) row[c] = ancestor[c] == 'A' ? 'G' : 'A';
        out.push_back({row, 0});
    }
    return out;
}

// Turns on every check the three tests lean on. The product bounds of 60 to 200 fit well inside
// the 400 columns, so pairs can form.
PrimerSettings referenceSettings() {
    PrimerSettings s;
    s.L = 18;
    s.dir5 = s.dir3 = true;
    s.gc = true;
    s.gcMin = 40;
    s.gcMax = 60;
    s.each3On = s.dp3On = true;
    s.each3 = 3;
    s.dp3 = 5;
    s.comOn = true;
    s.comMax = 16;
    s.hideMulti = true;
    s.m = 8;
    s.productOn = true;
    s.plMin = 60;
    s.plMax = 200;
    return s;
}

// Runs the search anew for each test and writes the same rows as FASTA, named r0, r1 and so on.
// The rows have no gaps and no front space, so a column of the result is also a base position in
// the file. The result and the union u belong together: primerString and pairs need both.
class PrimerReference : public ::testing::Test {
protected:
    void SetUp() override {
        rows = relatedRows(4, 400);
        s = referenceSettings();
        result = PrimerSearch::search(rows, PrimerSearch::changeRange(rows, false), s);
        // Has to follow the search, since the union is laid out over the range held in the result.
        u = PrimerSearch::setSequence(rows, result, s);
        QFile f(dir.filePath("rows.fa"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (size_t r = 0; r < rows.size(); ++r)
            f.write(">r" + QByteArray::number(qint64(r)) + "\n" + rows[r].residues + "\n");
        // The file is closed, and so flushed, when f leaves SetUp; dir keeps it on disk until the
        // test object is destroyed.
        fasta = f.fileName();
        ASSERT_GT(result.primers.size(), 4u);
    }
    std::vector<PrimerRow> rows;
    PrimerSettings s;
    PrimerResult result;
    PrimerUnion u;
    QTemporaryDir dir;
    QString fasta;
};

TEST_F(PrimerReference, EveryPrimerBindsEveryRowInFuzznuc) {
    const QString fuzznuc = alxtest::findProgram("fuzznuc");
    if (fuzznuc.isEmpty()) GTEST_SKIP() << "fuzznuc (EMBOSS) is not on PATH; scripts/test installs emboss";
    int degenerate = 0;
    // Takes about a dozen primers spread over the list: 100 primers give a step of 8 and 13
    // samples. The lower bound of 1 keeps a list of fewer than 12 from stepping by 0 forever.
    for (size_t i = 0; i < result.primers.size(); i += std::max<size_t>(1, result.primers.size() / 12)) {
        const PrimerDic& p = result.primers[i];
        degenerate += p.com1 > 1;
        const QByteArray pattern = PrimerSearch::primerString(p, u, result);
        bool ok = true;
        const QByteArray out =
            alxtest::runProgram(fuzznuc,
                                {"-sequence", fasta, "-pattern", QString::fromLatin1(pattern), "-pmismatch", "0",
                                 "-complement", "Y", "-rformat", "excel", "-outfile", "stdout", "-auto"},
                                {}, &ok);
        ASSERT_TRUE(ok);
        // A set of row names, so a row reported twice at the same place still counts once.
        std::set<QByteArray> bound;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> w = line.split('\t');
            if (w.size() < 5 || w[0] == "SeqName") continue;
            // The pattern is searched on both strands, so a hit counts only with the primer's own
            // start, end and strand. Reverse primers, too, carry first and last in forward
            // columns.
            if (w[1].toLongLong() == p.first && w[2].toLongLong() == p.last && w[4] == (p.forward ? "+" : "-"))
                bound.insert(w[0]);
        }
        EXPECT_EQ(bound.size(), rows.size()) << pattern.constData() << " at " << p.first;
    }
    // At least one sampled primer must cover a varying column; otherwise the zero-mismatch search
    // would never have met an ambiguity code.
    EXPECT_GT(degenerate, 0);
}

TEST_F(PrimerReference, PairsGiveTheirAmplimerInPrimersearch) {
    const QString primersearch = alxtest::findProgram("primersearch");
    if (primersearch.isEmpty()) GTEST_SKIP() << "primersearch (EMBOSS) is not on PATH; scripts/test installs emboss";
    QByteArray pairsFile;
    std::map<QByteArray, qint64> expected;
    for (const PrimerDic& a : result.primers) {
        // Up to 12 forward primers are used, each with the first reverse primer that pairs with
        // it.
        if (!a.forward || expected.size() >= 12) continue;
        for (const PrimerDic& b : result.primers)
            if (!b.forward && PrimerSearch::pairs(a, b, u, result, s)) {
                const QByteArray name = "p" + QByteArray::number(qint64(expected.size()));
                pairsFile += name + "\t" + PrimerSearch::primerString(a, u, result) + "\t" +
                             PrimerSearch::primerString(b, u, result) + "\n";
                // The product runs from the first column of the forward primer to the last of the
                // reverse one. With firsts at 10 and 100 it covers columns 10 to 117, which is 18
                // + 90 = 108.
                expected[name] = s.L + std::abs(a.first - b.first);
                break;
            }
    }
    ASSERT_FALSE(expected.empty());
    QFile f(dir.filePath("pairs.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pairsFile);
    f.close();
    bool ok = true;
    const QByteArray out = alxtest::runProgram(
        primersearch,
        {"-seqall", fasta, "-infile", f.fileName(), "-mismatchpercent", "0", "-outfile", "stdout", "-auto"}, {}, &ok);
    ASSERT_TRUE(ok);
    // Primersearch may report several amplimers for one pair and row, so all lengths are kept and
    // the expected one only has to be among them.
    std::map<QByteArray, std::map<QByteArray, std::set<qint64>>> lengths; // pair -> row -> lengths
    QByteArray pair, row;
    for (const QByteArray& raw : out.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The name and sequence lines set the pair and row to which the following length lines
        // belong, so the output must be read in order.
        if (line.startsWith("Primer name ")) pair = line.mid(12);
        if (line.startsWith("Sequence: ")) row = line.mid(10).trimmed();
        if (line.startsWith("Amplimer length: ")) lengths[pair][row].insert(line.mid(17).split(' ')[0].toLongLong());
    }
    for (const auto& [name, length] : expected)
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_TRUE(lengths[name]["r" + QByteArray::number(qint64(r))].count(length))
                << name.constData() << " on row " << r << " length " << length;
}

TEST_F(PrimerReference, GcAsPrimer3CountsIt) {
    const QString primer3 = alxtest::findProgram("primer3_core");
    if (primer3.isEmpty()) GTEST_SKIP() << "primer3_core is not on PATH; scripts/test installs primer3";
    QByteArray input;
    std::vector<qint64> ours;
    for (const PrimerDic& p : result.primers) {
        // Only primers without ambiguity are compared, since their GC content is a single number.
        if (p.com1 != 1 || ours.size() >= 20) continue;
        const QByteArray seq = PrimerSearch::primerString(p, u, result);
        std::vector<quint8> sets;
        // The low four bits hold the set of bases, the form gcPercent reads.
        for (char c : seq)
            sets.push_back(NucleotideCode::DNAtoNum(c) & 15);
        ours.push_back(PrimerSearch::gcPercent(sets.data(), qint64(sets.size())));
        // The limits are set wide so that primer3 reports each primer instead of rejecting it. A
        // line with a lone = ends a record.
        input += "SEQUENCE_ID=p" + QByteArray::number(qint64(ours.size())) + "\nSEQUENCE_PRIMER=" + seq +
                 "\nPRIMER_TASK=check_primers\nPRIMER_MIN_TM=0\nPRIMER_MAX_TM=200\nPRIMER_MIN_GC=0\nPRIMER_MAX_GC=100\n"
                 "PRIMER_MIN_SIZE=1\nPRIMER_MAX_SIZE=35\nPRIMER_MAX_POLY_X=100\nPRIMER_MAX_SELF_ANY_TH=200\n"
                 "PRIMER_MAX_SELF_END_TH=200\nPRIMER_MAX_HAIRPIN_TH=200\nPRIMER_MAX_SELF_ANY=100\n"
                 "PRIMER_MAX_SELF_END=100\nPRIMER_MAX_END_STABILITY=100\nPRIMER_PICK_ANYWAY=1\n=\n";
    }
    ASSERT_GT(ours.size(), 3u);
    bool ok = true;
    const QByteArray out = alxtest::runProgram(primer3, {}, input, &ok);
    ASSERT_TRUE(ok);
    std::vector<double> theirs;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("PRIMER_LEFT_0_GC_PERCENT=")) theirs.push_back(line.mid(25).toDouble());
    // Values are matched by position and not by name, so one missing answer would shift all that
    // follow.
    ASSERT_EQ(theirs.size(), ours.size());
    // Our percentage is a whole number rounded down: 10 of 18 bases is 55.56 and gives 55. The
    // small addend keeps a value just under a whole number, through floating point, from losing a
    // full percent.
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], qint64(std::floor(theirs[i] + 1e-9))) << i;
}

} // namespace
