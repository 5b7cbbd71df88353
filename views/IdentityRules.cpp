// The one definition of equal and identical residues, and the residue colours.
#include "analysis/BioFunctions.h"
#include "views/MyView.h"

#include <algorithm>
#include <array>

bool MyView::caseInsensitiveCompare(char16_t a, char16_t b) const {
    if (a == b) return true;
    if (!bUpperLower) return false;
    // The difference alone is not enough: '-' (45) and 'M' (77) are also 32 apart, but their sum
    // of 122 falls outside the letters' range.
    const int sum = int(a) + int(b);
    const int diff = int(a) > int(b) ? int(a) - int(b) : int(b) - int(a);
    // The same letter A-Z in its two cases: 'A' + 'a' = 162 up to 'Z' + 'z' = 212.
    return sum >= 162 && sum <= 212 && diff == 32;
}

namespace {
// Whether residue u counts as equal to r: equal values, the two cases of a letter, or overlapping
// base sets when ambiguity codes count in a nucleotide document.
struct Equality {
    // Held by reference, so an Equality must not outlive its view.
    const MyView& view;
    bool codes;
    NucleotideCode::CodeCheckSwitches sw;
    bool operator()(char16_t r, char16_t u) const {
        return u == r || view.caseInsensitiveCompare(r, u) || (codes && NucleotideCode::CodeCheck(r, u, sw));
    }
};
} // namespace

// Without a BioFunctions object the switches are made from the document type and the view's own
// case setting.
static Equality equalityOf(const MyView& v, qint64 type, const BioFunctions* bio) {
    const bool codes = v.bComplexCode && type != BioProperty::AminoAcid && type != BioProperty::Other;
    return {v, codes, bio ? bio->codeCheckSwitches() : NucleotideCode::CodeCheckSwitches{type, v.bUpperLower, false}};
}

// Mode 0 compares with the top shown row, mode 1 asks for a number of equal residues and mode 2
// for a percentage of them. Another mode finds nothing identical.
bool MyView::identity(const Sequence& s, qint64 column) const {
    const char16_t r = getCharFromSequence(s, column);
    if (r == 0) return false;
    const Equality eq = equalityOf(*this, bioProperty(), m_myBioFunctions);
    auto equal = [&](char16_t u) { return eq(r, u); };
    const SequenceArray& shown = m_factorDic->gSequenceArray;
    switch (gIdentityMode) {
    case 0: {
        if (shown.empty()) return false;
        const Sequence& reference = *shown.front();
        // The reference row needs no comparison: its residues match themselves, and only its gaps
        // are refused.
        if (&s == &reference) return r != u'-';
        if (r == u'-') return false;
        const char16_t f = getCharFromSequence(reference, column);
        if (f == 0) return false;
        return equal(f);
    }
    case 1:
    case 2: {
        if (r == u'-') return false;
        qint64 n = 0, k = 0;
        for (const SequencePtr& t : shown) {
            const char16_t u = getCharFromSequence(*t, column);
            // Gaps and empty cells leave n as well as k alone. If s is a shown row its own residue
            // counts, so n is at least 1 and the division below has a divisor.
            if (u == 0 || u == u'-') continue;
            ++n;
            if (equal(u)) ++k;
        }
        // For A, A, G, gap, A and r = A, n is 4 and k is 3: enough for a number of 3 or for 75
        // percent, but not for 80.
        if (gIdentityMode == 1) return k >= gAppointedNumber;
        return double(k) * 100.0 / double(n) >= gAppointedPercent;
    }
    default:
        return false;
    }
}

// Gives the answers of identity() for modes 1 and 2 over many columns, reading each row once
// instead of once per residue asked about. In other modes the entries come back as constructed, so
// mode 0 has to be asked through identity().
std::vector<IdentityColumn> MyView::identityColumns(qint64 first, qint64 count) const {
    std::vector<IdentityColumn> out(size_t(std::max<qint64>(count, 0)));
    if (count <= 0 || (gIdentityMode != 1 && gIdentityMode != 2)) return out;
    // Counts of each residue per column, gaps and empty cells left out.
    std::vector<std::array<qint32, 256>> counts(static_cast<size_t>(count));
    for (auto& c : counts)
        c.fill(0);
    std::vector<qint64> n(size_t(count), 0);
    for (const SequencePtr& t : m_factorDic->gSequenceArray) {
        const qint64 f = t->gFrontSpace();
        const QByteArray& res = t->gSequence();
        const char* p = res.constData();
        // Columns first..first + count - 1 are residues f + 1 .. f + size of the row.
        const qint64 lo = std::max<qint64>(first, f + 1), hi = std::min<qint64>(first + count - 1, f + res.size());
        // Columns are 1-based: a row with 3 leading spaces and 10 residues fills columns 4 to 13,
        // and column 4 reads p[0].
        for (qint64 m = lo; m <= hi; ++m) {
            // Unsigned, so that a byte above 127 does not become a negative index.
            const uchar u = uchar(p[m - 1 - f]);
            if (u == 0 || u == '-') continue;
            ++counts[size_t(m - first)][u];
            ++n[size_t(m - first)];
        }
    }
    const Equality eq = equalityOf(*this, bioProperty(), m_myBioFunctions);
    std::vector<int> present;
    for (qint64 i = 0; i < count; ++i) {
        const auto& c = counts[size_t(i)];
        present.clear();
        for (int u = 1; u < 256; ++u)
            if (c[size_t(u)]) present.push_back(u);
        // Sums are made for each residue separately, not for groups: with ambiguity codes R can
        // equal both A and G while A and G differ. With 3 A, 1 a and 1 G and case ignored, A and a
        // each reach 4 of 5, or 80 percent.
        for (int r : present) {
            qint64 k = 0;
            for (int u : present)
                if (eq(char16_t(r), char16_t(u))) k += c[size_t(u)];
            const bool yes = gIdentityMode == 1 ? k >= gAppointedNumber
                                                : double(k) * 100.0 / double(n[size_t(i)]) >= gAppointedPercent;
            out[size_t(i)].identical[size_t(r)] = yes;
        }
    }
    return out;
}

Color MyView::charColor(char16_t ch, qint64 bioProperty, const Color& foreColor) {
    if (bioProperty == BioProperty::Other) return foreColor;
    if (bioProperty == BioProperty::AminoAcid) {
        PropertyReal b = 0, h = 1;
        BioFunctions::AminoChar(ch, b, h);
        // Negative b gives red and positive b blue, full at 2 either way; h gives green, full at
        // 4.5. Values below zero are cut to 0.
        return Color::rgb(float(std::max<PropertyReal>(0, -b / 2)), float(std::max<PropertyReal>(0, h / 4.5)),
                          float(std::max<PropertyReal>(0, b / 2)), 1);
    }
    const unsigned code = BioFunctions::DNAtoNum(ch);
    const bool a = code & 1, c = code & 2, g = code & 4, t = code & 8;
    // The colour is shared among the bases present: a with t gives half red and half green. g has
    // no channel of its own, so alone it is black and in a mixture it darkens. At least 1 keeps
    // code 0 from dividing by zero.
    const int n = std::max(1, int(a) + int(c) + int(g) + int(t));
    return Color::rgb(float(t) / float(n), float(a) / float(n), float(c) / float(n), 1);
}

Color MyView::_setCharColor(char16_t ch) {
    m_textColor = charColor(ch, bioProperty(), gForeColor);
    return m_textColor;
}
