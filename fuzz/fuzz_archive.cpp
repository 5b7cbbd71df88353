// Feeds any bytes to the archive reader and the document mapping.
#include "formats/DocumentArchive.h"

#include <cstdint>

namespace {

bool sameNotes(const std::vector<Diagnostic>& a, const std::vector<Diagnostic>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].detail != b[i].detail || a[i].technical != b[i].technical) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    FactorDicReadResult r = unarchiveFactorDic(bytes);
    // Values read in place read as the same values made objects first, or fail alike.
    const FactorDicReadResult objects = unarchiveFactorDic(bytes, {}, false);
    if (r.error != objects.error || r.errorKey != objects.errorKey || !sameNotes(r.notes, objects.notes) ||
        r.missingKeys != objects.missingKeys || !sameFactorDic(r.dic, objects.dic))
        __builtin_trap();
    if (r.ok()) {
        // What was read writes and reads back.
        const QByteArray again = archiveFactorDic(r.dic);
        if (!unarchiveFactorDic(again).ok()) __builtin_trap();
    }
    return 0;
}
