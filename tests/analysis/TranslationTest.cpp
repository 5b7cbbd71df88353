/*
 * Tests codon translation, back-translation and the start and stop codon lists of BioFunctions,
 * with small tables and hand-picked codons and against the EMBOSS programs transeq and
 * backtranambig. The tests pass a table to a BioFunctions object through setFactorDic, and
 * translator() then gives the object that works with that table. A codon that cannot be settled
 * gets a marker instead of an amino acid: '@' for a missing row, '?' for a letter that is no
 * nucleotide or for expansions that disagree, and 'X', 'x' or '-' for one, two or three gaps.
 */
#include "analysis/BioFunctions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

std::shared_ptr<FactorDic> dictionaryWith(const CodonTableArray& tables, qint64 active) {
    auto dic = std::make_shared<FactorDic>();
    dic->gCodonTableArray = tables;
    dic->gCodonTable = active;
    return dic;
}

BioFunctions& handOver(BioFunctions& bio, std::shared_ptr<FactorDic> dic) {
    bio.setFactorDic(std::move(dic));
    return bio;
}

// transeq writes X where translation answers '?', so our result is mapped before the two are
// compared. s is a copy, and the caller's bytes stay as they are.
QByteArray questionAsX(QByteArray s) {
    return s.replace('?', 'X');
}

QString emboss(const char* program) {
    return alxtest::findProgram(QString::fromLatin1(program));
}
const char* const kNoEmboss = " (EMBOSS) is not on PATH; scripts/test installs the emboss package";

TEST(Translation, MarkersAndDegenerateCodons) {
    BioFunctions bio;
    handOver(bio, std::make_shared<FactorDic>()); // Universal
    // Gaps are judged before letters: "A-X" is 'X' although "AXG" is '?'. A degenerate codon gets
    // a letter only if all its expansions agree: TRA stands for TAA and TGA, both stops, while TTN
    // covers both F and L.
    const std::pair<const char*, char> cases[] = {
        {"ATG", 'M'}, {"atg", 'M'}, {"AtG", 'M'}, {"UUU", 'F'}, {"TGA", '*'}, {"A-G", 'X'}, {"-TG", 'X'}, {"--G", 'x'},
        {"-A-", 'x'}, {"---", '-'}, {"A-X", 'X'}, {"AXG", '?'}, {"A.G", '?'}, {"AT ", '?'}, {"TTY", 'F'}, {"TTN", '?'},
        {"TAR", '*'}, {"TRA", '*'}, {"MGR", 'R'}, {"YTN", '?'}, {"NNN", '?'}, {"III", '?'}, {"GGN", 'G'}, {"ggn", 'G'},
    };
    for (auto [codon, letter] : cases) {
        EXPECT_EQ(bio.translation(codon[0], codon[1], codon[2]), letter) << codon;
        EXPECT_EQ(bio.translation(char16_t(codon[0]), char16_t(codon[1]), char16_t(codon[2])), letter) << codon;
    }
    // A 16-bit character is no nucleotide, whatever its low byte.
    EXPECT_EQ(bio.translation(char16_t(0x141), u'T', u'G'), '?');
    // 0xC1 is 'A' with the top bit set, so dropping that bit would turn this codon into ATG.
    EXPECT_EQ(bio.translation('\xC1', 'T', 'G'), '?');
}

TEST(Translation, MissingCodonsAndOddAminoAcids) {
    CodonTableDic table = CodonTableDic::universal();
    // Codons are looked up in upper case, so neither TTT nor ttt finds the row once it is spelled
    // in lower case.
    table.Seq[table.Seq.indexOf(QStringLiteral("TTT"))] = QStringLiteral("ttt"); // found by exact equality only
    // An entry that is not exactly one character, such as "Met" or an empty string, makes its
    // codon count as missing. A single lower-case letter is kept as it stands.
    table.AA[table.Seq.indexOf(QStringLiteral("ATG"))] = QStringLiteral("Met");
    table.AA[table.Seq.indexOf(QStringLiteral("TGG"))] = QString();
    table.AA[table.Seq.indexOf(QStringLiteral("AAA"))] = QStringLiteral("k");
    BioFunctions bio;
    handOver(bio, dictionaryWith({table}, 0));
    const std::pair<const char*, char> cases[] = {
        {"TTT", '@'},
        {"ttt", '@'},
        {"TTC", 'F'},
        {"ATG", '@'},
        {"TGG", '@'},
        {"AAA", 'k'},
        {"AAG", 'K'},
        // Expansions run first position fastest: TTC is found, then TTT is missing.
        {"TTY", '@'},
        // TTA (L) and TTC (F) disagree before TTT is reached.
        {"TTN", '?'},
        {"AAR", '?'},
    };
    // AAR expands to AAA and AAG, whose entries 'k' and 'K' differ by case alone, and that is
    // enough for '?'.
    for (auto [codon, letter] : cases)
        EXPECT_EQ(bio.translation(codon[0], codon[1], codon[2]), letter) << codon;
}

TEST(Translation, TableIndexOutOfRangeOrShortTable) {
    // There are two built-in tables, so 2 is the first index past the end. The low 32 bits of 1 <<
    // 40 are zero, so an index cut to 32 bits would pick table 0.
    for (qint64 index : {qint64(2), qint64(-1), qint64(1) << 40}) {
        BioFunctions bio;
        handOver(bio, dictionaryWith(builtInCodonTables(), index));
        EXPECT_EQ(bio.gCodonTableDic(), nullptr);
        EXPECT_EQ(bio.translation('A', 'T', 'G'), '@') << index;
        // Markers for gaps and unknown letters do not depend on a table; only a codon that needs a
        // row becomes '@'.
        EXPECT_EQ(bio.translation('A', '-', 'G'), 'X') << index;
        EXPECT_EQ(bio.translation('A', 'X', 'G'), '?') << index;
        EXPECT_EQ(bio.NtStringFromAA(QStringLiteral("M")), QByteArray("???"));
        EXPECT_TRUE(bio.NtDicArrayFromAA(QStringLiteral("M")).empty());
        EXPECT_TRUE(bio.getStartArray().isEmpty());
        EXPECT_TRUE(bio.getStopArray().isEmpty());
    }

    // Fewer than 64 amino acids and counts: rows without an amino acid are missing codons.
    CodonTableDic shortTable = CodonTableDic::universal();
    // Keeps ten amino acids: two for F, six for L and two more. The row of ATG still has its codon
    // but no amino acid.
    shortTable.AA = shortTable.AA.mid(0, 10);
    shortTable.Count = {7, 8};
    BioFunctions bio;
    handOver(bio, dictionaryWith({shortTable}, 0));
    EXPECT_EQ(bio.translation('T', 'T', 'T'), 'F');
    EXPECT_EQ(bio.translation('A', 'T', 'G'), '@');
    EXPECT_EQ(bio.getStopArray(), QStringList());
    const std::vector<NtDic> phe = bio.NtDicArrayFromAA(QStringLiteral("F"));
    ASSERT_EQ(phe.size(), 2u);
    EXPECT_EQ(phe[0].Seq, QStringLiteral("TTT"));
    EXPECT_EQ(phe[0].Count, 7);
    EXPECT_EQ(phe[1].Count, 8);
    const std::vector<NtDic> leu = bio.NtDicArrayFromAA(QStringLiteral("L"));
    ASSERT_EQ(leu.size(), 6u); // TTA TTG CTT CTC CTA CTG, rows 2 to 7
    EXPECT_EQ(leu[0].Count, 0);
}

TEST(Translation, TableFollowsTheHandOver) {
    auto dic = dictionaryWith(builtInCodonTables(), 0);
    BioFunctions bio;
    EXPECT_EQ(bio.translation('A', 'T', 'G'), '@') << "no table before the first hand-over";
    handOver(bio, dic);
    EXPECT_EQ(bio.translation('T', 'G', 'A'), '*');
    // The change in the dictionary has no effect yet: the translator was built at the hand-over,
    // and TGA turns from stop to W only after setFactorDic is called again.
    dic->gCodonTable = 1;
    EXPECT_EQ(bio.translation('T', 'G', 'A'), '*');
    const std::shared_ptr<const CodonTranslator> before = bio.translator();
    bio.setFactorDic(dic);
    EXPECT_EQ(bio.translation('T', 'G', 'A'), 'W');
    EXPECT_EQ(before->translation('T', 'G', 'A'), '*') << "a snapshot stays as it was";
    EXPECT_EQ(bio.gCodonTableDic()->Name, QStringLiteral("Mitochondrial (vertebrate)"));
}

TEST(Translation, WholeStringsEqualCodonByCodon) {
    BioFunctions bio;
    handOver(bio, std::make_shared<FactorDic>());
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> anyByte(0, 255), kind(0, 3), letter(0, 35);
    static const char letters[] = "ACGTUIMRWSYKVHDBNacgtuimrwsykvhdbn-.";
    for (int length = 0; length < 200; ++length) {
        QByteArray s;
        for (int k = 0; k < length; ++k)
            s.append(kind(rng) == 0 ? char(anyByte(rng)) : letters[letter(rng)]);
        // Offsets up to 3 with lengths from 0 also cover a start at or past the end. Letters left
        // over after the last full codon give no output: length 8 from 1 has codons at 1 and 4 and
        // leaves one letter.
        for (int from = 0; from < 4; ++from) {
            const QByteArray whole = bio.translator()->translate(s, from);
            QByteArray expected;
            for (int k = from; k + 3 <= length; k += 3)
                expected.append(bio.translation(s.at(k), s.at(k + 1), s.at(k + 2)));
            ASSERT_EQ(whole, expected) << "length " << length << " from " << from;
        }
    }
}

// Random sequences of plain bases in mixed case, with every codon in every frame.
std::vector<QByteArray> plainSequences() {
    // The seed is fixed, so the runs for both tables get the same sequences, and these must be
    // enough to show all 64 codons in each frame.
    std::mt19937 rng(3101);
    std::uniform_int_distribution<int> base(0, 9), length(150, 420);
    static const char letters[] = "ACGTacgtUu";
    std::vector<QByteArray> out;
    for (int i = 0; i < 40; ++i) {
        QByteArray s;
        const int n = length(rng);
        for (int k = 0; k < n; ++k)
            s.append(letters[base(rng)]);
        out.push_back(s);
    }
    return out;
}

// The parameter is the EMBOSS table number; 0 goes with built-in table 0 and 2 with built-in table
// 1.
class TranseqTest : public ::testing::TestWithParam<int> {};

TEST_P(TranseqTest, SixFramesMatchTranseq) {
    const int embossTable = GetParam();
    const QString transeq = emboss("transeq");
    ASSERT_FALSE(transeq.isEmpty()) << "transeq" << kNoEmboss;

    const std::vector<QByteArray> sequences = plainSequences();
    QByteArray fasta;
    for (size_t i = 0; i < sequences.size(); ++i)
        fasta += ">s" + QByteArray::number(int(i)) + "\n" + sequences[i] + "\n";
    bool ok = false;
    // -alternative: frame -k starts at base k of the reverse complement.
    const QByteArray out =
        alxtest::runProgram(transeq,
                            {"-sequence", "fasta::stdin", "-outseq", "stdout", "-osformat", "fasta", "-frame", "6",
                             "-alternative", "-table", QString::number(embossTable), "-auto"},
                            fasta, &ok);
    ASSERT_TRUE(ok) << "transeq failed";
    const auto proteins = alxtest::fastaByName(out);

    BioFunctions bio;
    handOver(bio, dictionaryWith(builtInCodonTables(), embossTable == 0 ? 0 : 1));
    std::set<std::pair<int, QByteArray>> seen;
    for (size_t i = 0; i < sequences.size(); ++i) {
        // Frames 4 to 6 read this strand at offsets 0 to 2, so frame 5 starts at its second base,
        // as -alternative makes transeq do.
        const QByteArray reverse = bio.setComplement(sequences[i]);
        for (int frame = 1; frame <= 6; ++frame) {
            const QByteArray& strand = frame <= 3 ? sequences[i] : reverse;
            const int from = (frame - 1) % 3;
            const QByteArray ours = bio.translator()->translate(strand, from);
            const auto it = proteins.find("s" + QByteArray::number(int(i)) + "_" + QByteArray::number(frame));
            ASSERT_NE(it, proteins.end()) << i << " frame " << frame;
            // transeq also translates a trailing partial codon, as if padded with N.
            const QByteArray theirs = it->second;
            ASSERT_TRUE(theirs.size() == ours.size() || theirs.size() == ours.size() + 1) << i << " frame " << frame;
            EXPECT_EQ(questionAsX(ours), theirs.left(ours.size())) << i << " frame " << frame;
            // U is counted as T and case is ignored, so the set can hold at most 64 codons per
            // frame, 384 in all. A smaller set would mean that part of the table went unchecked in
            // some frame.
            for (qsizetype k = from; k + 3 <= strand.size(); k += 3)
                seen.insert({frame, strand.mid(k, 3).toUpper().replace('U', 'T')});
        }
    }
    EXPECT_EQ(seen.size(), 6u * 64u) << "every codon in every frame";
}

// Every codon of the fifteen upper-case IUPAC letters. The meaning of a degenerate codon is taken from
// transeq's own answers for its plain expansions; transeq itself answers a handful of degenerate codons
// from hand-made entries that disagree with those (EMBOSS 6.6: ATW, ATS, TRA, TRR, MGA, MGG, MGR, MGN, WSN,
// YTA, YTG, YTR, YTN in the standard code), so those are compared with the expansions only.
TEST_P(TranseqTest, DegenerateCodonsMatchTheirExpansions) {
    const int embossTable = GetParam();
    const QString transeq = emboss("transeq");
    ASSERT_FALSE(transeq.isEmpty()) << "transeq" << kNoEmboss;

    // 15 letters give 15 x 15 x 15 = 3375 codons in one sequence. Letter k of the protein belongs
    // to the codon at 3 * k, so the lengths have to agree before anything is compared.
    const QByteArray letters = "ACGTMRWSYKVHDBN";
    QByteArray all;
    for (char a : letters)
        for (char b : letters)
            for (char c : letters)
                all += QByteArray() + a + b + c;
    bool ok = false;
    const QByteArray out = alxtest::runProgram(transeq,
                                               {"-sequence", "fasta::stdin", "-outseq", "stdout", "-osformat", "fasta",
                                                "-table", QString::number(embossTable), "-auto"},
                                               ">all\n" + all + "\n", &ok);
    ASSERT_TRUE(ok) << "transeq failed";
    const QByteArray theirs = alxtest::fastaByName(out)["all_1"];
    ASSERT_EQ(theirs.size(), all.size() / 3);

    std::map<QByteArray, char> plain;
    for (int k = 0; k < int(theirs.size()); ++k) {
        const QByteArray codon = all.mid(3 * k, 3);
        if (QByteArray("ACGT").contains(codon[0]) && QByteArray("ACGT").contains(codon[1]) &&
            QByteArray("ACGT").contains(codon[2]))
            plain[codon] = theirs[k];
    }
    ASSERT_EQ(plain.size(), 64u);
    // DNAtoNum gives a set of bases as bits, and a shared bit means that the code covers the base:
    // R yields A and G.
    auto bases = [](char c) {
        QByteArray out;
        for (char b : QByteArray("ACGT"))
            if (NucleotideCode::DNAtoNum(c) & NucleotideCode::DNAtoNum(b)) out += b;
        return out;
    };

    BioFunctions bio;
    handOver(bio, dictionaryWith(builtInCodonTables(), embossTable == 0 ? 0 : 1));
    int quirks = 0;
    for (int k = 0; k < int(theirs.size()); ++k) {
        const QByteArray codon = all.mid(3 * k, 3);
        std::set<char> meanings;
        for (char a : bases(codon[0]))
            for (char b : bases(codon[1]))
                for (char c : bases(codon[2]))
                    meanings.insert(plain[QByteArray() + a + b + c]);
        // One meaning is the answer, several give X: TTY covers TTC and TTT, both F, while TTN
        // adds the codons of L.
        const char expected = meanings.size() == 1 ? *meanings.begin() : 'X';
        const char ours = bio.translation(codon[0], codon[1], codon[2]);
        EXPECT_EQ(ours == '?' ? 'X' : ours, expected) << codon.constData();
        if (theirs[k] == expected)
            EXPECT_EQ(ours == '?' ? 'X' : ours, theirs[k]) << codon.constData();
        else
            ++quirks;
    }
    EXPECT_LE(quirks, 13) << "transeq disagrees with its own plain codons more often than known";
}

INSTANTIATE_TEST_SUITE_P(EmbossTables, TranseqTest, ::testing::Values(0, 2));

TEST(BackTranslation, MatchesBacktranambig) {
    const QString backtranambig = emboss("backtranambig");
    ASSERT_FALSE(backtranambig.isEmpty()) << "backtranambig" << kNoEmboss;
    // The twenty amino acids and the stop; backtranambig's own codes for B, Z, J, U, O and X have no row here.
    const QByteArray protein = "ACDEFGHIKLMNPQRSTVWY*";
    for (int embossTable : {0, 2}) {
        bool ok = false;
        const QByteArray out = alxtest::runProgram(
            backtranambig,
            {"-sequence", "fasta::stdin", "-outfile", "stdout", "-table", QString::number(embossTable), "-auto"},
            ">p\n" + protein + "\n", &ok);
        ASSERT_TRUE(ok) << "backtranambig failed";
        const QByteArray theirs = alxtest::fastaByName(out)["p"];
        ASSERT_EQ(theirs.size(), 3 * protein.size());

        BioFunctions bio;
        handOver(bio, dictionaryWith(builtInCodonTables(), embossTable == 0 ? 0 : 1));
        for (int k = 0; k < int(protein.size()); ++k) {
            const QString aa{QChar(char16_t(protein.at(k)))};
            // Both lookups, by string and by single character, must give the union of the codons
            // position by position: C has TGT and TGC in the standard code, hence TGY.
            EXPECT_EQ(bio.NtStringFromAA(aa), theirs.mid(3 * k, 3)) << "table " << embossTable << " " << protein[k];
            EXPECT_EQ(bio.translator()->NtStringFromAA(protein[k]), theirs.mid(3 * k, 3));
        }
    }
}

TEST(BackTranslation, RowsAndUnions) {
    CodonTableDic universal = CodonTableDic::universal();
    // The count of a row tells its index, so 102 to 107 below prove that L comes from rows 2 to 7
    // in table order.
    for (int i = 0; i < 64; ++i)
        universal.Count[size_t(i)] = 100 + i;
    BioFunctions bio;
    handOver(bio, dictionaryWith({universal}, 0));
    const std::vector<NtDic> leu = bio.NtDicArrayFromAA(QStringLiteral("L"));
    QStringList codons;
    std::vector<qint64> counts;
    for (const NtDic& d : leu) {
        codons << d.Seq;
        counts.push_back(d.Count);
    }
    EXPECT_EQ(codons, QStringList({"TTA", "TTG", "CTT", "CTC", "CTA", "CTG"}));
    EXPECT_EQ(counts, std::vector<qint64>({102, 103, 104, 105, 106, 107}));
    for (const char* none : {"m", "X", "B", "-", "", "MM"})
        EXPECT_EQ(bio.NtStringFromAA(QString::fromLatin1(none)), QByteArray("???")) << none;
    EXPECT_EQ(bio.translator()->NtStringFromAA('\xE9'), QByteArray("???"));

    // A table of its own: a lower-case codon keeps its case bit in the union; a short codon leaves "?".
    CodonTableDic odd;
    odd.Seq = QStringList({"AAA", "cCC", "GG", "TTT"});
    odd.AA = QStringList({"Z", "Z", "Q", "Z"});
    odd.Count = {5};
    handOver(bio, dictionaryWith({odd}, 0));
    // In the first position A, c and T make H, the code for every base but G, and the c turns it
    // into lower case. The other two positions hold A, C and T in upper case and give H.
    EXPECT_EQ(bio.NtStringFromAA(QStringLiteral("Z")), QByteArray("hHH"));
    EXPECT_EQ(bio.NtStringFromAA(QStringLiteral("Q")), QByteArray("GG?"));
    ASSERT_EQ(bio.NtDicArrayFromAA(QStringLiteral("Z")).size(), 3u);
    EXPECT_EQ(bio.NtDicArrayFromAA(QStringLiteral("Z"))[0].Count, 5);
    EXPECT_EQ(bio.NtDicArrayFromAA(QStringLiteral("Z"))[1].Count, 0);
}

TEST(StartAndStop, StartTextParsing) {
    // The text is split at commas, and white space inside a part is dropped. Parts with fewer than
    // three letters or with characters that are no nucleotide codes disappear, longer ones are cut
    // to three as ATGA is to ATG, and case is kept, so "t t g" gives ttg.
    const std::pair<const char*, QStringList> cases[] = {
        {"ATG", {"ATG"}},
        {"ATC, ATA, ATG", {"ATC", "ATA", "ATG"}},
        {"", {}},
        {"   ", {}},
        {"ATG,", {"ATG"}},
        {",ATG", {"ATG"}},
        {",,,", {}},
        {"AT", {}},
        {"ATG, AT", {"ATG"}},
        {"ATG,,CTG", {"ATG", "CTG"}},
        {"ATGA, CTG", {"ATG", "CTG"}},
        {"A T G ,\tt t g", {"ATG", "ttg"}},
        {"x1!, ATG, *?-", {"ATG"}},
        {"NTG", {"NTG"}},
    };
    for (const auto& [text, codons] : cases)
        EXPECT_EQ(CodonTranslator::startCodonsFrom(QString::fromLatin1(text)), codons) << '"' << text << '"';
    // Only the low byte of 0x141 is 'A', so the first part must be dropped and not read as ATG.
    EXPECT_EQ(CodonTranslator::startCodonsFrom(QString(QChar(char16_t(0x141))) + QStringLiteral("TG,CTG")),
              QStringList({"CTG"}));
}

TEST(StartAndStop, BuiltInTables) {
    BioFunctions bio;
    auto dic = dictionaryWith(builtInCodonTables(), 0);
    handOver(bio, dic);
    EXPECT_EQ(bio.getStartArray(), QStringList({"ATG"}));
    EXPECT_EQ(bio.getStopArray(), QStringList({"TAA", "TAG", "TGA"}));
    // The new index needs another hand-over to take effect. In the second table TGA is no stop,
    // while AGA and AGG are.
    dic->gCodonTable = 1;
    handOver(bio, dic);
    EXPECT_EQ(bio.getStartArray(), QStringList({"ATC", "ATA", "ATG"}));
    EXPECT_EQ(bio.getStopArray(), QStringList({"TAA", "TAG", "AGA", "AGG"}));
}

} // namespace
