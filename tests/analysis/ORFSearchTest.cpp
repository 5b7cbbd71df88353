/*
 * Tests the search for open reading frames, from the codon hits of a row through the end of each
 * start to the longest ORF, its report text, the picking of ORFs and the boxes made from them.
 * Small rows with known answers come first, then random rows on which the one-pass hits must equal
 * a codon-by-codon term search. The last two tests compare ends with EMBOSS getorf and are skipped
 * if it is not installed. Positions count from 1, a reverse ORF runs from its higher to its lower
 * column, and on circular rows an end may lie outside the row.
 */
#include "analysis/ORFSearch.h"
#include "PlainTermSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>
#include <set>

namespace {

// The translator is given the table's address, so the table is static too. It is declared first,
// which means it is built before the translator and destroyed after it.
const CodonTranslator& universal() {
    static const CodonTableDic table = CodonTableDic::universal();
    static const CodonTranslator t(&table);
    return t;
}

const CodonTranslator& mitochondrial() {
    static const CodonTableDic table = CodonTableDic::mitochondrialVertebrate();
    static const CodonTranslator t(&table);
    return t;
}

// The FactorDic is gone when this returns, so the settings must not depend on it afterwards.
ORFSettings settingsFor(const SequenceArray& rows, qint64 type, bool ignore, bool mix, bool rev,
                        const CodonTranslator& table = universal()) {
    FactorDic dic;
    dic.gSequenceArray = rows;
    dic.gBioProperty = type;
    return ORFSettings::fromFactorDic(dic, table, ignore, mix, rev);
}

// Counts the two notifications, so a test can see how many undo steps a change opened and closed.
class Doc : public BioFunctions::Document {
public:
    void changeWillOccur() override { ++will; }
    void changeHadOccur() override { ++had; }
    int will = 0, had = 0;
};

SelectionDic orf(const SequencePtr& row, qint64 a, qint64 b) {
    return SelectionDic{row, a, b, {}};
}

// Ends include the stop codon if there is one. In "ATGATAAAATAG" the TAA at 5 to 7 is out of
// frame, so the ORF runs on to 12. In the circular "TAGAAAAATG" the start at 8 to 10 is followed
// by the TAG in columns 1 to 3, which count as 11 to 13. The circular reverse case ends at 0,
// which stands for column 12 of 12.
TEST(ORFSearch, EdgeCasesOfOneRow) {
    struct Case {
        const char* name;
        QByteArray residues;
        qint64 type;
        bool ignore, rev;
        qint64 start; // the start picked (its charNo)
        bool reverse;
        qint64 end; // the ORF's charNo2
    };
    const std::vector<Case> cases = {
        {"start to stop", "ATGAAATAG", 0, true, false, 1, false, 9},
        {"a stop of another frame does not end it", "ATGATAAAATAG", 0, true, false, 1, false, 12},
        {"open ORF: its last complete codon", "ATGAAAAAAAA", 0, true, false, 1, false, 9},
        {"gap inside a codon, gaps skipped", "ATGAA-ATAG", 0, true, false, 1, false, 10},
        {"gap counted as a position", "ATGAA-ATAGA", 0, false, false, 1, false, 9},
        {"complementary strand", "CTATTTCAT", 0, true, true, 9, true, 1},
        {"circular: the first in-frame stop after the origin", "TAGAAAAATG", 3, true, false, 8, false, 13},
        {"circular complementary: stop ending in the last column", "TACATAAAAAAT", 3, true, true, 5, true, 0},
    };
    for (const Case& c : cases) {
        const SequenceArray rows = alxtest::makeRows({{c.residues, 0}});
        const ORFRow row = ORFSearch::findRow(rows[0], settingsFor(rows, c.type, c.ignore, false, c.rev));
        const auto& starts = c.reverse ? row.startsR : row.starts;
        // Looked up by position because the lists hold hits of every frame. The ASSERT below must
        // pass before the iterator is dereferenced.
        auto it = std::find_if(starts.begin(), starts.end(), [&](const CodonHit& h) { return h.charNo == c.start; });
        ASSERT_NE(it, starts.end()) << c.name;
        const std::optional<SelectionDic> o = ORFSearch::orfOfStart(row, *it, c.reverse);
        ASSERT_TRUE(o) << c.name;
        EXPECT_EQ(o->charNo2, c.end) << c.name;
    }
}

TEST(ORFSearch, LongestReportAndBoxes) {
    const SequenceArray rows = alxtest::makeRows({{"ATGAAATAG", 0}, {"CCATGCCCTGATGAAAAAATAA", 0}, {"AT", 0}});
    rows[0]->setgSequenceName(QStringLiteral("one"));
    const std::vector<ORFRow> hits = ORFSearch::hiFnChanged(rows, settingsFor(rows, 0, true, false, true));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].starts, (std::vector<CodonHit>{{1, 3}}));
    EXPECT_EQ(hits[0].stops, (std::vector<CodonHit>{{2, 4}, {7, 9}})); // TGA and TAG
    EXPECT_TRUE(hits[2].starts.empty() && hits[2].stops.empty());      // fewer than three residues
    const SelectionDicArray longest = ORFSearch::searchLongest(hits);
    ASSERT_EQ(longest.size(), 2u); // rows from the last to the first; the short row has none
    EXPECT_EQ(longest[1]->Sequence, rows[0]);
    EXPECT_EQ(std::pair(longest[1]->charNo, longest[1]->charNo2), std::pair(qint64(1), qint64(9)));
    // This row also has an ORF from 3 to 11, ended by the TGA at 9. It is 9 columns long and loses
    // to the 12 columns of 11 to 22.
    EXPECT_EQ(std::pair(longest[0]->charNo, longest[0]->charNo2), std::pair(qint64(11), qint64(22))); // ATGAAAAAATAA
    EXPECT_EQ(ORFSearch::reportText(*longest[1], true), QStringLiteral("one : 1 ~ 9"));
    rows[0]->setgStartNumber(-3);
    // The numbering has no zero: nine columns from -3 are -3, -2, -1 and then 1 to 6, so the ORF
    // ends at 6 and not 5.
    EXPECT_EQ(ORFSearch::reportText(*longest[1], true), QStringLiteral("one : -3 ~ 6"));

    // A second click on a picked ORF, or on another start of its frame inside it, removes it.
    SelectionDicArray picked;
    EXPECT_FALSE(ORFSearch::togglePicked(picked, hits, orf(rows[1], 3, 11)));
    // Shares column 11 with the ORF picked before, but the starts are 8 apart and so in different
    // frames. It is therefore added (false) and removes nothing (true).
    EXPECT_FALSE(ORFSearch::togglePicked(picked, hits, orf(rows[1], 11, 22)));
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_TRUE(ORFSearch::togglePicked(picked, hits, orf(rows[1], 3, 11)));
    EXPECT_TRUE(ORFSearch::togglePicked(picked, hits, orf(rows[1], 14, 22))); // inside 11 ~ 22, same frame
    EXPECT_TRUE(picked.empty());

    // Boxes: one undo step; reverse ORFs exchanged; across the origin past the row's end.
    const SequenceArray circ = alxtest::makeRows({{"TACATAAAAAAT", 0}});
    FactorDic dic;
    Doc doc;
    // On this row of 12 columns, 5 to 0 is exchanged to 0 to 5 and then moved up one lap to 12 to
    // 17. The second ORF, 9 to 1, only needs the exchange.
    SelectionDicArray toBox = {std::make_shared<SelectionDic>(orf(circ[0], 5, 0)),
                               std::make_shared<SelectionDic>(orf(circ[0], 9, 1))};
    ORFSearch::makeBOX(dic, doc, toBox);
    EXPECT_EQ(doc.will, 1);
    EXPECT_EQ(doc.had, 1);
    // makeBOX empties the list it is given, so a caller that still needs the ORFs must keep a
    // copy.
    EXPECT_TRUE(toBox.empty());
    ASSERT_EQ(dic.gBoxArray.size(), 2u);
    EXPECT_EQ(std::pair(dic.gBoxArray[0]->charNo, dic.gBoxArray[0]->charNo2), std::pair(qint64(12), qint64(17)));
    EXPECT_EQ(std::pair(dic.gBoxArray[1]->charNo, dic.gBoxArray[1]->charNo2), std::pair(qint64(1), qint64(9)));
    EXPECT_EQ(dic.gBoxArray[0]->Comment, QStringLiteral("Made from Open Reading Frame."));
    EXPECT_EQ(dic.gBoxArray[0]->Property, 0);
}

// Rows without a residue, whether empty or all gaps, must pass through the circular search with
// gaps skipped and yield no ORF.
TEST(ORFSearch, NoRowsOrEmptyRows) {
    const SequenceArray none;
    EXPECT_TRUE(ORFSearch::hiFnChanged(none, settingsFor(none, 0, true, false, true)).empty());
    const SequenceArray empty = alxtest::makeRows({{"", 0}, {"--", 0}});
    const std::vector<ORFRow> rows = ORFSearch::hiFnChanged(empty, settingsFor(empty, 3, true, true, true));
    EXPECT_TRUE(ORFSearch::searchLongest(rows).empty());
}

// The one-pass codon hits against the term search, codon by codon.
TEST(ORFSearch, OnePassHitsEqualTheTermSearch) {
    std::mt19937 rng(105);
    // Plain bases are repeated to make real start and stop codons frequent among the codes, gaps
    // and characters without a code.
    static const char kLetters[] = "ACGTACGTACGTacgtNRYKMSWBDHVU-X*";
    for (int round = 0; round < 300; ++round) {
        const bool circular = round % 3 == 0;
        // The length runs from 0 to 119, so empty rows and rows too short for a codon come up too.
        QByteArray s(qsizetype(rng() % 120), 'A');
        for (char& c : s)
            c = kLetters[rng() % (sizeof kLetters - 1)];
        const SequenceArray rows = alxtest::makeRows({{s, circular ? 0 : qint64(rng() % 3)}});
        const ORFSettings settings = settingsFor(rows, circular ? 3 : 0, rng() % 2, rng() % 2, true);
        const ORFRow row = ORFSearch::findRow(rows[0], settings);
        auto plain = [&](bool stops, bool reverse) {
            std::vector<CodonHit> h = ORFSearch::_findTerm(rows[0], settings, stops, reverse);
            // Puts the hits in reading order, which is descending on the reverse strand, because
            // the one-pass lists are compared element by element. It also brings equal hits
            // together, and unique removes only neighbours. With codes allowed, one place can
            // match several stop codons: TAR fits both TAA and TAG.
            std::sort(h.begin(), h.end(), [reverse](const CodonHit& a, const CodonHit& b) {
                return reverse ? a.charNo > b.charNo : a.charNo < b.charNo;
            });
            h.erase(std::unique(h.begin(), h.end()), h.end()); // one hit per position and kind
            return h;
        };
        const std::string what = s.toStdString() + (settings.gIgnoreHiFn ? " gaps skipped" : "") +
                                 (settings.gMixOK ? " codes" : "") + (circular ? " circular" : "");
        EXPECT_EQ(row.starts, plain(false, false)) << what;
        EXPECT_EQ(row.stops, plain(true, false)) << what;
        EXPECT_EQ(row.startsR, plain(false, true)) << what;
        EXPECT_EQ(row.stopsR, plain(true, true)) << what;
        // The sweep of the longest search ends every start where a click on it ends.
        for (const bool reverse : {false, true}) {
            // One end per start, in the order of the starts, so both are read with the same index.
            const std::vector<ORFEnd> ends = ORFSearch::endsOfStarts(row, reverse);
            const auto& starts = reverse ? row.startsR : row.starts;
            for (size_t i = 0; i < starts.size(); ++i)
                EXPECT_EQ(ends[i], ORFSearch::endOf(row, starts[i], reverse)) << what << " start " << starts[i].charNo;
        }
    }
}

// ---- EMBOSS getorf ----

struct GetorfOrf {
    qint64 from, to;
    bool reverse;
};

// Runs getorf on the FASTA text and reads the ORFs from its header lines. The list means something
// only if *ok is true, since a failed run can leave it empty or cut short.
std::vector<GetorfOrf> getorf(const QString& program, const QByteArray& fasta, bool* ok, bool circular = false,
                              int table = 0, const QString& folder = {}) {
    QStringList args{"-sequence", "fasta::stdin", "-table", QString::number(table), "-find", "3", "-minsize", "3",
                     "-outseq",   "stdout",       "-auto"};
    if (circular)
        args << "-circular"
             << "Y";
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder); // EMBOSS reads its tables from here first
    p.start(program, args);
    *ok = p.waitForStarted(10000);
    if (*ok) {
        p.write(fasta);
        // Closing the input tells getorf that the sequence is complete. Otherwise it would go on
        // waiting for more until the timeout.
        p.closeWriteChannel();
        *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    const QByteArray out = p.readAllStandardOutput();
    std::vector<GetorfOrf> orfs;
    // A header with "[5 - 40]" gives from 5 and to 40. On the reverse strand the larger number
    // comes first and the third group is filled, which sets reverse.
    static const QRegularExpression header(QStringLiteral("^>\\S+ \\[(-?\\d+) - (-?\\d+)\\]( \\(REVERSE SENSE\\))?"));
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = header.match(QString::fromLatin1(line));
        if (m.hasMatch())
            orfs.push_back({m.captured(1).toLongLong(), m.captured(2).toLongLong(), !m.captured(3).isEmpty()});
    }
    return orfs;
}

TEST(ORFSearchReference, EndsAndLongestAgreeWithGetorf) {
    const QString program = alxtest::findProgram("getorf");
    if (program.isEmpty()) GTEST_SKIP() << "getorf (EMBOSS) is not on PATH";
    // Table 2 as this system has it: EMBOSS's vertebrate mitochondrial code with only ATC, ATA and ATG as starts.
    QTemporaryDir folder;
    {
        // The braces close both files, and so write out the copy, before getorf is started.
        QFile in(QStringLiteral("/usr/share/EMBOSS/data/EGC.2")), out(folder.filePath(QStringLiteral("EGC.2")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        QByteArray text = in.readAll();
        const qsizetype at = text.indexOf("Starts = ");
        ASSERT_GE(at, 0);
        // One character per codon in the order T, C, A, G: ATT has index 32, so 33 dashes leave
        // the three M on ATC, ATA and ATG. 33 + 3 + 28 gives the 64 characters replaced below.
        const QByteArray starts = QByteArray(33, '-') + QByteArray("MMM") + QByteArray(28, '-');
        text.replace(int(at + 9), 64, starts);
        out.write(text);
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int table = round % 3 == 2 ? 2 : 0;
        QByteArray s(qsizetype(30 + rng() % 400), 'A');
        for (char& c : s)
            c = "ACGT"[rng() % 4];
        const qint64 L = s.size();
        bool ok = false;
        const std::vector<GetorfOrf> theirs = getorf(program, ">r\n" + s + "\n", &ok, false, table, folder.path());
        ASSERT_TRUE(ok);
        const SequenceArray rows = alxtest::makeRows({{s, 0}});
        const ORFRow row = ORFSearch::findRow(
            rows[0], settingsFor(rows, 0, true, false, true, table == 2 ? mitochondrial() : universal()));
        qint64 longest = 0;
        for (const bool reverse : {false, true}) {
            // Looks for the getorf stretch that holds this start in the same frame. A stretch
            // begins at its first start, and later starts inside it share its end: one from 5 to
            // 40 also covers a start at 11, since 11 - 5 is a multiple of 3.
            for (const CodonHit& S : reverse ? row.startsR : row.starts) {
                const ORFEnd end = ORFSearch::endOf(row, S, reverse);
                const GetorfOrf* stretch = nullptr;
                for (const GetorfOrf& g : theirs) {
                    if (g.reverse != reverse) continue;
                    if (!reverse && g.from <= S.charNo && S.charNo <= g.to && (S.charNo - g.from) % 3 == 0)
                        stretch = &g;
                    if (reverse && g.to <= S.charNo && S.charNo <= g.from && (g.from - S.charNo) % 3 == 0) stretch = &g;
                }
                if (!stretch) { // getorf leaves out an open ORF of only its start codon
                    EXPECT_EQ(end.measure, 3) << s.constData() << " start " << S.charNo;
                    continue;
                }
                // getorf leaves the stop out of its range, whereas our end includes it. If three
                // more columns fit, a stop must be there, or the stretch would have gone on. With
                // L = 100, a stretch to 40 gives 43, while one to 98 has no room and stays 98. In
                // reverse, 10 gives 7 and 3 stays 3.
                const bool stopFollows = reverse ? stretch->to - 3 >= 1 : stretch->to + 3 <= L;
                const qint64 expected = stopFollows ? stretch->to + (reverse ? -3 : 3) : stretch->to;
                EXPECT_EQ(end.charNo2, expected) << s.constData() << " start " << S.charNo << " reverse " << reverse;
            }
        }
        for (const GetorfOrf& g : theirs) {
            const bool stopFollows = g.reverse ? g.to - 3 >= 1 : g.to + 3 <= L;
            // Measured over both strands with the stop counted in, to be comparable with the
            // length taken from our own charNo and charNo2.
            longest = std::max(longest, std::abs(g.to - g.from) + 1 + (stopFollows ? 3 : 0));
        }
        const std::optional<SelectionDic> best = ORFSearch::_selectLongestORF(row);
        const qint64 ours = best ? std::abs(best->charNo2 - best->charNo) + 1 : 0;
        if (longest == 0)
            EXPECT_LE(ours, 3) << s.constData(); // at most an open ORF of its start codon, which getorf leaves out
        else
            EXPECT_EQ(ours, longest) << s.constData() << " table " << table;
    }
}

// Circular rows: where a start reaches an in-frame stop (across the origin too), its end is getorf's end
// plus the stop; getorf numbers a reverse ORF that crosses the breakpoint one lap higher at both ends.
TEST(ORFSearchReference, CircularEndsAgreeWithGetorf) {
    const QString program = alxtest::findProgram("getorf");
    if (program.isEmpty()) GTEST_SKIP() << "getorf (EMBOSS) is not on PATH";
    std::mt19937 rng(70);
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        QByteArray s(qsizetype(30 + rng() % 200), 'A');
        for (char& c : s)
            c = "ACGT"[rng() % 4];
        const qint64 L = s.size();
        bool ok = false;
        const std::vector<GetorfOrf> theirs = getorf(program, ">r\n" + s + "\n", &ok, true);
        ASSERT_TRUE(ok);
        const SequenceArray rows = alxtest::makeRows({{s, 0}});
        const ORFRow row = ORFSearch::findRow(rows[0], settingsFor(rows, 3, true, false, true));
        ASSERT_TRUE(row.circular);
        for (const bool reverse : {false, true}) {
            // The last column of each stop, used below to tell an ORF that ends in a stop from one
            // that does not.
            std::set<qint64> stopEnds;
            for (const CodonHit& h : reverse ? row.stopsR : row.stops)
                stopEnds.insert(h.charNo2);
            for (const CodonHit& S : reverse ? row.startsR : row.starts) {
                const ORFEnd end = ORFSearch::endOf(row, S, reverse);
                // Brings an end beyond the origin back into the row, as the stops are stored
                // there: with L = 100, a forward 103 becomes 3 and a reverse 0 becomes 100.
                const qint64 stop = reverse ? (end.charNo2 < 1 ? end.charNo2 + L : end.charNo2)
                                            : (end.charNo2 > L ? end.charNo2 - L : end.charNo2);
                if (!stopEnds.count(stop)) continue; // no in-frame stop: the two rules differ
                const GetorfOrf* stretch = nullptr;
                for (const GetorfOrf& g : theirs) {
                    if (g.reverse != reverse) continue;
                    qint64 from = g.from, to = g.to;
                    // Both ends move together so that the stretch keeps its length: with L = 100,
                    // 105 to 90 becomes 5 to -10, and a start at column 5 is then found inside it.
                    if (reverse && from > L + 2) from -= L, to -= L;
                    if (!reverse && from <= S.charNo && S.charNo <= to && (S.charNo - from) % 3 == 0) stretch = &g;
                    if (reverse && to <= S.charNo && S.charNo <= from && (from - S.charNo) % 3 == 0) stretch = &g;
                }
                if (!stretch && end.measure == 3) continue; // getorf leaves out an ORF of only its start codon
                ASSERT_TRUE(stretch) << s.constData() << " start " << S.charNo << " reverse " << reverse;
                // The shift above was made on local copies, so it is repeated for the stretch that
                // was chosen. The result stays outside the row if the ORF crosses the origin, as
                // end.charNo2 does: -10 gives -13.
                const qint64 to = reverse && stretch->from > L + 2 ? stretch->to - L : stretch->to;
                EXPECT_EQ(end.charNo2, reverse ? to - 3 : to + 3)
                    << s.constData() << " start " << S.charNo << " reverse " << reverse;
                ++compared;
            }
        }
    }
    // Many starts are passed over above, so this makes sure that more than 100 were really
    // compared.
    EXPECT_GT(compared, 100);
}

} // namespace
