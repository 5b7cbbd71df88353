/*
 * Checks the order of the 64 codons, the two built-in genetic codes and the text form in which
 * tables are stored. The expected amino acids are not written down here: transeq translates each
 * table's own codons, so BuiltInTablesTranslateAsEmbossTranseq fails where that program can't be
 * found. It also compares each table's codons with the list whose order CodonOrder fixes.
 */
#include "model/CodonTable.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The amino acids that EMBOSS transeq gives for the table's 64 codons, read in one frame.
QString transeq(const QStringList& codons, int table) {
    // Failures come back as a message in place of amino acids. The caller compares the result with
    // the table's letters, so a missing or failing program fails the test and shows the reason.
    const QString program = alxtest::findProgram(QStringLiteral("transeq"));
    if (program.isEmpty()) return QStringLiteral("transeq not found (EMBOSS is installed by scripts/test)");
    bool ok = false;
    // The codons are joined without a separator into one sequence of 192 bases, so codon i starts
    // at base 3 * i and its amino acid is letter i of the output.
    const QByteArray out = alxtest::runProgram(
        program,
        {QStringLiteral("-sequence"), QStringLiteral("asis::") + codons.join(QString()), QStringLiteral("-table"),
         QString::number(table), QStringLiteral("-outseq"), QStringLiteral("stdout"), QStringLiteral("-osformat2"),
         QStringLiteral("raw"), QStringLiteral("-auto")},
        {}, &ok);
    if (!ok) return QStringLiteral("transeq failed");
    return QString::fromLatin1(out).remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

TEST(CodonTable, CodonOrder) {
    const QStringList codons = CodonTableDic::standardCodons();
    ASSERT_EQ(codons.size(), 64);
    // The third base changes fastest, then the first, then the second. With T, C, A, G as 0 to 3
    // the index is 16 * second + 4 * first + third, so GAG is 32 + 12 + 3 = 47.
    EXPECT_EQ(codons.mid(0, 9), (QStringList{"TTT", "TTC", "TTA", "TTG", "CTT", "CTC", "CTA", "CTG", "ATT"}));
    EXPECT_EQ(codons[15], QStringLiteral("GTG"));
    EXPECT_EQ(codons[16], QStringLiteral("TCT"));
    EXPECT_EQ(codons[31], QStringLiteral("GCG"));
    EXPECT_EQ(codons[32], QStringLiteral("TAT"));
    EXPECT_EQ(codons[47], QStringLiteral("GAG"));
    EXPECT_EQ(codons[48], QStringLiteral("TGT"));
    EXPECT_EQ(codons[63], QStringLiteral("GGG"));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(CodonTableDic::codonIndex(codons[i].toLatin1().constData()), i);
    // Lower case is accepted and U reads as T, while an ambiguous base such as N gives -1.
    EXPECT_EQ(CodonTableDic::codonIndex("uuu"), 0);
    EXPECT_EQ(CodonTableDic::codonIndex("ANG"), -1);
}

TEST(CodonTable, BuiltInTablesTranslateAsEmbossTranseq) {
    struct Case {
        CodonTableDic table;
        int embossTable;
        QString start;
    };
    for (const Case& c : {Case{CodonTableDic::universal(), 0, QStringLiteral("ATG")},
                          Case{CodonTableDic::mitochondrialVertebrate(), 2, QStringLiteral("ATC, ATA, ATG")}}) {
        SCOPED_TRACE(c.table.Name.toStdString());
        ASSERT_EQ(c.table.AA.size(), 64);
        EXPECT_EQ(c.table.AA.join(QString()), transeq(c.table.Seq, c.embossTable));
        EXPECT_EQ(c.table.Seq, CodonTableDic::standardCodons());
        EXPECT_EQ(c.table.Count, std::vector<qint64>(64, 0));
        EXPECT_EQ(c.table.Start, c.start);
        EXPECT_EQ(c.table.Memo,
                  QStringLiteral("Memo: (1) Asterisk (*) is a stop codon. (2) Start codons must be separated by comma "
                                 "(,). (3) If you enter the codon usage in 'Count' area, 'Total codons' and 'Freq' "
                                 "(frequency per thousand) will be filled in automatically. (4) 'Count' is used in 'Nt "
                                 "view'."));
    }
    EXPECT_EQ(builtInCodonTables()[0].Name, QStringLiteral("Universal"));
    EXPECT_EQ(builtInCodonTables()[1].Name, QStringLiteral("Mitochondrial (vertebrate)"));
}

TEST(CodonTable, DefaultsTextRoundTrip) {
    CodonTableArray tables = builtInCodonTables();
    // A nonzero count and a name outside ASCII would show a loss that the plain built-in tables
    // could hide.
    tables[1].Count[3] = 42;
    tables[1].Name = QStringLiteral("Edited \xc3\xa9");
    CodonTableArray back;
    ASSERT_TRUE(codonTablesFromText(codonTablesToText(tables), &back));
    EXPECT_EQ(back, tables);
    // In turn: no text, an object in place of the array, an element that is no object, a name that
    // is no string and a codon that is no string.
    for (const char* bad : {"", "{}", "[1]", "[{\"Name\": 3}]", "[{\"Name\":\"x\",\"Seq\":[1]}]"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(codonTablesFromText(QString::fromLatin1(bad), &back));
    }
}
