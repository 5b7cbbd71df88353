/*
 * Matches the start of a file against known signatures, trying the binary ones before the text
 * ones.
 */
#include "formats/FileSignature.h"

#include <QFile>

namespace {
// A text signature that starts beyond these bytes, after a long run of blank lines, is not found.
constexpr qint64 kHeadBytes = 512;
} // namespace

FileSignature fileSignature(const QByteArray& head) {
    if (head.startsWith("ABIF")) return {QStringLiteral("ABIF"), true};
    if (head.startsWith(".scf")) return {QStringLiteral("SCF"), true};
    // A non-keyed archive: its version byte, then the length and the name of its byte order.
    if (head.size() >= 13 && uchar(head.at(1)) == 11 &&
        (head.mid(2, 11) == "streamtyped" || head.mid(2, 11) == "typedstream"))
        return {QStringLiteral("ALRX"), true};
    const char* p = head.constData();
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The bound keeps an empty or all-blank head from being read past its end.
    while (i < head.size() && (p[i] == '\n' || p[i] == '\r'))
        ++i;
    if (i < head.size() && p[i] == '>') return {QStringLiteral("TEXT"), false};
    if (head.mid(i, 7) == "CLUSTAL") return {QStringLiteral("clustalW"), false};
    return {};
}

QByteArray fileHead(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kHeadBytes);
}
