/*
 * Builds reverse complements by reading the input from its end and writing forward, so "AACG-"
 * becomes "-CGTT".
 */
#include "analysis/NucleotideCode.h"

namespace NucleotideCode {

namespace {
// Bytes from 128 up have no code and map to '?'.
constexpr std::array<char, 256> makeComplements() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = complementChar(char16_t(c));
    return t;
}
constexpr std::array<char, 256> kComplements = makeComplements();
} // namespace

QByteArray setComplement(const QByteArray& residues) {
    if (residues.isEmpty()) return {};
    const qsizetype n = residues.size();
    QByteArray out(n, Qt::Uninitialized);
    // Unsigned, so that bytes above 127 index the table from 128 on and not below zero.
    const uchar* in = reinterpret_cast<const uchar*>(residues.constData());
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i)
        o[i] = kComplements[in[n - 1 - i]];
    return out;
}

QString setComplement(const QString& residues) {
    if (residues.isEmpty()) return {};
    const qsizetype n = residues.size();
    QString out(n, Qt::Uninitialized);
    QChar* o = out.data();
    const QChar* in = residues.constData();
    // UTF-16 units can exceed the 256 entries, so each is computed directly.
    for (qsizetype i = 0; i < n; ++i)
        o[i] = QLatin1Char(complementChar(char16_t(in[n - 1 - i].unicode())));
    return out;
}

} // namespace NucleotideCode
