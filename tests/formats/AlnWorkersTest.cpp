// A big ClustalW file read mapped, its lines after the first block on workers: the rows, alerts and refusals
// of reading the same bytes whole, progress to the end and a cancel that gives nothing.
#include "formats/AlnReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Describes the text that clustal() writes. The defaults give a sound file, and each case changes
// a field or two; -1 means that no block has the oddity.
struct Alignment {
    int rows = 120;
    int blocks = 700; // of 60 columns: about 5.5 MB
    bool crlf = false;
    int newNameAt = -1;  // a block with a row of a name not seen before
    int nulAt = -1;      // a block with a NUL byte
    int oddBytesAt = -1; // a block with bytes that are no residues
    bool lastRowShort = false;
    bool cutLastLine = false;
    int chop = 0; // bytes taken off the end
};

QByteArray clustal(const Alignment& a) {
    // A fixed seed makes the same residues on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    const char* end = a.crlf ? "\r\n" : "\n";
    QByteArray t = QByteArray("CLUSTAL W (1.83) multiple sequence alignment") + end + end + end;
    for (int b = 0; b < a.blocks; ++b) {
        for (int r = 0; r < a.rows; ++r) {
            if (a.lastRowShort && b + 1 == a.blocks && r + 1 == a.rows) continue;
            QByteArray residues(60, 'A');
            for (char& c : residues)
                c = "ACGT-"[rng() % 5];
            if (b == a.oddBytesAt) residues.data()[17] = '\x01'; // in every row: the rows stay as long
            if (b == a.nulAt && r == 7) residues.data()[5] = '\0';
            // The new name takes the place of seq9 in that block, so seq9 also lacks 60 columns
            // there.
            const QByteArray name = b == a.newNameAt && r == 9 ? QByteArray("stranger") : "seq" + QByteArray::number(r);
            // Every fourth block ends its rows with a number, which the reader must not take for
            // residues.
            const QByteArray count = b % 4 == 0 ? " " + QByteArray::number(b * 60) : QByteArray();
            t += name.leftJustified(16, ' ') + residues + count + end;
        }
        t += QByteArray(16, ' ') + QByteArray(60, '*') + end + end;
    }
    // With \n line ends this takes both of them and 28 of the last 60 stars. The rows themselves
    // stay whole; the cut is in the line of marks below them.
    if (a.cutLastLine) t.chop(30);
    // A chop of 1 takes the end of the empty last line, so the line of marks keeps its own.
    t.chop(a.chop);
    return t;
}

void expectSameRead(const RowsRead& whole, const RowsRead& mapped) {
    ASSERT_EQ(whole.failed, mapped.failed);
    // The sizes are asserted, not just expected, because the loop indexes both lists by the first
    // one's size.
    ASSERT_EQ(whole.rows.size(), mapped.rows.size());
    for (size_t i = 0; i < whole.rows.size(); ++i) {
        EXPECT_EQ(whole.rows[i]->gSequenceName(), mapped.rows[i]->gSequenceName());
        EXPECT_EQ(whole.rows[i]->gSequence(), mapped.rows[i]->gSequence()) << "row " << i;
        EXPECT_EQ(whole.rows[i]->gFrontSpace(), mapped.rows[i]->gFrontSpace());
    }
    ASSERT_EQ(whole.alerts.size(), mapped.alerts.size());
    for (size_t i = 0; i < whole.alerts.size(); ++i) {
        EXPECT_EQ(whole.alerts[i].key, mapped.alerts[i].key);
        EXPECT_EQ(whole.alerts[i].detail, mapped.alerts[i].detail);
    }
}

} // namespace

TEST(AlnWorkers, SameReadAsTheWholeText) {
    // The last three cases leave little or nothing for workers: 300 blocks are under the size
    // needed, and with 70000 rows in one block the file is big but has nothing after its first
    // block.
    const struct {
        const char* what;
        Alignment a;
        const char* alert; // of the whole text's read, if any
    } cases[] = {
        {"blocks", {}, nullptr},
        {"CRLF", {.crlf = true}, nullptr},
        {"a new name late", {.newNameAt = 500}, "alnCutShort"},
        {"a NUL late", {.nulAt = 600}, "notText"},
        {"bytes that are no residues", {.oddBytesAt = 400}, "nonResidues"},
        {"a row without its last block", {.lastRowShort = true}, "alnCutShort"},
        {"cut inside the last line", {.cutLastLine = true}, "alnCutShort"},
        {"too little after the first block for workers", {.blocks = 300}, nullptr},
        {"one block", {.rows = 70000, .blocks = 1}, nullptr},
        {"one block, no last line end", {.rows = 70000, .blocks = 1, .chop = 1}, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = clustal(c.a);
        // The read of the whole text is the reference. Its first alert is checked by key, so that
        // two reads which both miss a fault don't pass as equal.
        const RowsRead whole = readAlnFile(text);
        if (c.alert) {
            ASSERT_FALSE(whole.alerts.empty());
            EXPECT_EQ(whole.alerts[0].key, QLatin1String(c.alert));
        }
        const QString path = dir.filePath(QStringLiteral("big.aln"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // Closing flushes what is still buffered; mapped earlier, the file could be shorter than
        // the text.
        f.close();
        MappedFile file;
        ASSERT_TRUE(file.openMapped(path));
        AlnReader reader(text.size());
        bool cancelled = false;
        qint64 heard = 0;
        const RowsRead mapped = reader.readMapped(
            file,
            [&](qint64 done, qint64 all) {
                // Progress may stand still but not go back, and the total stays the size of the
                // file. Returning true lets the read go on.
                EXPECT_GE(done, heard);
                EXPECT_EQ(all, text.size());
                heard = done;
                return true;
            },
            &cancelled);
        EXPECT_FALSE(cancelled);
        // The reports reach the end of the file in the faulty cases too.
        EXPECT_EQ(heard, text.size());
        expectSameRead(whole, mapped);
        // Without an alert the count must be the generator's own; this guards against both reads
        // losing the same rows.
        if (!c.alert) {
            EXPECT_EQ(whole.rows.size(), size_t(c.a.rows));
        }
    }
}

TEST(AlnWorkers, CancelledReadGivesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.aln"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray text = clustal({});
    f.write(text);
    f.close();
    // The three stops are 32768 bytes, which is past the first block of roughly 9 KB, the middle,
    // and one byte before the end, where nearly all rows have been read and must still be dropped.
    for (const qint64 stopAt : {qint64(1) << 15, qint64(text.size() / 2), qint64(text.size() - 1)}) {
        SCOPED_TRACE(stopAt);
        MappedFile file;
        ASSERT_TRUE(file.openMapped(path));
        AlnReader reader(text.size());
        bool cancelled = false;
        // Returns false from the first report that reaches stopAt, which asks the reader to stop.
        const RowsRead r = reader.readMapped(
            file, [&](qint64 done, qint64) { return done < stopAt; }, &cancelled);
        EXPECT_TRUE(cancelled);
        // A cancelled read counts as failed as well, so a caller that looks at failed alone does
        // not take it for an empty file.
        EXPECT_TRUE(r.cancelled && r.failed);
        EXPECT_TRUE(r.rows.empty());
    }
}
