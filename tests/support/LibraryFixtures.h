#pragma once

#include "library/Sortbox.h"

#include <QStringList>

namespace alxtest {

// The names of records, joined by commas.
inline QString names(const LibraryDicArray& items) {
    QStringList s;
    for (const auto& r : items)
        s << r->Name;
    return s.join(QLatin1Char(','));
}

// All gets one item per letter (contents "c").
inline void fill(Sortbox& box, const char* letters = "abcdef") {
    for (const char* c = letters; *c; ++c)
        box._addDic(LibraryDic::makeItem(QString(QLatin1Char(*c)), QStringLiteral("c"), QString()), box.gAllDic());
}

} // namespace alxtest
