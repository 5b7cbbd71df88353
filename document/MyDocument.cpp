#include "document/MyDocument.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

#include <algorithm>

QVariantMap MyDocument::fallbackDefaults() {
    const FactorDic d; // the built-in values of every key
    QVariantMap m;
#define ALX_FALLBACK_INT(k, def) m.insert(QStringLiteral(#k), qint64(def));
    ALX_FALLBACK_INT(gCodonTable, 0)
    ALX_FALLBACK_INT(gIdentityMode, 0)
    ALX_FALLBACK_INT(gAppointedNumber, 2)
    ALX_FALLBACK_INT(gAppointedPercent, 50)
    ALX_FALLBACK_INT(bAddColor, 1)
    ALX_FALLBACK_INT(gHMargin, 10)
    ALX_FALLBACK_INT(gVMargin, 10)
    ALX_FALLBACK_INT(gCharPerLine, 50)
    ALX_FALLBACK_INT(gCharSpace, 10)
    ALX_FALLBACK_INT(gLineHeight, 15)
    ALX_FALLBACK_INT(gBoxMargin, 1)
    ALX_FALLBACK_INT(gNameMargin, 10)
    ALX_FALLBACK_INT(gNameLocate, 0)
#undef ALX_FALLBACK_INT
#define ALX_FALLBACK_FLAG(k) m.insert(QStringLiteral(#k), bool(d.k));
    ALX_FALLBACK_FLAG(gb0UnCount)
    ALX_FALLBACK_FLAG(bReplaceDot)
    ALX_FALLBACK_FLAG(bUpperLower)
    ALX_FALLBACK_FLAG(bComplexCode)
    ALX_FALLBACK_FLAG(bRightNumber)
    ALX_FALLBACK_FLAG(bLeftNumber)
    ALX_FALLBACK_FLAG(bHideBoxLock)
    ALX_FALLBACK_FLAG(bIgnoreSpace)
    ALX_FALLBACK_FLAG(bIgnoreNumber)
    ALX_FALLBACK_FLAG(bIgnoreReturn)
    ALX_FALLBACK_FLAG(bIgnoreCReturn)
    ALX_FALLBACK_FLAG(bIgnoreTab)
    ALX_FALLBACK_FLAG(bBoxUnView)
    ALX_FALLBACK_FLAG(bCharColor)
    ALX_FALLBACK_FLAG(bUseCapsLock)
    ALX_FALLBACK_FLAG(bUseHiFnInConsensus)
#undef ALX_FALLBACK_FLAG
    m.insert(QStringLiteral("bBoxCommentUnView"), false);
    m.insert(QStringLiteral("bStackArrow"), false);
#define ALX_FALLBACK_COLOR(k, def) m.insert(QStringLiteral(#k), Color(def).toText());
    ALX_COLOR_KEYS(ALX_FALLBACK_COLOR)
#undef ALX_FALLBACK_COLOR
    m.insert(QStringLiteral("gAttributeDic"), UserDefaults::fontText(Font{}));
    m.insert(QStringLiteral("gCodonTableArray"), codonTablesToText(builtInCodonTables()));
    return m;
}

void MyDocument::initialize(UserDefaults& defaults) {
    const QVariantMap fallbacks = fallbackDefaults();
    // A stored array, so that later table edits have one to replace.
    if (!defaults.hasStoredValue(QStringLiteral("gCodonTableArray")))
        defaults.setObject(fallbacks.value(QStringLiteral("gCodonTableArray")), QStringLiteral("gCodonTableArray"));
    defaults.registerDefaults(fallbacks);
}

CodonTableArray MyDocument::_mixArrays(const CodonTableArray& defaultsTables,
                                       const std::optional<CodonTableArray>& documentTables) {
    if (!documentTables) return defaultsTables;
    if (defaultsTables.empty()) return *documentTables;
    CodonTableArray result = *documentTables;
    for (const CodonTableDic& def : defaultsTables) {
        bool matched = false;
        for (CodonTableDic& t : result) {
            if (t.Name == def.Name) {
                t = def;
                matched = true;
            }
        }
        if (!matched) result.push_back(def);
    }
    return result;
}

void MyDocument::_addSeqTogSuperSeqArray(FactorDic& dic) {
    for (auto it = dic.gSequenceArray.rbegin(); it != dic.gSequenceArray.rend(); ++it) {
        const bool held = std::any_of(dic.gSuperSeqArray.begin(), dic.gSuperSeqArray.end(),
                                      [&](const SequencePtr& s) { return s == *it; });
        if (!held) dic.gSuperSeqArray.push_back(*it);
    }
}
