#pragma once

#include "analysis/NucleotideCode.h"
#include "model/CodonTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace codon_detail {
// Codon cells: a class per character (its base set 0-15, 16 for a gap), three classes to a cell.
constexpr int kClasses = 17;
constexpr int kGap = 16;
constexpr int kCells = kClasses * kClasses * kClasses;
constexpr std::array<quint16, 256> positionTable(int stride) {
    std::array<quint16, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const int cls = c == '-' ? kGap : (NucleotideCode::DNAtoNum(char16_t(c)) & NucleotideCode::kBaseBits);
        t[size_t(c)] = quint16(cls * stride);
    }
    return t;
}
inline constexpr std::array<quint16, 256> kPosition1 = positionTable(kClasses * kClasses);
inline constexpr std::array<quint16, 256> kPosition2 = positionTable(kClasses);
inline constexpr std::array<quint16, 256> kPosition3 = positionTable(1);
} // namespace codon_detail

// One codon of a back-translation: a row of the codon table coding for the amino acid.
struct NtDic {
    QString Seq;
    qint64 Count = 0;
};

// A codon table compiled for translation and back-translation. Immutable once built, so one
// translator may serve any number of threads. Built from no table, every codon is missing ("@").
class CodonTranslator {
public:
    explicit CodonTranslator(const CodonTableDic* table = nullptr);

    // The table it was built from, or null.
    const CodonTableDic* table() const { return m_hasTable ? &m_table : nullptr; }

    // translation::: of one codon: "X", "x", "-" for one, two, three gaps; "?" for a character without
    // a base, or a degenerate codon whose expansions code for different letters; "@" for a codon
    // missing from the table; else the table's letter.
    char translation(char c1, char c2, char c3) const noexcept {
        using namespace codon_detail;
        return m_result[size_t(kPosition1[uchar(c1)] + kPosition2[uchar(c2)] + kPosition3[uchar(c3)])];
    }
    char translation(char16_t c1, char16_t c2, char16_t c3) const noexcept {
        return translation(narrow(c1), narrow(c2), narrow(c3));
    }

    // Translates `codons` consecutive codons of `residues` into `out` (one letter each).
    void translate(const char* residues, qsizetype codons, char* out) const noexcept;
    // The letters of every full codon of `residues` from index `from` on.
    QByteArray translate(const QByteArray& residues, qsizetype from = 0) const;

    // NtDicArrayFromAA: the rows whose amino acid equals `aa` exactly, in table order.
    std::vector<NtDic> NtDicArrayFromAA(const QString& aa) const;
    // NtStringFromAA: the per-position union of those rows' codons, "???" when there are none.
    QByteArray NtStringFromAA(const QString& aa) const;
    QByteArray NtStringFromAA(char aa) const;

    // getStartArray: the start codons of the table's Start text.
    QStringList getStartArray() const;
    // getStopArray: the codons whose amino acid is "*", in table order.
    QStringList getStopArray() const;

    // Start codons of a Start text: blanks removed, split at commas, the first three letters of each entry
    // that begins with three nucleotide letters; shorter or other entries are passed over.
    static QStringList startCodonsFrom(const QString& startText);

private:
    static char narrow(char16_t c) noexcept { return c < 128 ? char(c) : '\0'; }

    // The letter of a plain upper-case codon (index 16 * first + 4 * second + third, bases A, C, G, T),
    // or 0 when the table lacks it.
    char plainCodon(int first, int second, int third) const { return m_plain[size_t(16 * first + 4 * second + third)]; }
    void build();

    bool m_hasTable = false;
    CodonTableDic m_table;
    std::array<char, 64> m_plain{};
    std::array<char, codon_detail::kCells> m_result{};
    std::array<QByteArray, 128> m_ntStrings; // NtStringFromAA of each one-character text
};
