// The translation view's rows against EMBOSS transeq, and the back-translation table against
// backtranambig and backtranseq.
#include "analysis/CodonTranslator.h"
#include "views/AminoView2.h"
#include "views/BackTranslationTable.h"
#include "views/ViewFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

const char* const kNoEmboss = " (EMBOSS) is not on PATH; scripts/test installs the emboss package";

class AminoTranseqTest : public ::testing::TestWithParam<int> {};

TEST_P(AminoTranseqTest, RowsEqualTranseqInTheRowsOwnFrame) {
    const int embossTable = GetParam();
    const QString transeq = alxtest::findProgram(QStringLiteral("transeq"));
    ASSERT_FALSE(transeq.isEmpty()) << "transeq" << kNoEmboss;
    const CodonTableArray tables = builtInCodonTables();
    const CodonTranslator translator(&tables[embossTable == 0 ? 0 : 1]);

    std::mt19937 rng(2110 + embossTable);
    std::uniform_int_distribution<int> base(0, 3), length(0, 200), front(0, 40);
    struct Row {
        QByteArray residues;
        qint64 front;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 60; ++i) {
        Row r{QByteArray(), front(rng)};
        const int n = i < 6 ? i : length(rng); // the shortest rows too
        for (int k = 0; k < n; ++k)
            r.residues.append("ACGT"[base(rng)]);
        rows.push_back(r);
    }
    for (qint64 F = 1; F <= 3; ++F) {
        // Each row in transeq's frame F' = 1 + ((F - f - 1) mod 3), the frame its residues fall in.
        std::map<int, QByteArray> fastaByFrame;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].residues.isEmpty()) continue;
            const int own = int(1 + (((F - rows[i].front - 1) % 3) + 3) % 3);
            fastaByFrame[own] += ">s" + QByteArray::number(int(i)) + "\n" + rows[i].residues + "\n";
        }
        std::map<QByteArray, QByteArray> theirs;
        for (const auto& [own, fasta] : fastaByFrame) {
            bool ok = false;
            const QByteArray out =
                alxtest::runProgram(transeq,
                                    {"-sequence", "fasta::stdin", "-outseq", "stdout", "-osformat", "fasta", "-frame",
                                     QString::number(own), "-table", QString::number(embossTable), "-auto"},
                                    fasta, &ok);
            ASSERT_TRUE(ok) << "transeq failed";
            for (auto& [name, protein] : alxtest::fastaByName(out))
                theirs[name.left(name.lastIndexOf('_'))] = protein;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + " frame " + std::to_string(F) + " front " +
                         std::to_string(r.front) + " length " + std::to_string(r.residues.size()));
            auto nt = alxtest::row("s", r.residues.constData(), r.front);
            const SequencePtr T = AminoView2::_changeSeqNtToAA(*nt, F, translator);
            EXPECT_EQ(T->gFrontSpace(), AminoView2::aminoColumn(r.front + 1, F) - 1);
            const qint64 own = 1 + (((F - r.front - 1) % 3) + 3) % 3;
            const qsizetype lead = std::min<qsizetype>(own - 1, r.residues.size());
            const QByteArray leadText = lead == 0 ? "" : lead == 1 ? "x" : "X";
            if (r.residues.isEmpty()) {
                EXPECT_TRUE(T->gSequence().isEmpty());
                continue;
            }
            const QByteArray protein = theirs["s" + QByteArray::number(int(i))];
            const qsizetype codons = (r.residues.size() - lead) / 3, rest = (r.residues.size() - lead) % 3;
            ASSERT_GE(protein.size(), codons);
            QByteArray expected = leadText + protein.left(codons);
            // transeq pads a trailing partial codon; here it shows as "X" (two bases) or "x" (one).
            if (rest > 0) expected += rest == 2 ? 'X' : 'x';
            EXPECT_EQ(T->gSequence(), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EmbossTables, AminoTranseqTest, ::testing::Values(0, 2));

// Eecoli.cut: the codon, its amino acid, the fraction, the frequency and the Number column.
std::map<QString, qint64> ecoliCounts(bool* ok) {
    std::map<QString, qint64> counts;
    QFile f(QStringLiteral("/usr/share/EMBOSS/data/CODONS/Eecoli.cut"));
    *ok = f.open(QIODevice::ReadOnly);
    while (*ok && !f.atEnd()) {
        const QByteArray line = f.readLine().simplified();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 5) counts[QString::fromLatin1(fields[0])] = qint64(fields[4].toDouble());
    }
    *ok = *ok && counts.size() == 64;
    return counts;
}

TEST(BackTranslationTable, LinesMatchBacktranambigAndBacktranseq) {
    const QString ambig = alxtest::findProgram(QStringLiteral("backtranambig"));
    const QString seq = alxtest::findProgram(QStringLiteral("backtranseq"));
    ASSERT_FALSE(ambig.isEmpty() || seq.isEmpty()) << "backtranambig/backtranseq" << kNoEmboss;
    const QByteArray protein = "ACDEFGHIKLMNPQRSTVWY*";
    for (int embossTable : {0, 2}) {
        CodonTableDic table = builtInCodonTables()[embossTable == 0 ? 0 : 1];
        const CodonTranslator translator(&table);
        bool ok = false;
        const QByteArray out = alxtest::runProgram(
            ambig, {"-sequence", "fasta::stdin", "-outfile", "stdout", "-table", QString::number(embossTable), "-auto"},
            ">p\n" + protein + "\n", &ok);
        ASSERT_TRUE(ok);
        const QStringList lines = backTranslationTable(protein, translator, false, false);
        ASSERT_EQ(lines.size(), 9);
        EXPECT_EQ(lines[1].chopped(1).toLatin1(), alxtest::fastaByName(out)["p"]) << "table " << embossTable;
    }
    // With E. coli usage and sortUsage, line 4 is each residue's most used codon.
    bool ok = false;
    const std::map<QString, qint64> counts = ecoliCounts(&ok);
    ASSERT_TRUE(ok) << "Eecoli.cut is missing (emboss-data)";
    CodonTableDic table = CodonTableDic::universal();
    for (int i = 0; i < 64; ++i)
        table.Count[size_t(i)] = counts.at(table.Seq[i]);
    const CodonTranslator translator(&table);
    const QByteArray out =
        alxtest::runProgram(seq, {"-sequence", "fasta::stdin", "-outfile", "stdout", "-cfile", "Eecoli.cut", "-auto"},
                            ">p\n" + protein + "\n", &ok);
    ASSERT_TRUE(ok);
    const QStringList lines = backTranslationTable(protein, translator, true, false);
    EXPECT_EQ(lines[3].chopped(1).toLatin1(), alxtest::fastaByName(out)["p"]);
    EXPECT_GT(codonUsageSum(translator), 0);
}

TEST(BackTranslationTable, EdgeCases) {
    CodonTableDic table = CodonTableDic::universal();
    const CodonTranslator plain(&table);
    // M has one codon, F two: line 5 has three blanks under M and TTC under F.
    QStringList l = backTranslationTable("MF", plain, false, false);
    EXPECT_EQ(l, QStringList({" M  F \n", "ATGTTY\n", "------\n", "ATGTTT\n", "   TTC\n", "      \n", "      \n",
                              "      \n", "      \n"}));
    l = backTranslationTable("MF", plain, false, true);
    for (const QString& line : l)
        EXPECT_EQ(line.size(), 9) << "four characters a residue";
    EXPECT_EQ(l[0], QStringLiteral(" M   F  \n"));
    // Six codons fill six lines; a gap or a letter no codon codes for gets blanks and "???".
    l = backTranslationTable("L-B", plain, false, false);
    EXPECT_EQ(l[1], QStringLiteral("YTN??????\n"));
    EXPECT_EQ(l[8], QStringLiteral("CTG      \n"));
    const QString lf = QStringLiteral("\n");
    EXPECT_EQ(backTranslationTable("", plain, false, false), QStringList({lf, lf, lf, lf, lf, lf, lf, lf, lf}));
    // Sorting by usage: the largest count first, equal counts in table order.
    table.Count[size_t(table.Seq.indexOf(QStringLiteral("CTG")))] = 50;
    table.Count[size_t(table.Seq.indexOf(QStringLiteral("TTG")))] = 20;
    const CodonTranslator counted(&table);
    l = backTranslationTable("L", counted, true, false);
    EXPECT_EQ(l[3], QStringLiteral("CTG\n"));
    EXPECT_EQ(l[4], QStringLiteral("TTG\n"));
    EXPECT_EQ(l[5], QStringLiteral("TTA\n"));
    EXPECT_EQ(codonUsageSum(plain), 0);

    // The segment: only the selected columns on the row's residues.
    FactorDic dic;
    auto r = alxtest::row("p", "MKVL", 2);
    dic.gSelectedDicArray = {alxtest::record<SelectionDic>(r, 1, 4)};
    EXPECT_EQ(backTranslationSegment(dic), QByteArray("MK"));
    dic.gSelectedDicArray = {alxtest::record<SelectionDic>(r, 5, 40)};
    EXPECT_EQ(backTranslationSegment(dic), QByteArray("VL"));
    dic.gSelectedDicArray = {alxtest::record<SelectionDic>(r, 0, 0)};
    EXPECT_TRUE(backTranslationSegment(dic).isEmpty());
    dic.gSelectedDicArray = {alxtest::record<SelectionDic>(r, 9, 12)};
    EXPECT_TRUE(backTranslationSegment(dic).isEmpty());
}

} // namespace
