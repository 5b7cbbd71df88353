// Files read from their mapped bytes or in chunks: the same rows as a read of the whole bytes, progress up to
// the file's size, and a cancelled read that gives nothing.
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "formats/TextReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows enough for the archive's checkpoints (every few megabytes) to be passed many times.
FactorDic bigDictionary() {
    FactorDic d;
    // 300 rows of 60000 residues come to 18 million bytes of residues.
    for (int r = 0; r < 300; ++r) {
        auto s = std::make_shared<Sequence>();
        s->gSequenceName() = QStringLiteral("row %1").arg(r);
        QByteArray residues(60000, 'A');
        // The pattern starts at another letter in neighbouring rows, so bytes taken from the wrong
        // row or offset would show. Row 0 begins A, G, -, C, T.
        for (int i = 0; i < int(residues.size()); ++i)
            residues[i] = "ACGT-"[(i * 7 + r) % 5];
        s->gSequence() = residues;
        s->setgFrontSpace(r % 7);
        d.gSequenceArray.push_back(s);
    }
    // Copies the pointers, not the rows, so both arrays share the same 300 objects.
    d.gSuperSeqArray = d.gSequenceArray;
    return d;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT is used since ASSERT needs a function that returns nothing. The file is closed when f
    // goes out of scope, so the bytes are written out before the caller opens the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

struct Heard {
    std::vector<qint64> offsets;
    // Stays -1 if progress is never reported, which no real file size equals.
    qint64 total = -1;
    // The returned function keeps a pointer to this object, so the object must outlive the read.
    // It returns false on the call with the given number: stopAfter(2) goes on after the first and
    // stops at the second. SIZE_MAX in effect means never stop.
    ReadProgress stopAfter(size_t calls) {
        return [this, calls](qint64 done, qint64 all) {
            offsets.push_back(done);
            total = all;
            return offsets.size() < calls;
        };
    }
    // Equal neighbours count as rising, and so does an empty list, which is why the tests also
    // check the last offset.
    bool rising() const { return std::is_sorted(offsets.begin(), offsets.end()); }
};

} // namespace

TEST(FileReadProgress, NativeFileReadsAsItsBytesWithProgressToTheEnd) {
    QTemporaryDir dir;
    const QByteArray bytes = archiveFactorDic(bigDictionary());
    const QString path = writeFile(dir, QStringLiteral("big.alrx"), bytes);

    Heard heard;
    FactorDicReadResult mapped;
    ASSERT_TRUE(readFactorDicFile(path, &mapped, heard.stopAfter(SIZE_MAX)));
    ASSERT_TRUE(mapped.ok()) << mapped.error.toStdString();
    // The rows are the file's, to the byte, although its pages were given back while they were read.
    EXPECT_EQ(archiveFactorDic(mapped.dic), bytes);
    EXPECT_GT(heard.offsets.size(), 3u);
    EXPECT_TRUE(heard.rising());
    EXPECT_EQ(heard.offsets.back(), bytes.size());
    EXPECT_EQ(heard.total, bytes.size());

    FactorDicReadResult missing;
    // Only a path that cannot be opened is expected to return false. Cancelled and damaged reads
    // below return true and tell their outcome in the result.
    EXPECT_FALSE(readFactorDicFile(dir.filePath(QStringLiteral("none.alrx")), &missing));
}

TEST(FileReadProgress, CancelledNativeReadGivesNothing) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("big.alrx"), archiveFactorDic(bigDictionary()));
    Heard heard;
    FactorDicReadResult r;
    ASSERT_TRUE(readFactorDicFile(path, &r, heard.stopAfter(2)));
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.dic.gSequenceArray.empty());
    // The second call asked to stop, and there must be no further call after it.
    EXPECT_EQ(heard.offsets.size(), 2u);
}

TEST(FileReadProgress, DamagedNativeFileIsRefusedAsBefore) {
    QTemporaryDir dir;
    const QByteArray bytes = archiveFactorDic(bigDictionary());
    // Half the file ends somewhere among the rows, so the read has work done before it meets the
    // cut.
    const QString path = writeFile(dir, QStringLiteral("cut.alrx"), bytes.left(bytes.size() / 2));
    FactorDicReadResult r;
    ASSERT_TRUE(readFactorDicFile(path, &r, [](qint64, qint64) { return true; }));
    const FactorDicReadResult whole = unarchiveFactorDic(bytes.left(bytes.size() / 2));
    // A progress function was given but never asked to stop, so the failure must not be taken for
    // a cancelled read.
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.errorKey, whole.errorKey);
    EXPECT_EQ(r.error, whole.error);
}

TEST(FileReadProgress, TextReadersReportChunksAndStop) {
    QTemporaryDir dir;
    QByteArray fasta, aln = "CLUSTAL W (1.83) multiple sequence alignment\n\n\n";
    for (int r = 0; r < 40; ++r)
        fasta += ">r" + QByteArray::number(r) + "\n" + QByteArray(100000, "ACGT"[r % 4]) + "\n";
    // Each block gives every row 60 more residues, 24000 in all, so every name recurs 400 times
    // and must still make only 40 rows.
    for (int block = 0; block < 400; ++block) {
        for (int r = 0; r < 40; ++r)
            aln +=
                QByteArray("r" + QByteArray::number(r)).leftJustified(16, ' ') + QByteArray(60, "ACGT"[r % 4]) + "\n";
        aln += "\n";
    }
    const struct {
        QString name;
        QByteArray bytes;
        std::function<RowsRead(const QString&, const ReadProgress&)> read;
    } cases[] = {
        {QStringLiteral("a.fas"), fasta, [](const QString& p, const ReadProgress& g) { return readTextFile(p, 2, g); }},
        {QStringLiteral("a.aln"), aln, [](const QString& p, const ReadProgress& g) { return readAlnPath(p, 2, g); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeFile(dir, c.name, c.bytes);
        Heard all;
        const RowsRead whole = c.read(path, all.stopAfter(SIZE_MAX));
        ASSERT_FALSE(whole.failed);
        EXPECT_EQ(whole.rows.size(), 40u);
        EXPECT_TRUE(all.rising());
        EXPECT_EQ(all.offsets.back(), c.bytes.size());
        EXPECT_EQ(all.total, c.bytes.size());

        Heard some;
        // The very first report asks to stop, so the reader has to give up part of the way
        // through.
        const RowsRead stopped = c.read(path, some.stopAfter(1));
        EXPECT_TRUE(stopped.failed);
        // A cancelled read is marked as failed too, so a caller must look at cancelled to tell the
        // two apart. It brings neither rows nor alerts.
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_TRUE(stopped.rows.empty());
        EXPECT_TRUE(stopped.alerts.empty());
    }
}
