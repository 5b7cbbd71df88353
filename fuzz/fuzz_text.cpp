// Feeds any bytes to the FASTA and plain-text reader and to the ClustalW reader, whole and
// in two chunks split at the first byte's value, which must read the same.
#include "formats/AlnReader.h"
#include "formats/TextReader.h"

#include <cstdint>

namespace {
template <typename Reader> void check(const QByteArray& bytes, Reader whole, Reader split) {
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
            if (!isResidueByte(uchar(c))) __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes, TextReader(QStringLiteral("fuzz")), TextReader(QStringLiteral("fuzz")));
    check(bytes, AlnReader(bytes.size()), AlnReader(bytes.size()));
    return 0;
}
