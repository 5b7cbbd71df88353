// Distances against EMBOSS distmat (Kimura), trees against PHYLIP neighbor (NJ and UPGMA), compared split by split
// with Bio.Phylo under Debian's own python3.
#include "analysis/TreeBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using Rng = std::mt19937;

// Rows evolved down a random binary tree: every branch changes its own share of the columns.
std::vector<TreeRow> simulate(Rng& rng, int n, int columns, const char* alphabet, double gapShare = 0) {
    // Grows the tree by splitting: a random row is replaced by two changed copies until n rows
    // stand, then each tip changes once more. The alphabet needs at least two letters, since k - 1
    // is a divisor.
    const int k = int(strlen(alphabet));
    auto mutate = [&](QByteArray s, double rate) {
        std::uniform_real_distribution<double> u(0, 1);
        // A letter picked for change turns into a different one, as the step from its index is 1
        // to k - 1. In ACGT, C has index 1; a draw of 2 gives (1 + 1 + 2) % 4 = 0, which is A. The
        // letter must occur in the alphabet, or strchr returns null.
        for (char& c : s)
            if (u(rng) < rate) c = alphabet[(strchr(alphabet, c) - alphabet + 1 + int(rng() % unsigned(k - 1))) % k];
        return s;
    };
    QByteArray root(columns, alphabet[0]);
    for (char& c : root)
        c = alphabet[rng() % unsigned(k)];
    std::uniform_real_distribution<double> rate(0.01, 0.09);
    std::vector<QByteArray> pool{root};
    while (int(pool.size()) < n) {
        const size_t i = rng() % pool.size();
        // Copied, because pool[i] is overwritten on the next line and both children must start
        // from the same parent.
        const QByteArray parent = pool[i];
        pool[i] = mutate(parent, rate(rng));
        pool.push_back(mutate(parent, rate(rng)));
    }
    std::vector<TreeRow> rows;
    for (int i = 0; i < n; ++i) {
        QByteArray s = mutate(pool[size_t(i)], rate(rng));
        // Gaps come last, as mutate could not find '-' in the alphabet. With a share of 0 no
        // random number is drawn here.
        for (char& c : s)
            if (gapShare > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < gapShare) c = '-';
        rows.push_back({QStringLiteral("t%1").arg(i), s, 0});
    }
    return rows;
}

QString tool(const QString& name) {
    QString p = alxtest::findProgram(name);
    if (p.isEmpty() && QFile::exists(QStringLiteral("/usr/lib/phylip/bin/") + name))
        p = QStringLiteral("/usr/lib/phylip/bin/") + name;
    return p;
}

// True needs a start within 10 seconds, an end within 120, no crash and exit code 0. The output is
// handed over after a failed run too, but not when the start fails.
bool run(const QString& program, const QStringList& args, const QString& dir, const QByteArray& input,
         QByteArray* out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return false;
    p.write(input);
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out) *out = p.readAllStandardOutput();
    return ok;
}

// ASSERT_TRUE needs a function returning void, and a failed open leaves this helper, not the
// calling test. The file closes on return, so its bytes are flushed before a tool opens it.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fasta(const std::vector<TreeRow>& rows) {
    QByteArray out;
    for (const TreeRow& r : rows)
        out += ">" + r.name.toLatin1() + "\n" + r.residues + "\n";
    return out;
}

// distmat's matrix: values x 100, upper triangle, 2 decimals; "nan" where it has none.
std::vector<std::vector<double>> readDistmat(const QByteArray& text, int n) {
    // -1 marks a cell without a value; the caller skips negative cells.
    std::vector<std::vector<double>> m(size_t(n), std::vector<double>(size_t(n), -1));
    int row = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (row >= n || f.size() < 3 || line.contains("Distance") || !line.startsWith('\t')) continue;
        const QList<QByteArray> values = f.mid(0, f.size() - 2);
        // Row r holds n - r values, its diagonal included: with n = 5, row 2 has three, for
        // columns 2 to 4. A line with another count is passed over and does not advance the row.
        if (values.size() != n - row) continue;
        for (int j = 0; j < values.size(); ++j) {
            bool ok = false;
            const double v = values[j].toDouble(&ok);
            m[size_t(row)][size_t(row + j)] = ok ? v : -1;
        }
        ++row;
    }
    return m;
}

} // namespace

TEST(TreeReference, DistancesEqualDistmat) {
    const QString distmat = tool(QStringLiteral("distmat"));
    ASSERT_FALSE(distmat.isEmpty()) << "distmat (Debian package emboss) is missing";
    Rng rng(11);
    QTemporaryDir dir;
    int compared = 0;
    for (int round = 0; round < 6; ++round) {
        const bool nucleotide = round % 2 == 0;
        const int n = 5 + int(rng() % 20);
        std::vector<TreeRow> rows =
            simulate(rng, n, 400, nucleotide ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY", round == 2 ? 0.01 : 0);
        const DistanceOutcome ours = TreeDistance::_getDistance(rows, nucleotide);
        ASSERT_TRUE(ours.ok()) << qPrintable(ours.alert);
        // distmat deletes gaps pair by pair: it gets the rows without every column that has a gap.
        std::vector<TreeRow> complete = rows;
        for (TreeRow& r : complete)
            r.residues.clear();
        // A column stays when no row has a gap there, the same rule our distances follow. At a gap
        // share of 1%, 20 rows keep about 0.99^20 = 82% of their columns.
        for (qsizetype c = 0; c < rows[0].residues.size(); ++c) {
            bool gap = false;
            for (const TreeRow& r : rows)
                gap = gap || r.residues.constData()[c] == '-';
            if (gap) continue;
            for (size_t i = 0; i < rows.size(); ++i)
                complete[i].residues += rows[i].residues.constData()[c];
        }
        const QString in = dir.filePath(QStringLiteral("in%1.fa").arg(round));
        const QString out = dir.filePath(QStringLiteral("out%1.dm").arg(round));
        write(in, fasta(complete));
        QStringList args{QStringLiteral("-sequence"), in, QStringLiteral("-outfile"), out, QStringLiteral("-auto")};
        args << (nucleotide ? QStringLiteral("-nucmethod") : QStringLiteral("-protmethod")) << QStringLiteral("2");
        ASSERT_TRUE(run(distmat, args, dir.path(), {}));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto theirs = readDistmat(f.readAll(), n);
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (theirs[size_t(i)][size_t(j)] < 0) continue; // saturated for distmat
                // distmat computes in single precision before it rounds to two decimals.
                const double theirsValue = theirs[size_t(i)][size_t(j)];
                // Ours is scaled by 100 to match. The first term is half a unit of the second
                // decimal: 12.344 against a printed 12.34 differs by 0.004 and passes.
                EXPECT_NEAR(ours.matrix->at(i, j) * 100, theirsValue, 0.005 + 1e-6 * theirsValue)
                    << "round " << round << " pair " << i << "," << j;
                ++compared;
            }
        }
    }
    // Pairs saturated for distmat were skipped, so a matrix read as mostly empty fails here and
    // does not pass unnoticed.
    EXPECT_GT(compared, 300);
}

TEST(TreeReference, TreesEqualPhylipNeighbor) {
    const QString neighbor = tool(QStringLiteral("neighbor"));
    ASSERT_FALSE(neighbor.isEmpty()) << "neighbor (Debian package phylip) is missing";
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString compare = alxtest::dataPath(QStringLiteral("../support/tree_compare.py"));
    ASSERT_TRUE(QFile::exists(compare));
    Rng rng(23);
    for (int round = 0; round < 24; ++round) {
        const int n = 4 + int(rng() % 57);
        const bool nucleotide = round % 3 != 2;
        const std::vector<TreeRow> rows = simulate(rng, n, 1500, nucleotide ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY");
        const DistanceOutcome d = TreeDistance::_getDistance(rows, nucleotide);
        ASSERT_TRUE(d.ok());
        // Saturated pairs would share one filled-in distance, and two programs may break such ties
        // differently.
        ASSERT_EQ(d.saturated, 0);
        std::vector<QString> names;
        // PHYLIP's square format: the count, then for each row a name padded to ten characters and
        // its n distances. Ten decimals keep the rounding of the input far below the five decimals
        // compared.
        QByteArray infile = QByteArray::number(n) + "\n";
        for (int i = 0; i < n; ++i) {
            names.push_back(rows[size_t(i)].name);
            infile += rows[size_t(i)].name.toLatin1().leftJustified(10, ' ');
            for (int j = 0; j < n; ++j)
                infile += " " + QByteArray::number(double(d.matrix->at(i, j)), 'f', 10);
            infile += "\n";
        }
        for (int method : {TreeMethod::NeighborJoining, TreeMethod::UPGMA}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " rows " << n << " method " << method);
            // A fresh directory for each run: neighbor asks before it replaces an old outfile or
            // outtree, and that question would swallow an answer meant for the menu.
            QTemporaryDir dir;
            write(dir.filePath(QStringLiteral("infile")), infile);
            // neighbor reads infile from its working directory. Y accepts the menu; N first
            // switches from neighbor joining to UPGMA.
            ASSERT_TRUE(run(neighbor, {}, dir.path(), method == TreeMethod::UPGMA ? "N\nY\n" : "Y\n"));
            const std::optional<DistanceTree> tree = TreeBuilder::make(method)->build(*d.matrix);
            ASSERT_TRUE(tree);
            write(dir.filePath(QStringLiteral("ours.nwk")), treeText(*tree, names).toLatin1() + "\n");
            QByteArray verdict;
            // The root of a UPGMA tree has a meaning and is compared. Neighbor joining gives an
            // unrooted tree, so where its text begins must not count as a difference.
            ASSERT_TRUE(run(python,
                            {compare, dir.filePath(QStringLiteral("ours.nwk")), dir.filePath(QStringLiteral("outtree")),
                             method == TreeMethod::UPGMA ? QStringLiteral("rooted") : QStringLiteral("unrooted")},
                            dir.path(), {}, &verdict));
            const QList<QByteArray> f = verdict.simplified().split(' ');
            ASSERT_EQ(f.size(), 4) << verdict.constData();
            EXPECT_EQ(f[1].toInt(), 0) << "Robinson-Foulds distance";
            // NJ: equal to five decimals; UPGMA: heights in single precision.
            EXPECT_LE(f[3].toDouble(), method == TreeMethod::UPGMA ? 1e-5 : 1.0000001e-5) << "largest difference";
        }
    }
}
