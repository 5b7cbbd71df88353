// Feeds any bytes to the archive reader and the document mapping.
#include "formats/DocumentArchive.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    FactorDicReadResult r = unarchiveFactorDic(bytes);
    if (r.ok()) {
        // What was read writes and reads back.
        const QByteArray again = archiveFactorDic(r.dic);
        if (!unarchiveFactorDic(again).ok()) __builtin_trap();
    }
    return 0;
}
