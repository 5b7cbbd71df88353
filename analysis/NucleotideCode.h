#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>

// The one-byte code of nucleotide letters: bit 1 A, 2 C, 4 G, 8 T (and U); an ambiguity letter is the
// union of its bases; bit 16 marks lower case; 0 is no nucleotide. Pure functions over constant tables.
namespace NucleotideCode {

using Code = quint8;

constexpr Code kCaseBit = 16;
constexpr Code kBaseBits = 15;

namespace detail {
constexpr std::array<Code, 128> makeCodes() {
    std::array<Code, 128> t{};
    auto set = [&t](char upper, Code code) {
        t[size_t(upper)] = code;
        t[size_t(upper - 'A' + 'a')] = Code(code | kCaseBit);
    };
    set('A', 1);
    set('C', 2);
    set('G', 4);
    set('T', 8);
    set('U', 8);
    set('M', 3);
    set('R', 5);
    set('W', 9);
    set('S', 6);
    set('Y', 10);
    set('K', 12);
    set('V', 7);
    set('H', 11);
    set('D', 13);
    set('B', 14);
    set('N', 15);
    set('I', 15);
    return t;
}
inline constexpr std::array<Code, 128> kCodes = makeCodes();
inline constexpr char kLetters[] = "-ACMGRSVTWYHKDBN"; // by base set; [0] unused
} // namespace detail

// DNAtoNum: the code of a character; a character outside the table is 0, whatever its low byte.
constexpr Code DNAtoNum(char16_t c) noexcept {
    return c < 128 ? detail::kCodes[c] : Code(0);
}
constexpr Code DNAtoNum(char c) noexcept {
    return DNAtoNum(char16_t(uchar(c)));
}
inline Code DNAtoNum(QChar c) noexcept {
    return DNAtoNum(char16_t(c.unicode()));
}

// NumtoDNA: the letter of a code, upper case for 1-15 and lower case for 17-31 (never U or I);
// '\0' (nothing) for 0, 16 and everything above 31.
constexpr char NumtoDNA(unsigned code) noexcept {
    if (code > 31 || (code & kBaseBits) == 0) return '\0';
    const char upper = detail::kLetters[code & kBaseBits];
    return (code & kCaseBit) ? char(upper - 'A' + 'a') : upper;
}

// complementCore: the base set with A and T, C and G exchanged; the case bit and higher bits are dropped.
constexpr Code complementCore(unsigned code) noexcept {
    return Code(((code & 1) << 3) | ((code & 8) >> 3) | ((code & 2) << 1) | ((code & 4) >> 1));
}

// The complement letter of one character: "-" stays, a character without code becomes "?", case is kept.
constexpr char complementChar(char16_t c) noexcept {
    if (c == u'-') return '-';
    const Code code = DNAtoNum(c);
    if (code == 0) return '?';
    return NumtoDNA(Code((code & kCaseBit) | complementCore(code)));
}

// setComplement: the reverse complement; nothing (a null array or string) for an empty one.
QByteArray setComplement(const QByteArray& residues);
QString setComplement(const QString& residues);

// The settings that decide whether two characters match.
struct CodeCheckSwitches {
    qint64 bioProperty = 0;            // gBioProperty: 1 (amino acid) and 2 (other) never match
    bool bUpperLower = false;          // upper and lower case may match
    bool findWithCodeOnlyTerm = false; // the tested base set must lie inside the pattern's
};

// CodeCheck: whether pattern character p admits tested character t.
constexpr bool CodeCheck(char16_t p, char16_t t, const CodeCheckSwitches& s) noexcept {
    if (s.bioProperty == 1 || s.bioProperty == 2) return false;
    const Code cp = DNAtoNum(p), ct = DNAtoNum(t);
    if (cp == 0 || ct == 0) return false;
    if (!s.bUpperLower && ((cp ^ ct) & kCaseBit)) return false;
    if (s.findWithCodeOnlyTerm && (ct & kBaseBits & ~cp)) return false;
    return (cp & ct & kBaseBits) != 0;
}
constexpr bool CodeCheck(char p, char t, const CodeCheckSwitches& s) noexcept {
    return CodeCheck(char16_t(uchar(p)), char16_t(uchar(t)), s);
}
inline bool CodeCheck(QChar p, QChar t, const CodeCheckSwitches& s) noexcept {
    return CodeCheck(char16_t(p.unicode()), char16_t(t.unicode()), s);
}

} // namespace NucleotideCode
