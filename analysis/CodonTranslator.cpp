/*
 * Compiles a codon table into lookups, so that translating a codon costs a few array reads. build
 * runs once from the constructor: it fills the 64 plain codons, derives from them one letter for
 * each of the 17 x 17 x 17 combinations of base sets and gaps, and last caches the
 * back-translations of single characters. translate reads only the combined table through
 * precomputed offsets, while back-translation of a text and the start and stop lists read the
 * copied codon table itself.
 */
#include "analysis/CodonTranslator.h"

#include <QtEndian>

#include <algorithm>

using namespace NucleotideCode;

namespace {
constexpr char kBaseLetters[] = "ACGT"; // bit 1, 2, 4, 8

// _ntArrayFrom: the bases of a set (indexes into kBaseLetters), in the order A, C, G, T.
struct BaseList {
    int base[4];
    int count = 0;
};
// Set 5, for example, gives A and G, indexes 0 and 2.
BaseList _ntArrayFrom(int set) {
    BaseList list;
    for (int b = 0; b < 4; ++b)
        if (set & (1 << b)) list.base[list.count++] = b;
    return list;
}

// A row's amino acid as one residue byte, or 0 when the entry is not one printable ASCII character.
char aminoByte(const QString& aa) {
    // An entry such as Met counts as missing, so its codon translates to @.
    if (aa.size() != 1) return 0;
    const char16_t c = char16_t(aa[0].unicode());
    return (c > 0x20 && c < 0x7f) ? char(c) : '\0';
}
} // namespace

CodonTranslator::CodonTranslator(const CodonTableDic* table) {
    if (table) {
        m_hasTable = true;
        m_table = *table;
    }
    build();
}

void CodonTranslator::build() {
    using namespace codon_detail;
    // The letters of the 64 plain codons, each looked up in Seq by exact equality.
    for (int first = 0; first < 4; ++first)
        for (int second = 0; second < 4; ++second)
            for (int third = 0; third < 4; ++third) {
                const char text[4] = {kBaseLetters[first], kBaseLetters[second], kBaseLetters[third], 0};
                // indexOf answers the first match, so of two rows with the same codon the earlier
                // one counts; a row written in lower case is not found.
                const qsizetype row = m_hasTable ? m_table.Seq.indexOf(QString::fromLatin1(text)) : -1;
                char letter = 0;
                if (row >= 0 && row < m_table.AA.size()) letter = aminoByte(m_table.AA[row]);
                // ATG, bases 0, 3, 2, lands at 0 + 12 + 2 = 14.
                m_plain[size_t(16 * first + 4 * second + third)] = letter;
            }

    for (int s1 = 0; s1 < kClasses; ++s1)
        for (int s2 = 0; s2 < kClasses; ++s2)
            for (int s3 = 0; s3 < kClasses; ++s3) {
                char& cell = m_result[size_t(s1 * kClasses * kClasses + s2 * kClasses + s3)];
                // Gaps are tested before unknown characters, so one gap beside a character without
                // a base gives X, not ?.
                const int gaps = (s1 == kGap) + (s2 == kGap) + (s3 == kGap);
                if (gaps > 0) {
                    cell = gaps == 1 ? 'X' : gaps == 2 ? 'x' : '-';
                    continue;
                }
                if (s1 == 0 || s2 == 0 || s3 == 0) {
                    cell = '?';
                    continue;
                }
                // Every expansion, the first position varying fastest; the first missing codon gives "@",
                // the first disagreement "?".
                const BaseList b1 = _ntArrayFrom(s1), b2 = _ntArrayFrom(s2), b3 = _ntArrayFrom(s3);
                char result = 0;
                // A cell starts at 0 and is set as soon as @ or ? is certain, which ends all three
                // loops. If AAA and AAG give K and AAC gives N, the third set A, G keeps K, while
                // the third set A, C, G stops at AAC with ?.
                for (int k = 0; k < b3.count && cell == 0; ++k)
                    for (int j = 0; j < b2.count && cell == 0; ++j)
                        for (int i = 0; i < b1.count && cell == 0; ++i) {
                            const char letter = plainCodon(b1.base[i], b2.base[j], b3.base[k]);
                            if (letter == 0)
                                cell = '@';
                            else if (result == 0)
                                result = letter;
                            else if (letter != result)
                                cell = '?';
                        }
                if (cell == 0) cell = result;
            }

    // Must come after m_table is set: the QString overload called here reads the table, not this
    // cache.
    for (int c = 0; c < 128; ++c)
        m_ntStrings[size_t(c)] = NtStringFromAA(QString(QChar(char16_t(c))));
}

namespace {
// The cell offset of a codon's first two characters, at index c1 | c2 << 8.
const std::vector<quint16>& pairOffsets() {
    static const std::vector<quint16> table = [] {
        using namespace codon_detail;
        // The largest offset is 16 x 289 + 16 x 17 = 4896, which fits a quint16; adding a third
        // class of 16 gives 4912, the last cell.
        std::vector<quint16> t(65536);
        for (unsigned c1 = 0; c1 < 256; ++c1)
            for (unsigned c2 = 0; c2 < 256; ++c2)
                t[c1 | c2 << 8] = quint16(kPosition1[c1] + kPosition2[c2]);
        return t;
    }();
    return table;
}
} // namespace

void CodonTranslator::translate(const char* residues, qsizetype codons, char* out) const noexcept {
    using codon_detail::kPosition3;
    const uchar* p = reinterpret_cast<const uchar*>(residues);
    const char* result = m_result.data();
    const quint16* pairs = pairOffsets().data();
    qsizetype i = 0;
    // Four codons from two loads: bytes 0-7 and 8-11.
    for (; i + 4 <= codons; i += 4, p += 12, out += 4) {
        // The little-endian load puts the first byte lowest on every platform, matching the c1 |
        // c2 << 8 index. The third codon straddles the loads: bytes 6 and 7 are the top of a, byte
        // 8 the bottom of b.
        const quint64 a = qFromLittleEndian<quint64>(p);
        const quint32 b = qFromLittleEndian<quint32>(p + 8);
        out[0] = result[pairs[a & 0xffff] + kPosition3[(a >> 16) & 0xff]];
        out[1] = result[pairs[(a >> 24) & 0xffff] + kPosition3[(a >> 40) & 0xff]];
        out[2] = result[pairs[a >> 48] + kPosition3[b & 0xff]];
        out[3] = result[pairs[(b >> 8) & 0xffff] + kPosition3[b >> 24]];
    }
    for (; i < codons; ++i, p += 3)
        *out++ = result[pairs[p[0] | p[1] << 8] + kPosition3[p[2]]];
}

QByteArray CodonTranslator::translate(const QByteArray& residues, qsizetype from) const {
    if (from < 0 || from >= residues.size()) return {};
    // Leftover residues are dropped: 11 residues from index 1 leave 10, so 3 codons.
    const qsizetype codons = (residues.size() - from) / 3;
    QByteArray out(codons, Qt::Uninitialized);
    translate(residues.constData() + from, codons, out.data());
    return out;
}

std::vector<NtDic> CodonTranslator::NtDicArrayFromAA(const QString& aa) const {
    std::vector<NtDic> rows;
    if (!m_hasTable) return rows;
    const qsizetype n = std::min(m_table.Seq.size(), m_table.AA.size());
    for (qsizetype i = 0; i < n; ++i)
        if (m_table.AA[i] == aa)
            rows.push_back({m_table.Seq[i], size_t(i) < m_table.Count.size() ? m_table.Count[size_t(i)] : 0});
    return rows;
}

QByteArray CodonTranslator::NtStringFromAA(const QString& aa) const {
    const std::vector<NtDic> rows = NtDicArrayFromAA(aa);
    if (rows.empty()) return QByteArrayLiteral("???");
    QByteArray out;
    // The union may cover codons of other amino acids: CTC and TTA give the sets CT, T and AC,
    // which also cover TTC.
    for (int p = 0; p < 3; ++p) {
        unsigned set = 0;
        for (const NtDic& row : rows)
            if (p < row.Seq.size()) set |= DNAtoNum(row.Seq[p]);
        const char letter = NumtoDNA(set);
        out.append(letter ? letter : '?');
    }
    return out;
}

QByteArray CodonTranslator::NtStringFromAA(char aa) const {
    if (uchar(aa) < 128) return m_ntStrings[uchar(aa)];
    return NtStringFromAA(QString(QChar(char16_t(uchar(aa)))));
}

QStringList CodonTranslator::getStartArray() const {
    return m_hasTable ? startCodonsFrom(m_table.Start) : QStringList();
}

QStringList CodonTranslator::getStopArray() const {
    QStringList stops;
    if (!m_hasTable) return stops;
    const qsizetype n = std::min(m_table.Seq.size(), m_table.AA.size());
    for (qsizetype i = 0; i < n; ++i)
        if (m_table.AA[i] == QLatin1String("*")) stops << m_table.Seq[i];
    return stops;
}

QStringList CodonTranslator::startCodonsFrom(const QString& startText) {
    QString text;
    for (QChar c : startText)
        if (!c.isSpace()) text.append(c);
    QStringList codons;
    // The text "ATG, CTGx, AT" gives ATG and CTG; AT is too short.
    for (const QString& entry : text.split(QLatin1Char(','))) {
        if (entry.size() < 3) continue;
        if (DNAtoNum(entry[0]) == 0 || DNAtoNum(entry[1]) == 0 || DNAtoNum(entry[2]) == 0) continue;
        codons << entry.left(3);
    }
    return codons;
}
