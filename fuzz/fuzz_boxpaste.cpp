// Feeds any bytes to the reader of the clipboard's box data (other programs may put anything there).
#include "formats/DocumentArchive.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text;
    BoxDicArray boxes;
    if (unarchiveBoxPaste(bytes, &text, &boxes)) {
        // What was read writes and reads back the same.
        QString text2;
        BoxDicArray boxes2;
        if (!unarchiveBoxPaste(archiveBoxPaste(text, boxes), &text2, &boxes2) || text2 != text ||
            boxes2.size() != boxes.size())
            __builtin_trap();
        for (const BoxDicPtr& b : boxes)
            if (b->Sequence) __builtin_trap();
    }
    return 0;
}
