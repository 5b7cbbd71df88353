// The one definition of equal and identical residues, and the residue colours.
#include "analysis/IdentityRules.h"

#include "analysis/ResidueProperties.h"
#include "model/FactorDic.h"

#include <algorithm>
#include <array>

namespace {
char16_t charAt(const Sequence& s, qint64 column) {
    return char16_t(uchar(s.residueAtColumn(column)));
}
} // namespace

IdentityRules IdentityRules::of(const FactorDic& dic) {
    IdentityRules r;
    r.gIdentityMode = dic.gIdentityMode;
    r.gAppointedNumber = dic.gAppointedNumber;
    r.gAppointedPercent = dic.gAppointedPercent;
    r.bUpperLower = dic.bUpperLower;
    r.bComplexCode = dic.bComplexCode;
    r.bioProperty = dic.gBioProperty;
    r.switches = {dic.gBioProperty, dic.bUpperLower, dic.findWithCodeOnlyTerm.value_or(false)};
    return r;
}

bool IdentityRules::caseInsensitiveCompare(char16_t a, char16_t b) const {
    if (a == b) return true;
    if (!bUpperLower) return false;
    const int sum = int(a) + int(b);
    const int diff = int(a) > int(b) ? int(a) - int(b) : int(b) - int(a);
    // The same letter A-Z in its two cases: 'A' + 'a' = 162 up to 'Z' + 'z' = 212.
    return sum >= 162 && sum <= 212 && diff == 32;
}

// Equal values, the two cases of a letter, or overlapping base sets when ambiguity codes count in a
// nucleotide document.
bool IdentityRules::equal(char16_t r, char16_t u) const {
    const bool codes = bComplexCode && bioProperty != 1 && bioProperty != 2;
    return u == r || caseInsensitiveCompare(r, u) || (codes && NucleotideCode::CodeCheck(r, u, switches));
}

bool IdentityRules::identity(const SequenceArray& shown, const Sequence& s, qint64 column) const {
    const char16_t r = charAt(s, column);
    if (r == 0) return false;
    switch (gIdentityMode) {
    case 0: {
        if (shown.empty()) return false;
        const Sequence& reference = *shown.front();
        if (&s == &reference) return r != u'-';
        if (r == u'-') return false;
        const char16_t f = charAt(reference, column);
        if (f == 0) return false;
        return equal(f, r);
    }
    case 1:
    case 2: {
        if (r == u'-') return false;
        qint64 n = 0, k = 0;
        for (const SequencePtr& t : shown) {
            const char16_t u = charAt(*t, column);
            if (u == 0 || u == u'-') continue;
            ++n;
            if (equal(r, u)) ++k;
        }
        if (gIdentityMode == 1) return k >= gAppointedNumber;
        return double(k) * 100.0 / double(n) >= gAppointedPercent;
    }
    default:
        return false;
    }
}

std::vector<IdentityColumn> IdentityRules::identityColumns(const SequenceArray& shown, qint64 first,
                                                           qint64 count) const {
    std::vector<IdentityColumn> out(size_t(std::max<qint64>(count, 0)));
    if (count <= 0 || (gIdentityMode != 1 && gIdentityMode != 2)) return out;
    // Counts of each residue per column, gaps and empty cells left out.
    std::vector<std::array<qint32, 256>> counts(static_cast<size_t>(count));
    for (auto& c : counts)
        c.fill(0);
    std::vector<qint64> n(size_t(count), 0);
    // The rows' bytes in the columns, gathered first: the rows lie all over memory, and the loads of
    // one pass over the row objects overlap, as do those of the rows fetched ahead below.
    struct Span {
        const char* p; // the byte of column `first`
        qint64 lo, hi; // columns lo..hi, counted from `first`
    };
    std::vector<Span> spans;
    spans.reserve(shown.size());
    for (const SequencePtr& t : shown) {
        const qint64 f = t->gFrontSpace();
        const QByteArray& res = t->gSequence();
        // Columns first..first + count - 1 are residues f + 1 .. f + size of the row.
        const qint64 lo = std::max<qint64>(first, f + 1), hi = std::min<qint64>(first + count - 1, f + res.size());
        if (lo <= hi) spans.push_back({res.constData() + (first - 1 - f), lo - first, hi - first});
    }
    constexpr size_t kAhead = 8;
    for (size_t r = 0; r < spans.size(); ++r) {
#if defined(__GNUC__)
        if (r + kAhead < spans.size()) {
            const Span& next = spans[r + kAhead];
            __builtin_prefetch(next.p + next.lo);
            __builtin_prefetch(next.p + next.hi);
        }
#endif
        const Span& sp = spans[r];
        for (qint64 i = sp.lo; i <= sp.hi; ++i) {
            const uchar u = uchar(sp.p[i]);
            if (u == 0 || u == '-') continue;
            ++counts[size_t(i)][u];
            ++n[size_t(i)];
        }
    }
    std::vector<int> present;
    for (qint64 i = 0; i < count; ++i) {
        const auto& c = counts[size_t(i)];
        present.clear();
        for (int u = 1; u < 256; ++u)
            if (c[size_t(u)]) present.push_back(u);
        for (int r : present) {
            qint64 k = 0;
            for (int u : present)
                if (equal(char16_t(r), char16_t(u))) k += c[size_t(u)];
            const bool yes = gIdentityMode == 1 ? k >= gAppointedNumber
                                                : double(k) * 100.0 / double(n[size_t(i)]) >= gAppointedPercent;
            out[size_t(i)].identical[size_t(r)] = yes;
        }
    }
    return out;
}

namespace {
// Whether the rule counts a column of row r, and whether it is a match there.
struct Counted {
    bool counted = false;
    bool match = false;
};

Counted countColumn(const IdentityRules& rules, const SequenceArray& shown, const Sequence& r, qint64 m) {
    const char16_t c = charAt(r, m);
    if (c == 0) return {};
    if (rules.gIdentityMode == 1 || rules.gIdentityMode == 2) {
        if (c == u'-') return {};
        return {true, rules.identity(shown, r, m)};
    }
    const char16_t f = shown.empty() ? 0 : charAt(*shown.front(), m);
    if (f == 0 || (f == u'-' && c == u'-')) return {};
    if (f == u'-' || c == u'-') return {true, false};
    return {true, rules.identity(shown, r, m)};
}
} // namespace

bool IdentityRules::countsColumn(const SequenceArray& shown, const Sequence& r, qint64 m) const {
    return countColumn(*this, shown, r, m).counted;
}

double IdentityRules::floatBoxIdentityFrom(const SequenceArray& shown, qint64 from, qint64 to, const Sequence& r,
                                           qint64* matches, qint64* counted) const {
    qint64 m = 0, n = 0;
    for (qint64 c = from; c <= to; ++c) {
        const Counted k = countColumn(*this, shown, r, c);
        n += k.counted;
        m += k.match;
    }
    if (matches) *matches = m;
    if (counted) *counted = n;
    return double(m) / double(n) * 100.0;
}

Color IdentityRules::charColor(char16_t ch, qint64 bioProperty, const Color& foreColor) {
    if (bioProperty == 2) return foreColor;
    if (bioProperty == 1) {
        PropertyReal b = 0, h = 1;
        AminoChar(ch, b, h);
        return Color::rgb(float(std::max<PropertyReal>(0, -b / 2)), float(std::max<PropertyReal>(0, h / 4.5)),
                          float(std::max<PropertyReal>(0, b / 2)), 1);
    }
    const unsigned code = NucleotideCode::DNAtoNum(ch);
    const bool a = code & 1, c = code & 2, g = code & 4, t = code & 8;
    const int n = std::max(1, int(a) + int(c) + int(g) + int(t));
    return Color::rgb(float(t) / float(n), float(a) / float(n), float(c) / float(n), 1);
}
