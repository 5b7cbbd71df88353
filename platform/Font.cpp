/*
 * Writes a font name as a small binary record and reads it back: a four-byte tag, a little-endian
 * byte count, then UTF-16 text. A stored raw record takes precedence over the name when writing.
 */
#include "platform/Font.h"

QByteArray Font::namePlist() const {
    if (!rawPlist.isEmpty()) return rawPlist;
    QByteArray text;
    text.append(char(0xFF));
    text.append(char(0xFE));
    for (QChar ch : name) {
        const ushort u = ch.unicode();
        text.append(char(u & 0xFF));
        text.append(char(u >> 8));
    }
    QByteArray out;
    out.append("\x06\x00\x00\x00", 4);
    const quint32 n = quint32(text.size());
    // The count covers the byte order mark but not the padding: "Ab" counts 6 bytes, and the 14
    // bytes in all are padded to 16.
    for (int i = 0; i < 4; ++i) out.append(char((n >> (8 * i)) & 0xFF));
    out.append(text);
    while (out.size() % 4) out.append('\0');
    return out;
}

bool Font::nameFromPlist(const QByteArray& plist, QString* name) {
    if (plist.size() < 8) return false;
    const auto* p = reinterpret_cast<const uchar*>(plist.constData());
    if (p[0] != 6 || p[1] || p[2] || p[3]) return false;
    quint32 n = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
    // The size check above keeps this subtraction from going negative; an odd count cannot be
    // UTF-16.
    if (n > quint32(plist.size() - 8) || n % 2) return false;
    const uchar* t = p + 8;
    // Text without a byte order mark is read as little-endian.
    bool little = true;
    if (n >= 2 && t[0] == 0xFF && t[1] == 0xFE) {
        t += 2;
        n -= 2;
    } else if (n >= 2 && t[0] == 0xFE && t[1] == 0xFF) {
        little = false;
        t += 2;
        n -= 2;
    }
    QString s;
    s.reserve(int(n / 2));
    for (quint32 i = 0; i + 1 < n; i += 2) {
        const ushort u = little ? ushort(t[i] | t[i + 1] << 8) : ushort(t[i] << 8 | t[i + 1]);
        s.append(QChar(u));
    }
    *name = s;
    return true;
}
