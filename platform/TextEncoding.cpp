#include "platform/TextEncoding.h"

#include <iconv.h>

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

namespace {
// Converts all of in; false when some input had no code in the target (it is skipped).
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray* out, int unitSize) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    bool clean = true;
    out->clear();
    out->reserve(in.size() * 2 + 16);
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outp = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out->append(buffer, qsizetype(sizeof buffer - outLeft));
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // An unconvertible or broken unit: skip it.
        clean = false;
        const size_t skip = std::min(inLeft, size_t(unitSize));
        inp += skip;
        inLeft -= skip;
    }
    char* outp = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out->append(buffer, qsizetype(sizeof buffer - outLeft));
    iconv_close(cd);
    return clean;
}
} // namespace

QByteArray toCP932(const QString& text, bool* encodable) {
    // UTF-32 in: every character is one unit, so a skipped one is skipped whole.
    const auto ucs4 = text.toUcs4();
    const QByteArray in(reinterpret_cast<const char*>(ucs4.constData()), qsizetype(ucs4.size() * 4));
    QByteArray out;
    const bool clean = convert("CP932", Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-32LE" : "UTF-32BE", in, &out, 4);
    if (encodable) *encodable = clean;
    return out;
}

QString fromCP932(const QByteArray& bytes, bool* ok) {
    QByteArray out;
    const bool clean = convert("UTF-8", "CP932", bytes, &out, 1);
    if (ok) *ok = clean;
    return QString::fromUtf8(out);
}
