/*
 * Checks consensusOf against three kinds of evidence: small columns worked out by hand, a simple
 * tally of random blocks, and the EMBOSS programs em_cons and consambig, whose tests are skipped
 * when the program is not found. Rows are built from plain strings, and the random ones come from
 * fixed seeds, so a failure repeats. The rule under test depends on the type: tied bases merge
 * into an ambiguity code, while tied amino acids give X.
 */
#include "analysis/Consensus.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

SequencePtr row(const char* residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequence(QByteArray(residues));
    s->setgFrontSpace(SeqInt(front));
    return s;
}

// The consensus of one column given as one character per row.
char column(const char* votes, qint64 type, bool useGaps = false) {
    std::vector<SequencePtr> rows;
    for (const char* p = votes; *p; ++p) {
        // The second element ends the string, since row takes a C string.
        const char r[2] = {*p, 0};
        rows.push_back(row(r));
    }
    ConsensusSettings s;
    s.bioProperty = type;
    s.useGaps = useGaps;
    const Consensus c = consensusOf(rows, s);
    // Any length other than one gives '?', which no case expects, so a wrong length fails the
    // comparison.
    return c.residues.size() == 1 ? c.residues[0] : '?';
}

// For nucleotides an ambiguity code votes for each base it covers: in "AR" the R counts for A and
// G, so A leads by 2 to 1. "AG" ties and gives R. Gaps matter only when they count: "A--" gives
// '-' with them and A without, and in the tie "A-" the base wins.
TEST(Consensus, ColumnRules) {
    struct Case {
        const char* votes;
        qint64 type;
        bool gaps;
        char expected;
    };
    // An amino acid must lead alone and reach half of the voters, rounded down. "LLVIK" has five
    // voters and needs 2, so L stands; "LLVIKR" has six and needs 3, so it gives X. Counted gaps
    // raise the bar too: "LL--" gives X.
    const Case cases[] = {
        {"AAG", 0, false, 'A'},   {"AG", 0, false, 'R'},     {"AGCT", 0, false, 'N'},  {"AR", 0, false, 'A'},
        {"---", 0, false, '-'},   {"---", 0, true, '-'},     {"A--", 0, true, '-'},    {"A--", 0, false, 'A'},
        {"A-", 0, true, 'A'},     {"aAg", 0, false, 'A'},    {"ag", 3, false, 'R'},    {"N", 0, false, 'N'},
        {"?*", 0, false, '-'},    {"A?", 0, false, 'A'},     {"LLVI", 1, false, 'L'},  {"LVI", 1, false, 'X'},
        {"LLVV", 1, false, 'X'},  {"llV", 1, false, 'L'},    {"L--", 1, true, '-'},    {"LL--", 1, true, 'X'},
        {"L--", 1, false, 'L'},   {"---", 1, false, '-'},    {"LLVII", 2, false, 'X'}, {"LLLVI", 2, false, 'L'},
        {"LLVIK", 1, false, 'L'}, {"LLVIKR", 1, false, 'X'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column(c.votes, c.type, c.gaps), c.expected) << c.votes << " type " << c.type << " gaps " << c.gaps;
}

TEST(Consensus, SpansFromTheSmallestFrontSpaceToTheLastColumn) {
    // Rows from columns 5 and 8: the consensus starts at column 5.
    const Consensus c = consensusOf({row("ACGTAC", 4), row("GTAAA", 7)}, ConsensusSettings{});
    EXPECT_EQ(c.frontSpace, 4);
    // The first row covers columns 5 to 10 and the second 8 to 12. Where both are present they
    // disagree: T and G give K, A and T give W, C and A give M. The last two columns come from the
    // second row alone.
    EXPECT_EQ(c.residues, QByteArray("ACGKWMAA"));

    // Neither an empty list nor a row without residues gives a consensus, even when that row has a
    // front space.
    EXPECT_TRUE(consensusOf({}, ConsensusSettings{}).residues.isEmpty());
    EXPECT_EQ(consensusOf({row("", 3)}, ConsensusSettings{}).residues, QByteArray());
}

TEST(Consensus, CodeOnlyTermNarrowsWhatAnAmbiguityCodeVotesFor) {
    ConsensusSettings s;
    // R votes for A and G, and the second row adds a vote for A, which wins by 2 to 1.
    EXPECT_EQ(consensusOf({row("R"), row("A")}, s).residues, QByteArray("A"));
    // With the switch, R overlaps no single base.
    s.findWithCodeOnlyTerm = true;
    EXPECT_EQ(consensusOf({row("R"), row("G")}, s).residues, QByteArray("G"));
}

// A plain reference: every column tallied in a map.
QByteArray plainConsensus(const std::vector<QByteArray>& rows, bool nucleotide) {
    // The width is taken from the first row, so there must be at least one row and all must be
    // equally long.
    QByteArray out;
    for (int c = 0; c < int(rows[0].size()); ++c) {
        std::map<char, int> votes;
        int voters = 0;
        for (const QByteArray& r : rows) {
            const char x = char(QChar::toUpper(ushort(uchar(r[c]))));
            // A gap neither votes nor counts as a voter, so it does not raise the number that an
            // amino acid must reach.
            if (x == '-') continue;
            ++voters;
            if (!nucleotide) {
                ++votes[x];
                continue;
            }
            // The low four bits stand for A, C, G and T in this order. A letter with several bits
            // votes once for each, and one with none adds no vote but is still counted in voters,
            // which only the amino acid rule uses.
            const unsigned code = NucleotideCode::DNAtoNum(x) & 15;
            for (int b = 0; b < 4; ++b)
                if (code & (1 << b)) ++votes["ACGT"[b]];
        }
        int top = 0;
        for (auto [k, n] : votes)
            top = std::max(top, n);
        std::vector<char> winners;
        for (auto [k, n] : votes)
            if (n == top && top > 0) winners.push_back(k);
        // No votes at all, as in a column of gaps.
        if (winners.empty()) {
            out += '-';
        } else if (nucleotide) {
            // Joining the bits of the tied bases gives the code that covers them all: A and G
            // become R.
            unsigned code = 0;
            for (char w : winners)
                code |= NucleotideCode::DNAtoNum(w);
            out += NucleotideCode::NumtoDNA(code);
        } else {
            // The division rounds down, so 2 of 5 voters are enough and 2 of 6 are not.
            out += (winners.size() == 1 && top >= voters / 2) ? winners[0] : 'X';
        }
    }
    return out;
}

TEST(Consensus, MatchesAPlainTallyOnRandomBlocks) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const bool nucleotide = round % 2 == 0;
        // The letters include lower case, gaps and, for nucleotides, ambiguity codes and '?', so
        // that each rule of the tally comes up. Even rounds are nucleotide, odd ones amino acid.
        const char* alphabet = nucleotide ? "ACGTacgtRYN-?" : "LIVKRDEAlkv-";
        const int n = 1 + int(rng() % 9), len = 1 + int(rng() % 700);
        std::vector<QByteArray> rows;
        std::vector<SequencePtr> seqs;
        for (int i = 0; i < n; ++i) {
            QByteArray r;
            for (int j = 0; j < len; ++j)
                r += alphabet[rng() % strlen(alphabet)];
            rows.push_back(r);
            seqs.push_back(row(r.constData()));
        }
        ConsensusSettings s;
        s.bioProperty = nucleotide ? 0 : 1;
        EXPECT_EQ(consensusOf(seqs, s).residues, plainConsensus(rows, nucleotide)) << "round " << round;
    }
}

// The identity scoring matrix em_cons reads: 1 on the diagonal, -1 off it.
QString identityMatrix(const QTemporaryDir& dir, const char* letters) {
    // The first line names the columns; each further line starts with its own letter and holds one
    // score per column.
    QString text = QStringLiteral("   ");
    for (const char* a = letters; *a; ++a)
        text += QStringLiteral("%1  ").arg(QLatin1Char(*a));
    text += u'\n';
    for (const char* a = letters; *a; ++a) {
        text += QLatin1Char(*a);
        for (const char* b = letters; *b; ++b)
            text += *a == *b ? QStringLiteral("  1") : QStringLiteral(" -1");
        text += u'\n';
    }
    const QString path = dir.filePath(QStringLiteral("IDENT"));
    // The file is closed when f goes out of scope on return, so the matrix is complete on disk
    // before em_cons opens it.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toLatin1());
    return path;
}

// em_cons on the rows; positions whose top residue is not unique are compared by the caller.
QByteArray emCons(const std::vector<QByteArray>& rows, bool nucleotide, int plurality) {
    // The directory is deleted with this object, so it has to live until the program has finished.
    QTemporaryDir dir;
    QByteArray fasta;
    for (size_t i = 0; i < rows.size(); ++i)
        fasta += ">r" + QByteArray::number(qint64(i)) + "\n" + rows[i] + "\n";
    const QString in = dir.filePath(QStringLiteral("in.fa"));
    QFile f(in);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fasta);
    // Unlike the matrix file, f is still in scope while em_cons runs. Without the close, buffered
    // rows might not have reached the disk.
    f.close();
    const QString matrix = identityMatrix(dir, nucleotide ? "ACGTN" : "ARNDCQEGHILKMFPSTWYVBZX*");
    bool ok = false;
    const QByteArray out = alxtest::runProgram(
        QStringLiteral("em_cons"),
        {QStringLiteral("-sequence"), in, nucleotide ? QStringLiteral("-snucleotide1") : QStringLiteral("-sprotein1"),
         QStringLiteral("-datafile"), matrix, QStringLiteral("-plurality"), QString::number(plurality),
         QStringLiteral("-outseq"), QStringLiteral("stdout"), QStringLiteral("-auto")},
        {}, &ok);
    EXPECT_TRUE(ok);
    // Upper case takes the letter case of the program's output out of the comparison.
    return alxtest::fastaByName(out).begin()->second.toUpper();
}

TEST(Consensus, AgreesWithEmConsWhereTheTopResidueIsUnique) {
    if (alxtest::findProgram(QStringLiteral("em_cons")).isEmpty())
        GTEST_SKIP() << "em_cons (EMBOSS) is not on PATH; scripts/test installs the emboss package";
    std::mt19937 rng(11);
    for (const bool nucleotide : {false, true}) {
        // The favoured letter of a column is number 7j modulo the alphabet's size. As 7 shares no
        // factor with 4 or 20, it passes through the whole alphabet.
        const char* alphabet = nucleotide ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY";
        const int n = nucleotide ? 7 : 9, len = 300;
        std::vector<QByteArray> rows;
        std::vector<SequencePtr> seqs;
        for (int i = 0; i < n; ++i) {
            QByteArray r;
            // Mostly one residue per column so that many columns reach the majority.
            for (int j = 0; j < len; ++j)
                r += rng() % 3 ? alphabet[(j * 7) % strlen(alphabet)] : alphabet[rng() % strlen(alphabet)];
            rows.push_back(r);
            seqs.push_back(row(r.constData()));
        }
        ConsensusSettings s;
        s.bioProperty = nucleotide ? 0 : 1;
        const QByteArray ours = consensusOf(seqs, s).residues;
        // For nine amino acid rows the plurality is 4, the same half rounded down that consensusOf
        // asks for. Nucleotides have no such threshold, hence 0.
        const QByteArray theirs = emCons(rows, nucleotide, nucleotide ? 0 : n / 2);
        // An assertion that ends the test, because the loop below indexes both results by the same
        // column.
        ASSERT_EQ(ours.size(), theirs.size());
        int compared = 0;
        for (int c = 0; c < len; ++c) {
            std::map<char, int> votes;
            for (const QByteArray& r : rows)
                ++votes[r[c]];
            int top = 0, tops = 0;
            for (auto [k, v] : votes)
                top = std::max(top, v);
            for (auto [k, v] : votes)
                tops += v == top;
            // More than one letter has the top count. Such ties are left out, since consensusOf
            // answers them with an ambiguity code or X instead of one of the tied letters.
            if (tops != 1) continue;
            ++compared;
            EXPECT_EQ(ours[c], theirs[c]) << (nucleotide ? "DNA" : "amino") << " column " << c;
        }
        // Keeps the test from passing with hardly anything compared: more than 150 of the 300
        // columns must have had a single top residue.
        EXPECT_GT(compared, len / 2);
    }
}

TEST(Consensus, AllTiedBasesAreTheAmbiguityCodeOfConsambig) {
    const QString consambig = alxtest::findProgram(QStringLiteral("consambig"));
    if (consambig.isEmpty()) GTEST_SKIP() << "consambig (EMBOSS) is not on PATH";
    // Two rows that differ everywhere: every column ties.
    const QByteArray a = "ACGTACGTAAGGCT", b = "GTACCATGCTTACA";
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("t.fa"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(">a\n" + a + "\n>b\n" + b + "\n");
    // Closed before consambig starts, so that it reads both rows in full.
    f.close();
    bool ok = false;
    const QByteArray out = alxtest::runProgram(
        consambig,
        {QStringLiteral("-sequence"), in, QStringLiteral("-outseq"), QStringLiteral("stdout"), QStringLiteral("-auto")},
        {}, &ok);
    ASSERT_TRUE(ok);
    // In the first column A meets G and both sides must give R; in the last T meets A, which gives
    // W.
    EXPECT_EQ(consensusOf({row(a.constData()), row(b.constData())}, ConsensusSettings{}).residues,
              alxtest::fastaByName(out).begin()->second.toUpper());
}

} // namespace
