// Feeds any bytes to the FASTA and plain-text reader and to the ClustalW reader, whole and
// in two chunks split at the first byte's value, which must read the same, and residues only.
#include "formats/AlnReader.h"
#include "formats/TextReader.h"

#include <cstdint>

namespace {
template <typename Reader> void check(const QByteArray& bytes, qint64 kind, Reader whole, Reader split) {
    whole.feed(bytes.constData(), bytes.size());
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(uchar(bytes[0])) % (bytes.size() + 1);
    split.feed(bytes.constData(), cut);
    split.feed(bytes.constData() + cut, bytes.size() - cut);
    const RowsRead a = whole.finish();
    const RowsRead b = split.finish();
    if (a.rows.size() != b.rows.size()) __builtin_trap();
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const Sequence& x = *a.rows[i];
        const Sequence& y = *b.rows[i];
        if (x.gSequenceName() != y.gSequenceName() || x.gSequence() != y.gSequence() ||
            x.gFrontSpace() != y.gFrontSpace())
            __builtin_trap();
        for (char c : x.gSequence())
            if (!isResidueOf(kind, uchar(c))) __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The sequence type of the document the rows go to, from the last byte.
    const qint64 kind = bytes.isEmpty() ? 0 : uchar(bytes[bytes.size() - 1]) % 4;
    check(bytes, kind, TextReader(QStringLiteral("fuzz"), kind), TextReader(QStringLiteral("fuzz"), kind));
    check(bytes, kind, AlnReader(bytes.size(), kind), AlnReader(bytes.size(), kind));
    return 0;
}
