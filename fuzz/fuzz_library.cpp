// Feeds any bytes to the item-library file reader.
#include "formats/LibraryArchive.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const LibraryReadResult r = unarchiveLibrary(bytes);
    if (r.ok()) {
        // What was read writes and reads back.
        if (!unarchiveLibrary(archiveLibrary(r.root)).ok()) __builtin_trap();
    }
    return 0;
}
