#include "analysis/MolecularWeight.h"

#include "analysis/TermSearch.h"

#include <algorithm>
#include <cstdio>

namespace MolecularWeight {

namespace {
constexpr double kStrandTerm = 61.96;
constexpr double kWater = 18.01538;

struct NucleotideEntry {
    char letter;
    double weight;
    char complement;
};
// In the order of the report's count lines.
constexpr NucleotideEntry kNucleotides[] = {
    {'A', 313.2, 'T'}, {'G', 329.2, 'C'}, {'C', 289.2, 'G'}, {'T', 304.2, 'A'}, {'R', 321.2, 'Y'}, {'Y', 296.7, 'R'},
    {'M', 301.2, 'K'}, {'K', 316.7, 'M'}, {'S', 309.2, 'S'}, {'W', 308.7, 'W'}, {'H', 302.2, 'D'}, {'B', 307.5, 'V'},
    {'V', 310.5, 'B'}, {'D', 315.5, 'H'}, {'N', 309.0, 'N'}, {'I', 314.2, 'I'},
};
struct AminoEntry {
    char letter;
    double weight;
};
constexpr AminoEntry kAminoAcids[] = {
    {'D', 133.1},  {'E', 147.13}, {'N', 132.12}, {'Q', 146.15}, {'S', 105.09}, {'T', 119.12}, {'G', 75.07},
    {'A', 89.09},  {'V', 117.15}, {'L', 131.17}, {'I', 131.17}, {'M', 149.21}, {'C', 121.16}, {'Y', 181.19},
    {'F', 165.19}, {'W', 204.22}, {'P', 115.13}, {'K', 146.19}, {'H', 155.16}, {'R', 174.2},
};

struct UpperTable {
    std::array<unsigned char, 256> upper{};
    constexpr UpperTable() {
        for (int c = 0; c < 256; ++c)
            upper[size_t(c)] = (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : (unsigned char)c;
    }
};
constexpr UpperTable kUpper;

void appendf(QByteArray& out, const char* format, auto... values) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    if (n > 0) out.append(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

void countLine(QByteArray& out, const Composition& c, const char* letters) {
    for (const char* p = letters; *p; ++p) {
        if (p != letters) out.append(", ");
        out.append(*p);
        appendf(out, " = %lld", (long long)c.count[(unsigned char)*p]);
    }
    out.append('\n');
}

void nucleotideBlock(QByteArray& out, const Composition& c) {
    const qint64 n = c.residues.size();
    countLine(out, c, "AGCT");
    qint64 known = 0;
    for (int i = 0; i < 4; ++i)
        known += c.count[(unsigned char)kNucleotides[i].letter];
    if (known < n) {
        countLine(out, c, "RYMKSWHBVDNI");
        for (int i = 4; i < 16; ++i)
            known += c.count[(unsigned char)kNucleotides[i].letter];
        if (known < n) appendf(out, "Unknown = %llu\n", (unsigned long long)(n - known));
    }
    if (n == 0) {
        out.append("\nno residues\n\n\n");
        return;
    }
    if (known < n) {
        out.append("\nCan't calculate because there are unknown characters.\n\n\n");
        return;
    }
    double single = 0, complement = 0;
    for (const NucleotideEntry& e : kNucleotides) {
        const double k = double(c.count[(unsigned char)e.letter]);
        single += k * e.weight;
        complement += k * nucleotideWeight(e.complement);
    }
    single -= kStrandTerm;
    const double dbl = single + complement - kStrandTerm;
    appendf(out, "\nSingle strand \t: Molecular weight = %.1f\n", single);
    appendf(out, "Double strand\t: Molecular weight = %.1f\n\n\n", dbl);
}

void aminoBlock(QByteArray& out, const Composition& c) {
    const qint64 n = c.residues.size();
    countLine(out, c, "DENQSTGAVLIMCYFWPKHR");
    qint64 known = 0;
    double weight = 0;
    for (const AminoEntry& e : kAminoAcids) {
        known += c.count[(unsigned char)e.letter];
        weight += double(c.count[(unsigned char)e.letter]) * e.weight;
    }
    if (known < n) {
        appendf(out, "Unknown = %llu\n", (unsigned long long)(n - known));
        out.append("\nCan't calculate because there are unknown characters.\n\n\n");
        return;
    }
    if (n == 0) {
        out.append("\nno residues\n\n\n");
        return;
    }
    weight -= double(n - 1) * kWater;
    appendf(out, "\nMolecular weight = %.1f\n\n\n", weight);
}
} // namespace

double nucleotideWeight(char letter) {
    for (const NucleotideEntry& e : kNucleotides)
        if (e.letter == letter) return e.weight;
    return 0;
}

double aminoAcidWeight(char letter) {
    for (const AminoEntry& e : kAminoAcids)
        if (e.letter == letter) return e.weight;
    return 0;
}

void addResidues(const char* from, const char* to, Composition& c) {
    const qsizetype start = c.residues.size();
    c.residues.resize(start + (to - from));
    char* out = c.residues.data() + start;
    for (const char* p = from; p < to; ++p) {
        const unsigned char u = kUpper.upper[(unsigned char)*p];
        *out = char(u);
        out += u != '-';
        ++c.count[u];
    }
    c.count['-'] = 0;
    c.residues.resize(out - c.residues.constData());
}

Frame frameOf(const FactorDic& dic) {
    Frame f;
    f.gBioProperty = dic.gBioProperty;
    f.gb0UnCount = dic.gb0UnCount;
    layoutExtent(dic.gSequenceArray, &f.gFrontLenMin, &f.gSeqLenMax);
    return f;
}

QByteArray _molWeight(const Sequence& s, qint64 c1, qint64 c2, const Frame& frame) {
    if (c1 > c2) std::swap(c1, c2);
    const qint64 f = s.gFrontSpace(), L = s.gSequence().size();
    const char* residues = s.gSequence().constData();
    // The residues of columns a..b of the row, clipped to it.
    Composition c;
    auto take = [&](qint64 a, qint64 b) {
        a = std::max(a, f + 1);
        b = std::min(b, f + L);
        if (a <= b) addResidues(residues + (a - 1 - f), residues + (b - f), c);
    };
    const bool wraps = frame.gBioProperty == 3 && c2 > f + L && L > 0 && f == frame.gFrontLenMin &&
                       f + L == frame.gSeqLenMax && c1 <= f + L;
    qint64 first = std::max(c1, f + 1), last = std::min(c2, f + L);
    if (wraps) {
        // The part past the end continues at the row's start, at most up to the range's first column.
        last = std::min(c2 - L, first - 1);
        take(first, f + L);
        take(f + 1, last);
    } else if (first <= last) {
        take(first, last);
    } else {
        first = c1; // nothing of the row: the numbers of the range as given
        last = c2;
    }
    QByteArray out;
    out.reserve(c.residues.size() + 512);
    out.append("Name\t\t: ");
    out.append(s.gSequenceName().toUtf8());
    out.append("\nProperty\t\t: ");
    const bool nucleotide = frame.gBioProperty == 0 || frame.gBioProperty == 3;
    if (!nucleotide && frame.gBioProperty != 1) return out;
    out.append(nucleotide ? "DNA" : "Amino acids");
    appendf(out, "\nRange\t\t: %lld ~ %lld\nSequence\t: ", (long long)s.ResidueNumber(first, frame.gb0UnCount),
            (long long)s.ResidueNumber(last, frame.gb0UnCount));
    out.append(c.residues);
    out.append("\n\n");
    if (nucleotide)
        nucleotideBlock(out, c);
    else
        aminoBlock(out, c);
    return out;
}

QByteArray molWeight(const FactorDic& dic, const SelectionDicArray& selections) {
    const Frame frame = frameOf(dic);
    QByteArray out;
    if (!selections.empty()) {
        for (const SelectionDicPtr& r : selections)
            if (r && r->Sequence && !r->isNameRecord())
                out.append(_molWeight(*r->Sequence, r->charNo, r->charNo2, frame));
        return out;
    }
    for (const SequencePtr& s : dic.gSequenceArray)
        out.append(_molWeight(*s, s->gFrontSpace() + 1, s->gFrontSpace() + s->gSequence().size(), frame));
    return out;
}

} // namespace MolecularWeight
