/*
 * Builds the dictionary of a new document from the user's defaults and appends or empties record
 * arrays. newFactorDic starts from the built-in values and overwrites the keys it reads, so a
 * setting it does not read is the same in every new document. The constructor puts the result into
 * one shared object, and deleteFactorDic empties that object in place so that other holders see
 * the change.
 */
#include "model/Factors.h"

#include "platform/UserDefaults.h"

Factors::Factors(const UserDefaults& defaults) : m_factorDic(std::make_shared<FactorDic>(newFactorDic(defaults))) {}

FactorDic Factors::newFactorDic(const UserDefaults& u) {
    FactorDic d; // settings that are fixed in a new document keep their built-in values
    // Stored as read; an index outside the tables shows up later, when activeCodonTable returns
    // null.
    d.gCodonTable = u.integerForKey(QStringLiteral("gCodonTable"));
    d.gIdentityMode = u.integerForKey(QStringLiteral("gIdentityMode"));
    d.gAppointedNumber = u.integerForKey(QStringLiteral("gAppointedNumber"));
    d.gAppointedPercent = double(u.integerForKey(QStringLiteral("gAppointedPercent")));
    d.bAddColor = u.integerForKey(QStringLiteral("bAddColor"));
    d.gHMargin = u.integerForKey(QStringLiteral("gHMargin"));
    d.gVMargin = u.integerForKey(QStringLiteral("gVMargin"));
    d.gCharPerLine = u.integerForKey(QStringLiteral("gCharPerLine"));
    d.gCharSpace = u.integerForKey(QStringLiteral("gCharSpace"));
    d.gLineHeight = u.integerForKey(QStringLiteral("gLineHeight"));
    d.gBoxMargin = u.integerForKey(QStringLiteral("gBoxMargin"));
    d.gNameMargin = u.integerForKey(QStringLiteral("gNameMargin"));
    d.gNameLocate = u.integerForKey(QStringLiteral("gNameLocate"));

#define ALX_FLAG_FROM_DEFAULTS(k) d.k = u.boolForKey(QStringLiteral(#k));
    ALX_FLAG_FROM_DEFAULTS(gb0UnCount)
    ALX_FLAG_FROM_DEFAULTS(bReplaceDot)
    ALX_FLAG_FROM_DEFAULTS(bUpperLower)
    ALX_FLAG_FROM_DEFAULTS(bComplexCode)
    ALX_FLAG_FROM_DEFAULTS(bRightNumber)
    ALX_FLAG_FROM_DEFAULTS(bLeftNumber)
    ALX_FLAG_FROM_DEFAULTS(bIgnoreSpace)
    ALX_FLAG_FROM_DEFAULTS(bIgnoreNumber)
    ALX_FLAG_FROM_DEFAULTS(bIgnoreReturn)
    ALX_FLAG_FROM_DEFAULTS(bIgnoreCReturn)
    ALX_FLAG_FROM_DEFAULTS(bIgnoreTab)
    ALX_FLAG_FROM_DEFAULTS(bBoxUnView)
    ALX_FLAG_FROM_DEFAULTS(bCharColor)
    ALX_FLAG_FROM_DEFAULTS(bUseCapsLock)
    ALX_FLAG_FROM_DEFAULTS(bUseHiFnInConsensus)
#undef ALX_FLAG_FROM_DEFAULTS
    d.bBoxCommentUnView = u.boolForKey(QStringLiteral("bBoxCommentUnView"));
    // Assigning gives the optional a value even when it is false, so a new document holds this
    // key; findWithCodeOnlyTerm stays absent.
    d.bStackArrow = u.boolForKey(QStringLiteral("bStackArrow"));
    // Held as a number in the defaults and truncated to an 8-bit flag.
    d.bHideBoxLock = quint8(u.integerForKey(QStringLiteral("bHideBoxLock"))) != 0;

    // A colour or font that cannot be read keeps the built-in value.
#define ALX_COLOR_FROM_DEFAULTS(k, def)                                                                                \
    if (auto c = u.colorForKey(QStringLiteral(#k))) d.k = *c;
    ALX_COLOR_KEYS(ALX_COLOR_FROM_DEFAULTS)
#undef ALX_COLOR_FROM_DEFAULTS
    if (auto f = u.fontForKey(QStringLiteral("gAttributeDic"))) d.gAttributeDic.NSFont = *f;
    // Parsing goes into a separate array, so text that cannot be read leaves the built-in tables
    // untouched.
    CodonTableArray tables;
    if (codonTablesFromText(u.stringForKey(QStringLiteral("gCodonTableArray")), &tables))
        d.gCodonTableArray = std::move(tables);
    return d;
}

// Copies pointers, not records: afterwards both dictionaries refer to the same rows and boxes. The
// two must be different objects, since a vector cannot insert a range of itself.
void Factors::addFactorDic(const FactorDic& source, FactorDic& target) {
#define ALX_APPEND(k, type) target.k.insert(target.k.end(), source.k.begin(), source.k.end());
    ALX_RECORD_ARRAY_KEYS(ALX_APPEND)
#undef ALX_APPEND
}

// Drops this dictionary's references only; a row that is also held elsewhere, for instance by an
// item under gRootDic, lives on.
void Factors::deleteFactorDic() {
#define ALX_EMPTY(k, type) m_factorDic->k.clear();
    ALX_RECORD_ARRAY_KEYS(ALX_EMPTY)
#undef ALX_EMPTY
}
