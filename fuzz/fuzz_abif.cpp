// Feeds any bytes to the ABIF reader.
#include "formats/TraceReaders.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const RowsRead r = readABIFData(bytes, QStringLiteral("fuzz"));
    // A read row keeps the record's invariants.
    for (const auto& row : r.rows) {
        if (!row->hasTrace()) continue;
        if (row->Position().size() != size_t(row->gSequence().size()) ||
            row->A().size() != size_t(*row->gSequenceDic().waveSamples))
            __builtin_trap();
    }
    return 0;
}
