// Feeds any bytes to the older-format reader: a refused file leaves the dictionary as it was.
#include "formats/ReadOldFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    FactorDic dic;
    std::vector<Diagnostic> alerts;
    if (!ReadOldFile().readOldData(bytes, dic, &alerts) && (!dic.gSequenceArray.empty() || !dic.gBoxArray.empty()))
        __builtin_trap();
    return 0;
}
