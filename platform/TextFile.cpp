/*
 * Encodes text as UTF-8 or Shift JIS and writes it to a file that takes its final place only on
 * commit. Text and ready-made bytes both pass through put, which counts the bytes and refuses more
 * once m_failed is set. The order is open, then writes, then commit; a writer destroyed before
 * commit discards what it wrote.
 */
#include "platform/TextFile.h"

#include <QCoreApplication>

#include <iconv.h>

// One character without a code fails the whole text, giving nullopt; an empty text is a success
// with no bytes.
std::optional<QByteArray> toShiftJIS(const QString& text) {
    if (text.isEmpty()) return QByteArray();
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return text.toLatin1();

    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return std::nullopt;
    // Closes the converter on each of the returns below.
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};
    QByteArray in = text.toUtf8();
    // A character takes at least one byte in UTF-8 and at most two in CP932, so doubling the size
    // leaves enough room.
    QByteArray out(in.size() * 2 + 8, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return std::nullopt;
    out.truncate(qsizetype(dst - out.data()));
    return out;
}

TextFileWriter::TextFileWriter(const QString& path, TextEncoding encoding) : m_file(path), m_encoding(encoding) {}

TextFileWriter::~TextFileWriter() {
    if (m_file.isOpen()) m_file.cancelWriting();
}

bool TextFileWriter::open() {
    if (m_file.open(QIODevice::WriteOnly)) return true;
    m_error = m_file.errorString();
    m_failed = true;
    return false;
}

bool TextFileWriter::put(const char* bytes, qint64 length) {
    if (m_failed) return false;
    // A zero length skips the write and still succeeds.
    if (length > 0 && m_file.write(bytes, length) != length) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    m_written += length;
    return true;
}

bool TextFileWriter::text(const QString& s) {
    if (m_encoding == TextEncoding::UTF8) {
        const QByteArray b = s.toUtf8();
        return put(b.constData(), b.size());
    }
    const std::optional<QByteArray> b = toShiftJIS(s);
    if (!b) {
        m_error = QCoreApplication::translate("TextFileWriter", "\"%1\" cannot be written in Shift JIS.").arg(s);
        m_failed = true;
        return false;
    }
    return put(b->constData(), b->size());
}

bool TextFileWriter::ascii(const char* bytes, qint64 length) {
    return put(bytes, length);
}

bool TextFileWriter::commit() {
    // An earlier failure discards the file here, so callers may ignore single write results and
    // check only commit.
    if (m_failed || !m_file.isOpen()) {
        cancel();
        return false;
    }
    // commit() flushes; a failed flush (a full disk) leaves the old file as it was.
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    return true;
}

void TextFileWriter::cancel() {
    if (!m_file.isOpen()) return;
    m_file.cancelWriting();
    m_file.commit(); // with writing cancelled this only closes
}
