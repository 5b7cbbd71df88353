/*
 * Checks the text report of MolecularWeight, first against fixed expectations and then against
 * other programs. Small helpers build rows and documents, produce the report, and read weights and
 * letter counts back out of it with regular expressions. The fixed tests cover exact bytes, gaps,
 * unknown letters, numbering, selections, circular rows and large documents written in pieces. The
 * reference tests feed seeded random sequences to Biopython, pepstats and compseq and compare
 * weights within a tolerance that grows with length, and counts exactly.
 */
#include "analysis/MolecularWeight.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// front is the number of empty columns before the row, so its first residue sits in column front +
// 1. start is the number before the first residue: 0 numbers the row from 1, and 10 numbers it
// from 11.
SequencePtr row(const char* name, const QByteArray& residues, qint64 front = 0, qint64 start = 0) {
    auto s = std::make_shared<Sequence>(std::nullopt);
    s->setgSequenceName(QString::fromLatin1(name));
    s->setgSequence(residues);
    s->setgFrontSpace(SeqInt(front));
    s->setgStartNumber(SeqInt(start));
    return s;
}

// Both arrays share the same row objects, so a selection made from a row pointer refers to the row
// inside the document.
FactorDic document(qint64 type, std::initializer_list<SequencePtr> rows) {
    FactorDic d;
    d.gBioProperty = type;
    d.gSequenceArray = rows;
    d.gSuperSeqArray = rows;
    return d;
}

// Without selections the report covers each whole row of the document.
QByteArray report(const FactorDic& d, const SelectionDicArray& selections = {}) {
    return MolecularWeight::molWeight(d, selections);
}

// The numbers after "key = " in a report, in their order.
std::vector<double> valuesAfter(const QByteArray& text, const char* key) {
    // The key is escaped, so it is matched literally, and it is found anywhere in the text. A key
    // that also ends a longer label needs its own prefix to pick one line.
    std::vector<double> out;
    const QRegularExpression re(QRegularExpression::escape(QLatin1String(key)) +
                                QStringLiteral(R"(\s*=\s*(-?[0-9.]+))"));
    for (auto it = re.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        out.push_back(it.next().captured(1).toDouble());
    return out;
}

// Reads the composition line: a single capital letter at a line start or after a comma, followed
// by its count. "Unknown = 2" does not fit the pattern and has to be read with valuesAfter. Counts
// of the same letter in several blocks are added, and letters with count 0 get an entry too.
std::map<char, qint64> countsOf(const QByteArray& text) {
    std::map<char, qint64> out;
    const QRegularExpression re(QStringLiteral(R"((?:^|, )([A-Z]) = (\d+))"), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
        const auto m = it.next();
        out[char(m.captured(1)[0].unicode())] += m.captured(2).toLongLong();
    }
    return out;
}

TEST(MolecularWeight, OneBlockByteForByte) {
    const FactorDic d = document(0, {row("r1", "ACGT")});
    // The double strand is not twice the printed single strand: 2 x 1173.8 would be 2347.6, so the
    // doubling happens before rounding to one decimal.
    EXPECT_EQ(report(d), QByteArray("Name\t\t: r1\nProperty\t\t: DNA\nRange\t\t: 1 ~ 4\nSequence\t: ACGT\n\n"
                                    "A = 1, G = 1, C = 1, T = 1\n"
                                    "\nSingle strand \t: Molecular weight = 1173.8\n"
                                    "Double strand\t: Molecular weight = 2347.7\n\n\n"));
    // The lower case residue is printed and counted as a capital, and letters with count 0 are
    // listed as well.
    const FactorDic p = document(1, {row("pep", "Ga")});
    EXPECT_EQ(report(p), QByteArray("Name\t\t: pep\nProperty\t\t: Amino acids\nRange\t\t: 1 ~ 2\nSequence\t: GA\n\n"
                                    "D = 0, E = 0, N = 0, Q = 0, S = 0, T = 0, G = 1, A = 1, V = 0, L = 0, I = 0, "
                                    "M = 0, C = 0, Y = 0, F = 0, W = 0, P = 0, K = 0, H = 0, R = 0\n"
                                    "\nMolecular weight = 146.1\n\n\n"));
}

TEST(MolecularWeight, EdgeCases) {
    // c1 and c2 are columns of the layout, front space included, not residue positions. With front
    // 5 and start 10, columns 7 and 8 are the second and third residue, numbered 12 and 13.
    struct Case {
        const char* what;
        qint64 type;
        QByteArray residues;
        qint64 front, start;
        bool gb0UnCount;
        qint64 c1, c2;        // 0: the whole row
        const char* expected; // a part of the report
    } cases[] = {
        {"lower case and inner gaps", 0, "ac-g--t", 0, 0, true, 0, 0,
         "Sequence\t: ACGT\n\nA = 1, G = 1, C = 1, T = 1\n"},
        {"gaps are no residues: same weight", 0, "ac-g--t", 0, 0, true, 0, 0,
         "Single strand \t: Molecular weight = 1173.8"},
        {"only gaps: no residues, not -62.0", 0, "A---C", 0, 0, true, 2, 4,
         "Sequence\t: \n\nA = 0, G = 0, C = 0, T = 0\n\nno residues\n\n\n"},
        {"peptide of only gaps: no residues, not 18.0", 1, "G--A", 0, 0, true, 2, 3,
         "P = 0, K = 0, H = 0, R = 0\n\nno residues\n\n\n"},
        {"N and I are ambiguity letters", 0, "ANIR", 0, 0, true, 0, 0,
         "R = 1, Y = 0, M = 0, K = 0, S = 0, W = 0, H = 0, B = 0, V = 0, D = 0, N = 1, I = 1\n\nSingle strand"},
        {"U is unknown", 0, "ACUU", 0, 0, true, 0, 0,
         "D = 0, N = 0, I = 0\nUnknown = 2\n\nCan't calculate because there are unknown characters.\n\n\n"},
        {"X in a peptide", 1, "MKX*", 0, 0, true, 0, 0,
         "R = 0\nUnknown = 2\n\nCan't calculate because there are unknown characters.\n\n\n"},
        {"numbers across 0 skip 0", 0, "AAAAAA", 0, -3, true, 3, 5, "Range\t\t: -1 ~ 2\n"},
        {"numbers across 0 with 0", 0, "AAAAAA", 0, -3, false, 3, 5, "Range\t\t: 0 ~ 2\n"},
        {"front space and start number", 0, "GGCC", 5, 10, true, 7, 8, "Range\t\t: 12 ~ 13\nSequence\t: GC\n"},
        {"a range past the row is clipped", 0, "GGCC", 5, 0, true, 2, 20, "Range\t\t: 1 ~ 4\nSequence\t: GGCC\n"},
        {"other sequences end after the name", 2, "xyz", 0, 0, true, 0, 0, "Name\t\t: r\nProperty\t\t: "},
    };
    for (const Case& c : cases) {
        FactorDic d = document(c.type, {row("r", c.residues, c.front, c.start)});
        // Decides whether the number 0 is left out. With start -3, columns 3 to 5 count 0, 1, 2.
        // Leaving out 0 turns the first into -1, which gives "-1 ~ 2" instead of "0 ~ 2".
        d.gb0UnCount = c.gb0UnCount;
        SelectionDicArray sel;
        // A first column of 0 leaves the selection list empty, which is how a case asks for the
        // whole row.
        if (c.c1) sel.push_back(alxtest::record<SelectionDic>(d.gSequenceArray[0], c.c1, c.c2));
        const QByteArray r = report(d, sel);
        EXPECT_TRUE(r.contains(c.expected)) << c.what << "\n" << r.constData();
        if (c.type == 2) {
            // For this type the expected part must also be the end of the report, so a composition
            // or a weight after the property line would fail here.
            EXPECT_TRUE(r.endsWith(c.expected)) << c.what;
        }
    }
}

TEST(MolecularWeight, SelectionsInTheirOrderAndNamesAddNothing) {
    const SequencePtr a = row("a", "AAAA"), b = row("b", "CCCC");
    const FactorDic d = document(0, {a, b});
    // Three selections but two blocks: the one with columns 0, 0 on row a adds none. Row b is
    // selected first and must come first, although it is the second row of the document.
    const QByteArray r = report(d, {alxtest::record<SelectionDic>(b, 1, 2), alxtest::record<SelectionDic>(a, 0, 0),
                                    alxtest::record<SelectionDic>(a, 3, 4)});
    EXPECT_EQ(r.count("Name\t\t: "), 2);
    EXPECT_LT(r.indexOf("Name\t\t: b"), r.indexOf("Name\t\t: a"));
    // No selection: every whole shown row.
    const QByteArray all = report(d);
    EXPECT_TRUE(all.contains("Sequence\t: AAAA\n")) << all.constData();
    EXPECT_TRUE(all.contains("Sequence\t: CCCC\n"));
}

TEST(MolecularWeight, CircularRowFillingTheLayoutWraps) {
    // 10 residues filling the layout; columns 8..13 run 3 past the end and continue at the start.
    const SequencePtr c = row("c", "ACGTACGTTG");
    // The second row takes only columns 3 and 4 of the ten-column layout, which makes it the
    // counterexample at the end of this test.
    FactorDic d = document(3, {c, row("short", "AC", 2)});
    auto sel = alxtest::record<SelectionDic>(c, 8, 13);
    QByteArray r = report(d, {sel});
    // Columns 8 to 10 give TTG, and 11 to 13 wrap to columns 1 to 3 and give ACG. The range
    // therefore ends in a number smaller than the one it starts with.
    EXPECT_TRUE(r.contains("Range\t\t: 8 ~ 3\nSequence\t: TTGACG\n")) << r.constData();
    // Linear, or a row that does not fill the layout: clipped.
    d.gBioProperty = 0;
    r = report(d, {sel});
    EXPECT_TRUE(r.contains("Range\t\t: 8 ~ 10\nSequence\t: TTG\n")) << r.constData();
    d.gBioProperty = 3;
    const SequencePtr inner = d.gSequenceArray[1];
    // Columns 3 to 6 go two past the end of this row. Even in a circular document they are cut off
    // and do not wrap.
    r = report(d, {alxtest::record<SelectionDic>(inner, 3, 6)});
    EXPECT_TRUE(r.contains("Sequence\t: AC\n")) << r.constData();
}

// Big documents are weighed on all processors: the same report, block by block.
TEST(MolecularWeight, ManyRowsGiveTheBlocksOfEachRowInOrder) {
    // 300 rows of 15000 to 15299 letters make about 4.5 million in total.
    std::mt19937 rng(3);
    FactorDic d;
    d.gBioProperty = 0;
    QByteArray expected;
    for (int r = 0; r < 300; ++r) {
        QByteArray residues(15000 + r, 'A');
        for (char& c : residues)
            c = r % 2 ? "ACGTacgt--NRu"[rng() % 13] : "ACGTNR"[rng() % 6]; // every other row as it is written
        // Front spaces vary from 0 to 6 and start numbers from -150 to 149, so each block depends
        // on its own row's offsets, and blocks that change places show up.
        const SequencePtr s = row(QByteArray("r" + QByteArray::number(r)).constData(), residues, r % 7, r - 150);
        d.gSequenceArray.push_back(s);
    }
    d.gSuperSeqArray = d.gSequenceArray;
    // The expected text is built row by row with _molWeight over columns front + 1 to front +
    // length, in document order.
    for (const SequencePtr& s : d.gSequenceArray)
        expected += MolecularWeight::_molWeight(*s, s->gFrontSpace() + 1, s->gFrontSpace() + s->gSequence().size(),
                                                MolecularWeight::frameOf(d));
    const QByteArray all = report(d);
    EXPECT_EQ(all.size(), expected.size());
    // Compared as a plain truth value, so a failure does not print megabytes of text. The size
    // check before it gives a first hint.
    EXPECT_TRUE(all == expected);
    EXPECT_EQ(all.count("Name\t\t: "), 300);
    // Handed out piece by piece: the same bytes.
    QByteArray pieces;
    EXPECT_TRUE(MolecularWeight::writeMolWeight(d, {}, [&](const char* data, qint64 size) {
        pieces.append(data, qsizetype(size));
        return true;
    }));
    EXPECT_TRUE(pieces == expected);
    int calls = 0;
    // The callback answers false at its third call. The writer must then stop and return false
    // itself, so the count stays at exactly 3. This needs a report that is handed out in at least
    // three pieces.
    EXPECT_FALSE(MolecularWeight::writeMolWeight(d, {}, [&](const char*, qint64) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

// ---- reference tools ----

QByteArray randomResidues(std::mt19937& rng, const char* alphabet, int n) {
    const int k = int(strlen(alphabet));
    std::uniform_int_distribution<int> pick(0, k - 1);
    QByteArray s(n, 'A');
    for (char& c : s)
        c = alphabet[pick(rng)];
    return s;
}

QByteArray python(const QByteArray& script, bool* ok) {
    // Debian's own python3, which has python3-biopython.
    return alxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)},
                               {}, ok);
}

TEST(MolecularWeightReference, BiopythonDnaAndProtein) {
    std::mt19937 rng(23);
    QByteArray dna, protein;
    std::vector<QByteArray> dnaRows, proteinRows;
    for (int n : {20, 57, 300, 1000, 4000}) {
        dnaRows.push_back(randomResidues(rng, "ACGT", n));
        proteinRows.push_back(randomResidues(rng, "ACDEFGHIKLMNPQRSTVWY", n));
    }
    // The script prints one line per sequence, DNA first with two numbers and then proteins with
    // one. The checks below find their line by this order.
    QByteArray script =
        "from Bio.SeqUtils import molecular_weight\nfrom Bio.SeqUtils.ProtParam import ProteinAnalysis\n";
    for (const QByteArray& s : dnaRows)
        script += "print(repr(molecular_weight('" + s + "', 'DNA')), repr(molecular_weight('" + s +
                  "', 'DNA', double_stranded=True)))\n";
    for (const QByteArray& s : proteinRows)
        script += "print(repr(ProteinAnalysis('" + s + "').molecular_weight()))\n";
    bool ok = false;
    const QList<QByteArray> lines = python(script, &ok).trimmed().split('\n');
    ASSERT_TRUE(ok) << "/usr/bin/python3 with python3-biopython is needed; scripts/test installs it";
    // Checked before indexing, since one missing line would shift or overrun the lookups below.
    ASSERT_EQ(lines.size(), qsizetype(dnaRows.size() + proteinRows.size()));
    for (size_t i = 0; i < dnaRows.size(); ++i) {
        const double n = double(dnaRows[i].size());
        const QByteArray r = report(document(0, {row("d", dnaRows[i])}));
        const auto single = valuesAfter(r, "Single strand \t: Molecular weight");
        const auto dbl = valuesAfter(r, "Double strand\t: Molecular weight");
        ASSERT_EQ(single.size(), 1u);
        const QList<QByteArray> bio = lines[qsizetype(i)].split(' ');
        // Biopython's strand carries a 5' phosphate (HPO3) that ours, with its 5'-OH, has not.
        EXPECT_NEAR(single[0] + 79.9753, bio[0].toDouble(), 0.02 * n) << "n " << n;
        EXPECT_NEAR(dbl[0] + 159.9506, bio[1].toDouble(), 0.02 * n) << "n " << n;
    }
    for (size_t i = 0; i < proteinRows.size(); ++i) {
        const double n = double(proteinRows[i].size());
        const auto w = valuesAfter(report(document(1, {row("p", proteinRows[i])})), "Molecular weight");
        ASSERT_EQ(w.size(), 1u);
        // The protein lines follow the DNA lines, hence the offset. The allowance is 0.12 for 20
        // residues and 24 for 4000.
        EXPECT_NEAR(w[0], lines[qsizetype(dnaRows.size() + i)].toDouble(), 0.006 * n) << "n " << n;
    }
}

QString emboss(const char* program) {
    return alxtest::findProgram(QString::fromLatin1(program));
}

// Runs an EMBOSS program on one sequence and returns what it prints. The input lives in a
// temporary directory that is removed on return, so only the output survives the call.
QByteArray runOnFasta(const char* program, const QByteArray& residues, QStringList args, bool* ok) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.fas"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(">s\n" + residues + "\n");
    // Closing writes the buffered text to disk; otherwise the program could read an empty or cut
    // file.
    f.close();
    // The path is put in front first and the option after it, so the list begins with "-sequence",
    // then the path.
    args.prepend(path);
    args.prepend(QStringLiteral("-sequence"));
    args << QStringLiteral("-outfile") << QStringLiteral("stdout") << QStringLiteral("-auto");
    return alxtest::runProgram(emboss(program), args, {}, ok);
}

TEST(MolecularWeightReference, PepstatsWeightAndComposition) {
    ASSERT_FALSE(emboss("pepstats").isEmpty()) << "pepstats (EMBOSS) is needed; scripts/test installs emboss";
    std::mt19937 rng(104);
    for (int n : {30, 250, 2000}) {
        const QByteArray s = randomResidues(rng, "ACDEFGHIKLMNPQRSTVWY", n);
        bool ok = false;
        const QByteArray out = runOnFasta("pepstats", s, {}, &ok);
        ASSERT_TRUE(ok);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"(Molecular weight = ([0-9.]+))")).match(QString::fromLatin1(out));
        ASSERT_TRUE(m.hasMatch()) << out.constData();
        const QByteArray r = report(document(1, {row("p", s)}));
        // The line break in the key ties the match to a line start, so a strand label before the
        // words would not fit.
        const auto w = valuesAfter(r, "\nMolecular weight");
        ASSERT_EQ(w.size(), 1u);
        // The fixed 0.005 allows for rounding in the printed values, the rest grows with the
        // length: 0.305 for 30 residues.
        EXPECT_NEAR(w[0], m.captured(1).toDouble(), 0.005 + 0.01 * n) << "n " << n;
        // The composition table: "A = Ala    12   ..." for every letter.
        std::map<char, qint64> theirs;
        // This name hides the helper row() for the rest of the loop body, so the report has to be
        // built before this line.
        const QRegularExpression row(QStringLiteral(R"(^([A-Z]) = [A-Za-z]{3}\s+(\d+))"),
                                     QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
            const auto x = it.next();
            if (x.captured(2).toLongLong() > 0) theirs[char(x.captured(1)[0].unicode())] = x.captured(2).toLongLong();
        }
        std::map<char, qint64> ours = countsOf(r);
        // Our report lists letters with count 0 as well. They are dropped on both sides, because
        // the map comparison needs the same keys.
        std::erase_if(ours, [](const auto& e) { return e.second == 0; });
        EXPECT_EQ(ours, theirs) << "n " << n;
    }
}

TEST(MolecularWeightReference, CompseqCounts) {
    ASSERT_FALSE(emboss("compseq").isEmpty()) << "compseq (EMBOSS) is needed; scripts/test installs emboss";
    std::mt19937 rng(1);
    // The first alphabet has only plain bases. The second adds ambiguity letters and repeats some
    // bases, so these come up more often.
    for (const char* alphabet : {"ACGT", "AAACCGGTTTRYKMSWBDHVN"}) {
        const QByteArray s = randomResidues(rng, alphabet, 800);
        bool ok = false;
        const QByteArray out = runOnFasta("compseq", s, {QStringLiteral("-word"), QStringLiteral("1")}, &ok);
        ASSERT_TRUE(ok);
        std::map<QString, qint64> theirs;
        // Compseq counts the four bases separately and puts other letters together under "Other".
        const QRegularExpression line(QStringLiteral(R"(^(A|C|G|T|Other)\s+(\d+))"),
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
            const auto x = it.next();
            theirs[x.captured(1)] = x.captured(2).toLongLong();
        }
        const QByteArray r = report(document(0, {row("d", s)}));
        std::map<char, qint64> ours = countsOf(r);
        for (const char b : {'A', 'C', 'G', 'T'})
            EXPECT_EQ(ours[b], theirs[QString(QLatin1Char(b))]) << b << " " << alphabet;
        // Our report lists ambiguity letters one by one and unknown characters on a line of their
        // own, so they are added up to match that single number.
        qint64 other = 0;
        for (const char code : QByteArray("RYMKSWHBVDNI"))
            other += ours[code];
        const auto unknown = valuesAfter(r, "Unknown");
        // The "Unknown" line is left out when there is nothing unknown, so a missing value counts
        // as 0.
        if (!unknown.empty()) other += qint64(unknown[0]);
        EXPECT_EQ(other, theirs[QStringLiteral("Other")]) << alphabet;
    }
}

} // namespace
