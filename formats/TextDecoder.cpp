/*
 * Recognises a text's encoding from its first bytes and hands the text on, either unchanged or
 * converted from UTF-16 or UTF-32 to UTF-8. feed gathers six bytes, decide picks a state from
 * them, and from then on chunks go straight to plain or wide. Units and surrogate pairs cut by a
 * chunk's end are kept between calls, so finish is needed to settle a very short file or a cut
 * character. Once refused, the decoder ignores further input.
 */
#include "formats/TextDecoder.h"

#include <cstring>

namespace {
constexpr qsizetype kSniffBytes = 6; // the longest signature: xz

bool startsWith(const QByteArray& head, const char* signature, qsizetype n) {
    return head.size() >= n && std::memcmp(head.constData(), signature, size_t(n)) == 0;
}

// What a file with NUL bytes and no mark seems to be, by where its first NULs stand.
QString withoutMark(const QByteArray& head) {
    // False for an index past the head too, so the patterns check the size before they rely on
    // !zero.
    auto zero = [&](qsizetype i) { return i < head.size() && head.constData()[i] == 0; };
    // The four-byte patterns go first, as 41 00 00 00 would also pass for UTF-16.
    if (head.size() >= 4 && !zero(0) && zero(1) && zero(2) && zero(3))
        return QStringLiteral("UTF-32 text without a byte-order mark");
    if (head.size() >= 4 && zero(0) && zero(1) && zero(2) && !zero(3))
        return QStringLiteral("UTF-32 text without a byte-order mark");
    if (head.size() >= 2 && !zero(0) && zero(1)) return QStringLiteral("UTF-16 text without a byte-order mark");
    if (head.size() >= 2 && zero(0) && !zero(1)) return QStringLiteral("UTF-16 text without a byte-order mark");
    return QStringLiteral("a binary file, not text");
}
} // namespace

void TextDecoder::feed(const char* p, qsizetype n, const Body& body) {
    if (m_state == State::Sniffing) {
        // With 4 bytes held, 2 more are taken; the rest of the chunk follows below, after decide
        // has handed on the head.
        const qsizetype take = std::min(n, kSniffBytes - m_head.size());
        m_head.append(p, take);
        p += take;
        n -= take;
        if (m_head.size() < kSniffBytes) return;
        decide(body);
    }
    if (n <= 0) return;
    if (m_state == State::Plain)
        plain(p, n, body);
    else if (m_state != State::Refused)
        wide(p, n, body);
}

void TextDecoder::finish(const Body& body) {
    if (m_state == State::Sniffing) decide(body);
    // A cut unit and a waiting high surrogate together give a single U+FFFD.
    if (m_state != State::Plain && m_state != State::Refused && (!m_partial.isEmpty() || m_high)) {
        // The text ends inside a character.
        m_out.clear();
        put(0xFFFD);
        m_partial.clear();
        m_high = 0;
        body(m_out.constData(), m_out.size());
    }
}

// From finish it may get fewer than 6 bytes, or none; startsWith then passes over the longer
// signatures, and an empty file ends as Plain.
void TextDecoder::decide(const Body& body) {
    struct Signature {
        const char* bytes;
        qsizetype size;
        const char* seemsToBe;
    };
    // Sizes are given because some signatures hold NULs. The xz literal is split, as the 7 after
    // \xFD would otherwise be read as part of the hex escape.
    static const Signature compressed[] = {{"\x1F\x8B", 2, "a gzip-compressed file"},
                                           {"BZh", 3, "a bzip2-compressed file"},
                                           {"\xFD"
                                            "7zXZ\0",
                                            6, "an xz-compressed file"},
                                           {"PK\x03\x04", 4, "a zip archive"},
                                           {"PK\x05\x06", 4, "a zip archive"},
                                           {"PK\x07\x08", 4, "a zip archive"}};
    struct Mark {
        const char* bytes;
        qsizetype size;
        State state;
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the other's.
    static const Mark marks[] = {{"\xEF\xBB\xBF", 3, State::Plain},
                                 {"\xFF\xFE\0\0", 4, State::Utf32LE},
                                 {"\0\0\xFE\xFF", 4, State::Utf32BE},
                                 {"\xFF\xFE", 2, State::Utf16LE},
                                 {"\xFE\xFF", 2, State::Utf16BE}};
    const QByteArray head = m_head;
    for (const Signature& c : compressed)
        if (startsWith(head, c.bytes, c.size)) return refuse(QString::fromLatin1(c.seemsToBe));
    qsizetype mark = 0;
    m_state = State::Plain;
    for (const Mark& m : marks)
        if (startsWith(head, m.bytes, m.size)) {
            m_state = m.state;
            mark = m.size;
            break;
        }
    // Only what follows the mark is text: of EF BB BF 41 42 43, plain gets the last three bytes.
    if (head.size() > mark) {
        if (m_state == State::Plain)
            plain(head.constData() + mark, head.size() - mark, body);
        else
            wide(head.constData() + mark, head.size() - mark, body);
    }
}

// The whole chunk is searched before it is handed on, so a chunk with a NUL gives nothing, though
// earlier ones may have gone out. m_head must outlast the sniffing, as the guess is made from it.
void TextDecoder::plain(const char* p, qsizetype n, const Body& body) {
    if (std::memchr(p, 0, size_t(n))) return refuse(withoutMark(m_head));
    body(p, n);
}

void TextDecoder::wide(const char* p, qsizetype n, const Body& body) {
    const bool utf32 = m_state == State::Utf32LE || m_state == State::Utf32BE;
    const bool little = m_state == State::Utf16LE || m_state == State::Utf32LE;
    const qsizetype unit = utf32 ? 4 : 2;
    m_out.clear();
    m_out.reserve(n);
    auto take = [&](const uchar* u) {
        // Big-endian units are read from their far end: the bytes 20 AC give 0x20AC.
        char32_t v = 0;
        for (qsizetype i = 0; i < unit; ++i)
            v |= char32_t(u[little ? i : unit - 1 - i]) << (8 * i);
        // A NUL character refuses the file even when it has a mark.
        if (v == 0) return false;
        if (utf32) {
            // Surrogates and values above 0x10FFFF are no characters; put would make malformed
            // UTF-8 of them.
            put(v > 0x10FFFF || (v >= 0xD800 && v < 0xE000) ? char32_t(0xFFFD) : v);
            return true;
        }
        if (m_high) {
            const char16_t high = m_high;
            m_high = 0;
            if (v >= 0xDC00 && v < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (v - 0xDC00));
                return true;
            }
            // The high surrogate found no partner, but v itself is still to be handled below.
            put(0xFFFD);
        }
        if (v >= 0xD800 && v < 0xDC00)
            m_high = char16_t(v);
        else
            put(v >= 0xDC00 && v < 0xE000 ? char32_t(0xFFFD) : v);
        return true;
    };
    const uchar* u = reinterpret_cast<const uchar*>(p);
    const uchar* end = u + n;
    // Completes the unit cut by the last chunk. Afterwards either m_partial is empty or the chunk
    // is used up, so what is appended at the end never makes a whole unit.
    while (!m_partial.isEmpty() && u < end) {
        m_partial.append(char(*u++));
        if (m_partial.size() == unit) {
            if (!take(reinterpret_cast<const uchar*>(m_partial.constData())))
                return refuse(QStringLiteral("a binary file, not text"));
            m_partial.clear();
        }
    }
    for (; end - u >= unit; u += unit)
        if (!take(u)) return refuse(QStringLiteral("a binary file, not text"));
    m_partial.append(reinterpret_cast<const char*>(u), qsizetype(end - u));
    if (!m_out.isEmpty()) body(m_out.constData(), m_out.size());
}

// U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. It checks nothing, so callers replace invalid
// values first.
void TextDecoder::put(char32_t c) {
    if (c < 0x80) {
        m_out.append(char(c));
    } else if (c < 0x800) {
        m_out.append(char(0xC0 | (c >> 6)));
        m_out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        m_out.append(char(0xE0 | (c >> 12)));
        m_out.append(char(0x80 | ((c >> 6) & 0x3F)));
        m_out.append(char(0x80 | (c & 0x3F)));
    } else {
        m_out.append(char(0xF0 | (c >> 18)));
        m_out.append(char(0x80 | ((c >> 12) & 0x3F)));
        m_out.append(char(0x80 | ((c >> 6) & 0x3F)));
        m_out.append(char(0x80 | (c & 0x3F)));
    }
}

// Clearing m_out drops what was already converted of the current chunk, so none of it reaches
// body.
void TextDecoder::refuse(const QString& what) {
    m_state = State::Refused;
    m_seemsToBe = what;
    m_partial.clear();
    m_out.clear();
}
