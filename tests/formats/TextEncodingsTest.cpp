// Text in UTF-16 and UTF-32, and files that are no text, through both text readers.
#include "formats/AlnReader.h"
#include "formats/TextReader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// The rows as name/front space/residues, in file order.
QStringList rowsOf(const RowsRead& r) {
    // Each row becomes one string, such as f/0/AC, so that lists compare and print easily.
    QStringList out;
    for (const auto& s : r.rows)
        out << s->gSequenceName() + QLatin1Char('/') + QString::number(s->gFrontSpace()) + QLatin1Char('/') +
                   QString::fromLatin1(s->gSequence());
    return out;
}

// Whole, and a byte at a time: both must read the same.
template <typename Make> RowsRead readBoth(const QByteArray& bytes, Make make) {
    auto whole = make();
    whole.feed(bytes.constData(), bytes.size());
    RowsRead a = whole.finish();
    // A fresh reader, so no state carries over from the first pass. Single bytes split marks,
    // signatures, code units and surrogate pairs.
    auto single = make();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        single.feed(bytes.constData() + i, 1);
    RowsRead b = single.finish();
    EXPECT_EQ(rowsOf(a), rowsOf(b)) << "chunking changes the rows";
    EXPECT_EQ(a.failed, b.failed);
    return a;
}

// unit is the number of bytes in a code unit, 2 or 4; mark puts a byte-order mark in front.
QByteArray encoded(const QString& text, int unit, bool little, bool mark) {
    QByteArray out;
    auto put = [&](char32_t c) {
        for (int i = 0; i < unit; ++i) {
            // Little-endian takes the lowest byte first. For A (0x41) and unit 2 the shifts 0 and
            // 8 give 41 00; big-endian takes 8, then 0, and gives 00 41.
            const int shift = 8 * (little ? i : unit - 1 - i);
            out.append(char((c >> shift) & 0xFF));
        }
    };
    // The mark goes through put and so follows the byte order. In UTF-32 LE it is FF FE 00 00,
    // which starts with the UTF-16 LE mark, so a reader cannot decide on two bytes alone.
    if (mark) put(0xFEFF);
    // Four-byte units hold whole code points. Two-byte units go out one QChar at a time, which
    // leaves a character beyond the basic plane as its surrogate pair.
    if (unit == 4) {
        for (char32_t c : text.toUcs4())
            put(c);
    } else {
        for (QChar c : text)
            put(c.unicode());
    }
    return out;
}

QByteArray randomBytes(qsizetype n) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(28);
    QByteArray out(n, 0);
    for (qsizetype i = 0; i < n; ++i)
        out.data()[i] = char(random() & 0xFF);
    return out;
}

// The text behind a file signature.
QByteArray behind(const char* signature, qsizetype n, const QString& text) {
    // The length is passed because some signatures contain NUL bytes, where a plain C string would
    // end.
    QByteArray out(signature, n);
    out.append(text.toLatin1());
    return out;
}

struct Encoding {
    const char* name;
    std::function<QByteArray(const QString&)> bytes;
    // Otherwise the word that the alert's detail must contain.
    const char* seemsToBe; // null: read as the text
};

// UTF-16 and UTF-32 are read when a mark announces them. Without one they are recognised but
// refused, and the alert names the encoding.
const Encoding kEncodings[] = {
    {"UTF-16 LE with mark", [](const QString& t) { return encoded(t, 2, true, true); }, nullptr},
    {"UTF-16 BE with mark", [](const QString& t) { return encoded(t, 2, false, true); }, nullptr},
    {"UTF-32 LE with mark", [](const QString& t) { return encoded(t, 4, true, true); }, nullptr},
    {"UTF-32 BE with mark", [](const QString& t) { return encoded(t, 4, false, true); }, nullptr},
    {"UTF-16 LE without mark", [](const QString& t) { return encoded(t, 2, true, false); }, "UTF-16"},
    {"UTF-16 BE without mark", [](const QString& t) { return encoded(t, 2, false, false); }, "UTF-16"},
    {"UTF-32 LE without mark", [](const QString& t) { return encoded(t, 4, true, false); }, "UTF-32"},
    {"gzip", [](const QString& t) { return behind("\x1F\x8B\x08\x00\x00\x00", 6, t); }, "gzip"},
    {"bzip2", [](const QString& t) { return behind("BZh91AY&SY", 10, t); }, "bzip2"},
    {"xz",
     [](const QString& t) {
         // The literal is split because 7 is a hex digit and would otherwise be taken into the
         // \xFD escape.
         return behind("\xFD"
                       "7zXZ\0\0\x04",
                       8, t);
     },
     "xz"},
    {"zip", [](const QString& t) { return behind("PK\x03\x04\x14\0\0\0", 8, t); }, "zip"},
    {"random bytes", [](const QString&) { return randomBytes(4096); }, "binary"},
    {"text with a NUL late in it", [](const QString& t) { return behind("", 0, t).append('\0').append("ACGT\n"); },
     "binary"},
};

template <typename Make> void checkEncodings(const QString& text, Make make) {
    // The UTF-8 reading is the reference for the encodings that must be read.
    const QStringList plain = rowsOf(readBoth(text.toUtf8(), make));
    // With no reference rows, a reader that returned nothing would pass the comparisons.
    ASSERT_FALSE(plain.isEmpty());
    for (const Encoding& e : kEncodings) {
        const RowsRead r = readBoth(e.bytes(text), make);
        if (!e.seemsToBe) {
            EXPECT_FALSE(r.failed) << e.name;
            EXPECT_EQ(rowsOf(r), plain) << e.name;
            continue;
        }
        EXPECT_TRUE(r.failed) << e.name;
        // Rows met before the trouble are dropped too: the text with a late NUL starts with
        // perfectly readable rows.
        EXPECT_TRUE(r.rows.empty()) << e.name;
        // One alert for the whole file, however many bytes are wrong.
        ASSERT_EQ(r.alerts.size(), 1u) << e.name;
        EXPECT_EQ(r.alerts[0].key, QStringLiteral("notText")) << e.name;
        EXPECT_TRUE(r.alerts[0].detail.contains(QLatin1String(e.seemsToBe)))
            << e.name << ": " << r.alerts[0].detail.toStdString();
    }
}

} // namespace

TEST(TextEncodings, FastaInEveryEncoding) {
    // A name beyond the basic plane checks the surrogate pairs.
    checkEncodings(QString::fromUtf8(">caf\xC3\xA9 \xF0\x9F\xA7\xAC\r\n--ACGT\nAC\n>two\nTTGA--\n"),
                   [] { return TextReader(QStringLiteral("file")); });
}

TEST(TextEncodings, ClustalInEveryEncoding) {
    // The second block names both rows again, so names as well as residues must come out of each
    // encoding unchanged for the rows to be joined.
    checkEncodings(QStringLiteral("CLUSTAL W (1.83) multiple sequence alignment\n\n\n"
                                  "one      --ACGTACGT 8\ntwo      TTACG-ACGA 9\n           **** ***\n\n"
                                  "one      AC\ntwo      A-\n"),
                   [] { return AlnReader(); });
}

TEST(TextEncodings, ShortFilesAndCutCharacters) {
    // The file name f becomes the row's name, hence f/0/AC below.
    auto read = [](const QByteArray& bytes) { return readBoth(bytes, [] { return TextReader(QStringLiteral("f")); }); };
    EXPECT_EQ(rowsOf(read("AC")), QStringList{QStringLiteral("f/0/AC")}) << "shorter than any signature";
    EXPECT_TRUE(read(QByteArray("\x1F\x8B", 2)).failed) << "a gzip signature alone";
    // Seven bytes: the mark, two for A, two for C, and a single byte of G whose other half is
    // missing. The literal is split so that A is not read as part of the hex escape.
    EXPECT_EQ(rowsOf(read(QByteArray("\xFF\xFE"
                                     "A\0C\0G",
                                     7))),
              QStringList{QStringLiteral("f/0/AC")})
        << "a last code unit cut short is no residue";
}
