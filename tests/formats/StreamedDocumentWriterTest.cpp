// The native document written while a text's rows are read, against reading them whole and writing them.
#include "formats/StreamedDocumentWriter.h"
#include "formats/DocumentArchive.h"
#include "formats/TextReader.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Stamped on the rows of both sides, because the archives are compared byte for byte and two reads
// could fall in different seconds.
const QString kDate = QStringLiteral("2024-05-06 07:08:09 +0000");

void fixDate(const SequencePtr& row) {
    row->gSequenceDic().date = kDate; // a read dates its rows by the clock
}

// The reference side: all rows are read before anything is written.
RowsRead readWhole(const QByteArray& text) {
    TextReader reader(QStringLiteral("file"));
    reader.feed(text.constData(), text.size());
    RowsRead r = reader.finish();
    for (const SequencePtr& row : r.rows)
        fixDate(row);
    return r;
}

// The rows of text, chunk bytes at a time, each handed on as it ends.
RowStream streamOf(const QByteArray& text, qsizetype chunk, std::vector<SequencePtr>* handed = nullptr) {
    // Captures by value, so the stream owns its text and can run after streamOf has returned. Only
    // the handed pointer still refers to the caller's vector, which must outlive the run.
    return [=](const std::function<void(const SequencePtr&)>& put) {
        TextReader reader(QStringLiteral("file"));
        reader.sendRowsTo([&](const SequencePtr& row) {
            // The date has to be set before put, which writes the row; a later change would not
            // reach the output.
            fixDate(row);
            if (handed) handed->push_back(row);
            put(row);
        });
        for (qsizetype i = 0; i < text.size(); i += chunk)
            reader.feed(text.constData() + i, std::min(chunk, text.size() - i));
        // A text the reader refuses turns into false, which the writer must report as a failure.
        return !reader.finish().failed;
    };
}

// A pass that only counts: writeFactorDicStreamed takes the number of rows before it is given the
// rows.
qint64 countRows(const QByteArray& text) {
    qint64 n = 0;
    TextReader counter(QStringLiteral("file"));
    counter.sendRowsTo([&n](const SequencePtr&) { ++n; }, false);
    counter.feed(text.constData(), text.size());
    EXPECT_FALSE(counter.finish().failed);
    return n;
}

QByteArray written(const RowStream& rows, qint64 count, bool* ok, const FactorDic& dic = {}) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    *ok = writeFactorDicStreamed(dic, count, rows, &out, &error);
    // Success and an error text exclude each other, whichever way the write went.
    EXPECT_EQ(*ok, error.isEmpty());
    return out.data();
}

QByteArray longRow(qsizetype n, int seed) {
    QByteArray r(n, 'A');
    // Since 7 leaves 1 when divided by 6, this steps through ACGT-N one letter at a time, and seed
    // shifts the start: seed 3 with n = 5 gives T-NAC. Seeds such as 4 begin with a gap, so front
    // space is covered too.
    for (qsizetype i = 0; i < n; ++i)
        r.data()[i] = "ACGT-N"[(i * 7 + seed) % 6];
    return r;
}

} // namespace

TEST(StreamedDocumentWriter, SameBytesAsTheRowsReadWholeAndWritten) {
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"records", ">one read\nAC-GT\nTT--\n>two\n--ACG\n\n>gaps\n----\n"},
        {"CRLF, a lone > at the end", ">a>b c \r\nAC>G T\t1\r\n>\r\n>>x\r\nGG\r\n>"},
        {"no residues said", ">caf\xC3\xA9\nAC\xC3\xA9GT\x01\n"},
        {"plain text", "ACGT\nTT GG\n--\n"},
        {"nothing", ""},
        {"long rows", ">r0\n" + longRow(70000, 1) + "\n>r1\n" + longRow(65536, 2) + "\n>r2\n\n>r3\n" + longRow(5, 3)},
        {"many rows",
         [] {
             // Lengths run from 0 to 36 and start over, so rows without residues occur among the
             // others.
             QByteArray t;
             for (int i = 0; i < 300; ++i)
                 t += ">row" + QByteArray::number(i) + "\n" + longRow(i % 37, i) + "\n";
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FactorDic whole;
        whole.gSequenceArray = readWhole(c.text).rows;
        // Both arrays hold the same rows in the reference, whereas the dic given to written has
        // neither. The streamed writer therefore has to produce both lists from one pass over the
        // rows.
        whole.gSuperSeqArray = whole.gSequenceArray;
        const QByteArray expected = archiveFactorDic(whole);
        const qint64 count = countRows(c.text);
        EXPECT_EQ(count, qint64(whole.gSequenceArray.size()));
        // One byte at a time splits each CRLF and each multi-byte character, 7 cuts at shifting
        // places, and 1 << 20 exceeds these texts, so they arrive in one piece.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(1) << 20}) {
            SCOPED_TRACE(chunk);
            // Holding the pointers keeps the rows alive, so an empty gSequence below shows that
            // the writer emptied it.
            std::vector<SequencePtr> handed;
            bool ok = false;
            EXPECT_EQ(written(streamOf(c.text, chunk, &handed), count, &ok), expected);
            EXPECT_TRUE(ok);
            for (const SequencePtr& row : handed)
                EXPECT_TRUE(row->gSequence().isEmpty()) << "written residues are let go";
        }
    }
    // The document's other keys are written as they are.
    FactorDic dic;
    dic.gCharPerLine = 77;
    dic.gBioProperty = 1;
    // Copied before the rows are added, so dic goes to the streamed writer with its settings
    // alone.
    FactorDic whole = dic;
    whole.gSequenceArray = readWhole(">p\nMKV\n").rows;
    whole.gSuperSeqArray = whole.gSequenceArray;
    bool ok = false;
    EXPECT_EQ(written(streamOf(">p\nMKV\n", 3), 1, &ok, dic), archiveFactorDic(whole));
}

TEST(StreamedDocumentWriter, RowsThatFailOrMissTheirCountFail) {
    const QByteArray text = ">a\nAC\n>b\nGT\n";
    bool ok = true;
    // The text has two rows; the counts 3 and 1 miss it by one on either side.
    written(streamOf(text, 4), 3, &ok);
    EXPECT_FALSE(ok) << "fewer rows than counted";
    written(streamOf(text, 4), 1, &ok);
    EXPECT_FALSE(ok) << "more rows than counted";
    // No rows and a count of 0 agree, which leaves the returned false as the one reason to fail.
    written([](const auto&) { return false; }, 0, &ok);
    EXPECT_FALSE(ok) << "the rows could not be made";
    written(streamOf("\x1F\x8B\x08 gzip", 4), 0, &ok);
    EXPECT_FALSE(ok) << "no text";
}
