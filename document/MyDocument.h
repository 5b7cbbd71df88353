#pragma once

#include "document/FactorDic.h"

#include <QVariantMap>

#include <optional>

class UserDefaults;

// The work of the alignment document that needs no window.
class MyDocument {
public:
    // Class initialisation: registers the fallback defaults and stores the built-in codon
    // tables when the defaults hold none.
    static void initialize(UserDefaults& defaults);
    static QVariantMap fallbackDefaults();

    // Merges codon tables by name: the defaults' tables replace the document's tables of the
    // same name, and are appended when the document has none of that name.
    static CodonTableArray _mixArrays(const CodonTableArray& defaultsTables,
                                      const std::optional<CodonTableArray>& documentTables);

    // Appends to gSuperSeqArray the shown rows it does not hold, from the last shown row to the first.
    static void _addSeqTogSuperSeqArray(FactorDic& dic);
};
