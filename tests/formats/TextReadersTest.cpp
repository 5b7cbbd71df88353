// FASTA, plain-text and ClustalW readers.
#include "formats/AlnReader.h"
#include "formats/TextReader.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The parts of a row that these tests compare, as plain values instead of shared pointers.
struct Row {
    QString name;
    QByteArray residues;
    qint64 frontSpace;
    bool operator==(const Row& o) const {
        return name == o.name && residues == o.residues && frontSpace == o.frontSpace;
    }
};

// Lets a failed comparison print rows readably, for example {two 2+ACG}.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << '{' << r.name.toStdString() << ' ' << r.frontSpace << '+' << r.residues.toStdString() << '}';
}

std::vector<Row> rowsOf(const RowsRead& r) {
    std::vector<Row> out;
    for (const auto& s : r.rows)
        out.push_back({s->gSequenceName(), s->gSequence(), qint64(s->gFrontSpace())});
    return out;
}

// The text handed over whole, and a byte at a time, which must read the same.
template <typename Reader> RowsRead readBoth(const QByteArray& text, std::function<Reader()> make) {
    Reader whole = make();
    whole.feed(text.constData(), text.size());
    RowsRead a = whole.finish();
    Reader bytes = make();
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes.feed(text.constData() + i, 1);
    RowsRead b = bytes.finish();
    EXPECT_EQ(rowsOf(a), rowsOf(b)) << "chunking changes the rows";
    // Compares the number of alerts, not their texts.
    EXPECT_EQ(a.alerts.size(), b.alerts.size());
    return a;
}

RowsRead text(const QByteArray& t, const QString& fileName = QStringLiteral("file")) {
    // The reader type is spelled out because a lambda does not let the compiler deduce Reader from
    // std::function<Reader()>.
    return readBoth<TextReader>(t, [&] { return TextReader(fileName); });
}
RowsRead aln(const QByteArray& t) {
    // The reader is told the full size in both passes, even when the bytes come singly.
    return readBoth<AlnReader>(t, [&] { return AlnReader(t.size()); });
}

// Every line end the text may have, with a byte-order mark, a leading blank line and no last line end.
std::vector<std::pair<const char*, QByteArray>> lineEndVariants(const QByteArray& lf) {
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace('\n', '\r');
    QByteArray noLast = lf;
    noLast.chop(1);
    return {{"LF", lf},
            {"CRLF", crlf},
            {"CR", cr},
            {"BOM", "\xEF\xBB\xBF" + lf},
            {"leading blank line", "\n" + lf},
            {"leading blank CRLF line", "\r\n" + crlf},
            {"no last line end", noLast}};
}

} // namespace

TEST(TextReader, FastaLineEndsAndGaps) {
    const QByteArray fasta = ">one read\nAC-GT\nTT--\n>two\n--ACG\n\n>gaps\n----\n";
    // Leading gaps become front space and trailing gaps are dropped: AC-GT and TT-- join to
    // AC-GTTT, --ACG gives ACG after 2, and a row of four gaps is front space 4 with no residues.
    const std::vector<Row> expected = {{"one read", "AC-GTTT", 0}, {"two", "ACG", 2}, {"gaps", "", 4}};
    for (const auto& [what, t] : lineEndVariants(fasta)) {
        SCOPED_TRACE(what);
        const RowsRead r = text(t);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(rowsOf(r), expected);
        EXPECT_TRUE(r.alerts.empty());
    }
}

TEST(TextReader, FastaRecordsStartOnlyAtTheBeginningOfALine) {
    // The > inside a name or a sequence line is ordinary text here. A > alone on a line opens a
    // record with an empty name, and >>x opens one named >x.
    const RowsRead r = text(">a>b c \nAC>G T\t1\n>\n>>x\nGG\n>");
    EXPECT_EQ(rowsOf(r), (std::vector<Row>{{"a>b c ", "AC>GT1", 0}, {"", "", 0}, {">x", "GG", 0}}))
        << "blanks and tabs are left out; a lone > at the end starts no record";
    // In a nucleotide or amino-acid document the > and the digit are no residues either, and that is said.
    for (const qint64 kind : {0, 1, 3}) {
        // With a kind given, residues are held to that kind of document, unlike the reader above,
        // which kept > and 1.
        TextReader reader(QStringLiteral("file"), kind);
        const QByteArray t = ">a\nAC>G T\t1\n";
        reader.feed(t.constData(), t.size());
        const RowsRead k = reader.finish();
        EXPECT_EQ(rowsOf(k), (std::vector<Row>{{"a", "ACGT", 0}}));
        ASSERT_EQ(k.alerts.size(), 1u);
        // Two bytes are reported, the > and the 1; the blank and the tab are left out without
        // being counted.
        EXPECT_TRUE(k.alerts[0].detail.startsWith(QStringLiteral("2 ")));
    }
}

TEST(TextReader, BytesThatAreNoResiduesAreLeftOutAndSaid) {
    const RowsRead r = text(">caf\xC3\xA9\nAC\xC3\xA9GT\x01\n");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]->gSequenceName(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(r.rows[0]->gSequence(), "ACGT");
    ASSERT_EQ(r.alerts.size(), 1u);
    EXPECT_EQ(r.alerts[0].key, QStringLiteral("nonResidues"));
    // Bytes are counted, not characters: two for the accented letter and one for \x01. The same
    // letter in the name is kept and not counted.
    EXPECT_TRUE(r.alerts[0].detail.startsWith(QStringLiteral("3 "))) << r.alerts[0].detail.toStdString();

    // An E9 followed by t cannot be UTF-8, so the whole name is taken one character per byte.
    const RowsRead latin = text(">\xE9t\xE9\nAC\n");
    EXPECT_EQ(latin.rows[0]->gSequenceName(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"))
        << "no valid UTF-8: one character a byte";
}

TEST(TextReader, PlainTextIsOneRowNamedAfterTheFile) {
    for (const auto& [what, t] : lineEndVariants("ACGT\nTT GG\n--\n")) {
        SCOPED_TRACE(what);
        // The line ends and the blank go, and the closing -- is dropped as a trailing gap.
        EXPECT_EQ(rowsOf(text(t, "read")), (std::vector<Row>{{"read", "ACGTTTGG", 0}}));
    }
    EXPECT_TRUE(text("").rows.empty());
    // Blank lines alone make no row, not even an empty one named after the file.
    EXPECT_TRUE(text("\n\r\n").rows.empty());
}

TEST(TextReader, ReadsFilesByPath) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("my.read.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Longer than one chunk of the file reader, so that lines cross chunk ends.
    QByteArray big;
    // Each line is 30 residues and a CRLF, 32 bytes, so the file comes to 1280000 bytes.
    for (int i = 0; i < 40000; ++i)
        big += "ACGTACGTACGTACGTACGTACGTACGTAC\r\n";
    f.write(big);
    // Closed before reading, so that buffered bytes are in the file.
    f.close();
    const RowsRead r = readTextFile(path);
    ASSERT_EQ(r.rows.size(), 1u);
    // Only the last suffix is taken off: my.read.txt becomes my.read.
    EXPECT_EQ(r.rows[0]->gSequenceName(), QStringLiteral("my.read"));
    EXPECT_EQ(r.rows[0]->gSequence().size(), 40000 * 30);
    EXPECT_EQ(r.rows[0]->gSequence().count('\r'), 0);

    const RowsRead missing = readTextFile(dir.filePath(QStringLiteral("none.txt")));
    // A file that cannot be opened is a failure, so it can be told from a text without rows.
    EXPECT_TRUE(missing.failed);
    EXPECT_TRUE(missing.rows.empty());
}

TEST(AlnReader, BlocksContinueRowsByName) {
    const QByteArray t = "CLUSTAL W (1.83) multiple sequence alignment\n"
                         "\n"
                         "\n"
                         "seq1            ----ACGTACGT 8\n"
                         "seq_two         ACGTACGTACGT 12\n"
                         "                    ******** \n"
                         "\n"
                         "seq1            ACGT--\n"
                         "seq_two         ACG---TTTT\n"
                         "seq1            TT--\n"
                         "                ***  \n";
    // For seq1 the four leading gaps become front space, then ACGTACGT, ACGT-- and TT-- are
    // joined. The inner -- stays because TT follows it, while the last -- is dropped. The counts 8
    // and 12 at the line ends are no residues, and the lines of stars start with blanks and so
    // name no row.
    const std::vector<Row> expected = {{"seq1", "ACGTACGTACGT--TT", 4}, {"seq_two", "ACGTACGTACGTACG---TTTT", 0}};
    for (const auto& [what, v] : lineEndVariants(t)) {
        SCOPED_TRACE(what);
        const RowsRead r = aln(v);
        EXPECT_EQ(rowsOf(r), expected) << "the second seq1 line of a block continues it too";
    }
}

TEST(AlnReader, ShortLinesAreData) {
    // An alignment of a few columns: Clustal Omega pads the names to column 7 only.
    const RowsRead r =
        aln("CLUSTAL O(1.2.4) multiple sequence alignment\n\n\na      A\nbb     -\nc      A\n       *\n");
    // A row that is one gap still counts as a row: bb has front space 1 and no residues.
    EXPECT_EQ(rowsOf(r), (std::vector<Row>{{"a", "A", 0}, {"bb", "", 1}, {"c", "A", 0}}));
    // Lines with no residues after the name, or no name, are no rows.
    EXPECT_TRUE(aln("CLUSTAL\n\n\nnameonly\nname   \n   ACGT\n").rows.empty());
    EXPECT_TRUE(aln("").rows.empty());
    EXPECT_TRUE(aln("CLUSTAL\n").rows.empty());
}

TEST(AlnReader, NonResidueBytesAreLeftOutAndSaid) {
    const RowsRead r = aln("CLUSTAL\n\n\nr\xC3\xA9       AC\xFFGT\n");
    ASSERT_EQ(r.rows.size(), 1u);
    // The bytes of the accented letter belong to the name and are kept, while \xFF among the
    // residues is left out.
    EXPECT_EQ(r.rows[0]->gSequenceName(), QString::fromUtf8("r\xC3\xA9"));
    EXPECT_EQ(r.rows[0]->gSequence(), "ACGT");
    ASSERT_EQ(r.alerts.size(), 1u);
    EXPECT_EQ(r.alerts[0].key, QStringLiteral("nonResidues"));
}

// ---- the aligners' own ClustalW and FASTA output of the same alignment ----

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives no bytes. The callers check the number of rows
    // afterwards, so that does not pass unnoticed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows as the reader must give them: leading gaps counted, trailing gaps dropped.
std::map<QByteArray, Row> expectedRows(const QByteArray& alignedFasta) {
    std::map<QByteArray, Row> out;
    for (const auto& [name, aligned] : alxtest::fastaByName(alignedFasta)) {
        // For --AC- lead stops at 2 and end at 4, which leaves AC with front space 2.
        qsizetype lead = 0;
        while (lead < aligned.size() && aligned.constData()[lead] == '-')
            ++lead;
        qsizetype end = aligned.size();
        // The bound end > lead matters for a row of gaps only: ---- gives lead 4 and end 4, so the
        // same gaps are not taken off twice.
        while (end > lead && aligned.constData()[end - 1] == '-')
            --end;
        out[name] = Row{QString::fromLatin1(name), aligned.mid(lead, end - lead), lead};
    }
    return out;
}

// Keyed by name like expectedRows, so the comparison does not depend on the order in which an
// aligner writes its rows.
std::map<QByteArray, Row> readRows(const QByteArray& clustal) {
    std::map<QByteArray, Row> out;
    for (const Row& r : rowsOf(readAlnFile(clustal)))
        out[r.name.toLatin1()] = r;
    return out;
}

struct Aligner {
    const char* program;
    // Builds the command line; clustal chooses ClustalW output, and otherwise aligned FASTA is
    // written.
    std::function<QStringList(const QString& in, const QString& out, bool clustal)> args;
};

const Aligner kAligners[] = {
    {"clustalw",
     [](const QString& in, const QString& out, bool clustal) {
         return QStringList{QStringLiteral("-INFILE=") + in, QStringLiteral("-OUTFILE=") + out,
                            clustal ? QStringLiteral("-OUTPUT=CLUSTAL") : QStringLiteral("-OUTPUT=FASTA")};
     }},
    {"clustalo",
     [](const QString& in, const QString& out, bool clustal) {
         // The output paths are used again for the next input, and clustalo overwrites an existing
         // file only with --force.
         return QStringList{
             QStringLiteral("-i"),      in,
             QStringLiteral("-o"),      out,
             QStringLiteral("--force"), clustal ? QStringLiteral("--outfmt=clu") : QStringLiteral("--outfmt=fa")};
     }},
};

} // namespace

TEST(AlnReader, GivesTheRowsOfTheAlignersFasta) {
    QTemporaryDir dir;
    struct Input {
        const char* what;
        QString path;
    };
    const QString shortInput = dir.filePath(QStringLiteral("short.fa"));
    {
        // The inner block closes the file at its end, so the data is written out before an aligner
        // opens it.
        QFile f(shortInput);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(">a\nACGTAC\n>bb long name\nACGAC\n>c\nAGTAC\n");
    }
    const Input inputs[] = {{"reads", alxtest::dataPath(QStringLiteral("aligners.fa"))},
                            {"eight columns or fewer", shortInput}};
    for (const Aligner& a : kAligners) {
        const QString program = alxtest::findProgram(QString::fromLatin1(a.program));
        // Skipping leaves the whole test, so aligners later in the list are not run either.
        if (program.isEmpty()) GTEST_SKIP() << a.program << " is not installed";
        for (const Input& in : inputs) {
            SCOPED_TRACE(std::string(a.program) + ", " + in.what);
            const QString clu = dir.filePath(QStringLiteral("out.aln"));
            const QString fa = dir.filePath(QStringLiteral("out.afa"));
            bool ok = false;
            // The aligner runs twice on the same input, once per format. Its FASTA output then
            // says what the reader must find in its ClustalW output.
            alxtest::runProgram(program, a.args(in.path, clu, true), {}, &ok);
            ASSERT_TRUE(ok);
            alxtest::runProgram(program, a.args(in.path, fa, false), {}, &ok);
            ASSERT_TRUE(ok);
            const std::map<QByteArray, Row> expected = expectedRows(readAll(fa));
            // Without this, two empty maps would compare equal when an output could not be read.
            ASSERT_GE(expected.size(), 3u);
            EXPECT_EQ(readRows(readAll(clu)), expected);
        }
    }
}

TEST(AlnReader, ACutShortFileIsRefusedOrReadWhole) {
    // A real Clustal Omega alignment of tests/data/aligners.fa, cut at every 1 % of its bytes.
    const QByteArray full = readAll(alxtest::dataPath(QStringLiteral("aligners.aln")));
    const std::vector<Row> whole = rowsOf(aln(full));
    // Fixes the reference first; the comparisons below would mean little if the uncut file read
    // wrongly.
    ASSERT_EQ(whole.size(), 6u);
    int refused = 0;
    for (int percent = 1; percent < 100; ++percent) {
        SCOPED_TRACE(percent);
        // Integer division rounds down, so 99 percent still leaves off at least one byte.
        const RowsRead r = aln(full.left(full.size() * percent / 100));
        if (r.failed) {
            ++refused;
            // A refused file gives no rows at all, so a shortened alignment cannot be mistaken for
            // a complete one.
            EXPECT_TRUE(r.rows.empty());
            ASSERT_EQ(r.alerts.size(), 1u);
            EXPECT_EQ(r.alerts[0].key, QStringLiteral("alnCutShort"));
        } else {
            // A cut that is accepted may have lost nothing that matters: the rows must equal those
            // of the full file.
            EXPECT_EQ(rowsOf(r), whole);
        }
    }
    // Of the 99 cuts more than 90 must be refused, so a reader that let most of them through would
    // fail here.
    EXPECT_GT(refused, 90);

    // A block cut at a line end, and one row cut inside its last line.
    const QByteArray blocks = "CLUSTAL\n\n\na     ACGT\nb     ACGT\n\na     AC\nb     AC\n";
    EXPECT_FALSE(aln(blocks).failed);
    // The last line, b, five blanks, AC and the line end, is 9 bytes. The cut therefore falls
    // exactly on a line end and shows only in the missing row.
    EXPECT_TRUE(aln(blocks.left(blocks.size() - 9)).failed) << "b has no last block";
    // With no line end after the residues, nothing tells whether more of them followed.
    EXPECT_TRUE(aln("CLUSTAL\n\n\na     ACGTAC").failed);
    // The conservation line has 12 characters, 6 blanks and 6 columns, as wide as the row above
    // it. The next case stops after 9 and so counts as cut.
    EXPECT_FALSE(aln("CLUSTAL\n\n\na     ACGTAC\n      ***   ").failed) << "only the last line end is missing";
    EXPECT_TRUE(aln("CLUSTAL\n\n\na     ACGTAC\n      ***").failed) << "the conservation line is cut";
    EXPECT_TRUE(aln("CLUSTAL O(1.2").failed);
}

TEST(TextReaders, LongLinesAroundTheSixteenByteSteps) {
    // One odd byte at each place of lines whose lengths fall on and beside the readers' 16-byte steps: a blank
    // or tab ends a ClustalW line's residues (a count may follow) and is left out of FASTA; other bytes that are
    // no residues are left out of both and said.
    struct Odd {
        // The byte put into the line, with what it does to a ClustalW row and whether an alert
        // must mention it.
        char byte;
        bool endsAlnResidues;
        bool said;
    };
    const Odd odds[] = {
        {' ', true, false}, {'\t', true, false}, {'\x01', false, true}, {'\x7f', false, true}, {'\xC3', false, true}};
    for (const qsizetype length : {15, 16, 17, 31, 32, 33, 47, 48, 60, 65}) {
        QByteArray line(length, 'A');
        // Letters repeat every 5 places, and 16 is no multiple of 5. Places 16 apart thus hold
        // different letters, and a step copied to the wrong place changes the row.
        for (qsizetype i = 0; i < length; ++i)
            line.data()[i] = "ACGTN"[i % 5];
        for (const Odd& odd : odds) {
            // Starts at 1, because a blank or tab before the first residue would merely add to the
            // padding after a ClustalW name.
            for (qsizetype at = 1; at < length; ++at) {
                SCOPED_TRACE(testing::Message()
                             << "length " << length << ", byte " << int(uchar(odd.byte)) << " at " << at);
                QByteArray withOdd = line;
                withOdd.data()[at] = odd.byte;
                // The line without the odd byte, which is what remains wherever that byte is just
                // left out.
                const QByteArray kept = line.left(at) + line.mid(at + 1);
                // The second record is unaltered and shows that the odd byte has no effect beyond
                // its own line.
                const RowsRead f = text(">r\n" + withOdd + "\n>s\n" + line + "\n");
                EXPECT_EQ(rowsOf(f), (std::vector<Row>{{"r", kept, 0}, {"s", line, 0}}));
                EXPECT_EQ(f.alerts.size(), odd.said ? 1u : 0u);

                // Both names are padded to 6 columns. The second line ends in a count, which must
                // not be read as residues whichever odd byte comes before it.
                const RowsRead a = aln("CLUSTAL\n\n\nr     " + withOdd + "\nsss   " + withOdd + " 12\n");
                // With a blank at place 5 the ClustalW row ends as ACGTN, and what follows is
                // dropped without an alert.
                const QByteArray alnRow = odd.endsAlnResidues ? line.left(at) : kept;
                EXPECT_EQ(rowsOf(a), (std::vector<Row>{{"r", alnRow, 0}, {"sss", alnRow, 0}}));
                // Both rows contain the odd byte, yet the file gives a single alert.
                EXPECT_EQ(a.alerts.size(), odd.said ? 1u : 0u);
            }
        }
    }
}
