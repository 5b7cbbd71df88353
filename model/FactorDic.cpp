/*
 * Compares two document dictionaries by value and finds the active codon table. sameSettings walks
 * the key lists and then the attributes, codon tables, library and extras; sameFactorDic runs it
 * first and goes on to the record arrays. Two documents hold different row objects, so each side
 * gets an index from row pointer to place, and rows correspond when their places match. The first
 * difference ends the comparison and its key is handed back if the caller gave a string for it.
 */
#include "model/FactorDic.h"

#include <unordered_map>

const CodonTableDic* FactorDic::activeCodonTable() const {
    if (gCodonTable < 0 || gCodonTable >= qint64(gCodonTableArray.size())) return nullptr;
    return &gCodonTableArray[size_t(gCodonTable)];
}

namespace {

using RowIndex = std::unordered_map<const Sequence*, qint64>;

// Rows are named by their place: in gSuperSeqArray, else after it in gSequenceArray.
RowIndex rowIndex(const FactorDic& d) {
    RowIndex index;
    qint64 n = 0;
    // emplace keeps the place a row got first while n++ still counts the repeat, so a row held in
    // both arrays is named by its place here and the places after it do not shift.
    for (const auto& s : d.gSuperSeqArray)
        index.emplace(s.get(), n++);
    for (const auto& s : d.gSequenceArray)
        index.emplace(s.get(), n++);
    return index;
}

// -1 means no row and -2 a row in neither array. With two super rows, the first row of
// gSequenceArray has place 2.
qint64 placeOf(const RowIndex& index, const SequencePtr& s) {
    if (!s) return -1;
    auto it = index.find(s.get());
    return it == index.end() ? -2 : it->second;
}

struct Comparison {
    const FactorDic& a;
    const FactorDic& b;
    RowIndex ia, ib;
    QString* why;

    bool fail(const QString& what) {
        if (why) *why = what;
        return false;
    }

    bool rows(const SequenceArray& x, const SequenceArray& y, const char* key) {
        if (x.size() != y.size()) return fail(QStringLiteral("%1: count").arg(QLatin1String(key)));
        for (size_t i = 0; i < x.size(); ++i) {
            // Contents alone would let [r, r] match two equal but separate rows; their places are
            // 0, 0 against 0, 1.
            if (placeOf(ia, x[i]) != placeOf(ib, y[i]))
                return fail(QStringLiteral("%1[%2]: row identity").arg(QLatin1String(key)).arg(i));
            if (!x[i]->sameContents(*y[i]))
                return fail(QStringLiteral("%1[%2]: contents").arg(QLatin1String(key)).arg(i));
        }
        return true;
    }

    template <typename R> bool same(const R& x, const R& y) {
        return placeOf(ia, x.Sequence) == placeOf(ib, y.Sequence) && sameFields(x, y);
    }

    // For a SequenceArray this plain overload wins over the template below, so rows are compared
    // by place and contents and all other records through same().
    bool rows(const SequenceArray& x, const SequenceArray& y, const char* key, int) { return rows(x, y, key); }
    template <typename R>
    bool rows(const std::vector<std::shared_ptr<R>>& x, const std::vector<std::shared_ptr<R>>& y, const char* key,
              int) {
        if (x.size() != y.size()) return fail(QStringLiteral("%1: count").arg(QLatin1String(key)));
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(*x[i], *y[i])) return fail(QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i));
        return true;
    }
};

} // namespace

bool sameSettings(const FactorDic& a, const FactorDic& b, QString* difference) {
    auto fail = [difference](const QString& what) {
        if (difference) *difference = what;
        return false;
    };
#define ALX_CMP(k, def)                                                                                                \
    if (!(a.k == b.k)) return fail(QStringLiteral(#k));
    ALX_INT_KEYS(ALX_CMP)
    ALX_REAL_KEYS(ALX_CMP)
    ALX_FLAG_KEYS(ALX_CMP)
    ALX_OPTIONAL_FLAG_KEYS(ALX_CMP)
    ALX_OPTIONAL_REAL_KEYS(ALX_CMP)
    ALX_COLOR_KEYS(ALX_CMP)
    ALX_STRING_KEYS(ALX_CMP)
#undef ALX_CMP
    if (a.gAttributeDic != b.gAttributeDic) return fail(QStringLiteral("gAttributeDic"));
    if (a.gCodonTableArray != b.gCodonTableArray) return fail(QStringLiteral("gCodonTableArray"));
    const auto sameRow = [](const SequencePtr& x, const SequencePtr& y) { return x->sameContents(*y); };
    // Both roots must be present or both absent before either is dereferenced.
    if (bool(a.gRootDic) != bool(b.gRootDic) || (a.gRootDic && !sameLibrary(*a.gRootDic, *b.gRootDic, sameRow)))
        return fail(QStringLiteral("gRootDic"));
    if (!sameExtras(a.extras, b.extras)) return fail(QStringLiteral("extras"));
    return true;
}

bool sameFactorDic(const FactorDic& a, const FactorDic& b, QString* difference) {
    if (!sameSettings(a, b, difference)) return false;
    Comparison c{a, b, rowIndex(a), rowIndex(b), difference};
#define ALX_CMP_ARRAY(k, type)                                                                                         \
    if (!c.rows(a.k, b.k, #k, 0)) return false;
    ALX_RECORD_ARRAY_KEYS(ALX_CMP_ARRAY)
#undef ALX_CMP_ARRAY
    return true;
}
