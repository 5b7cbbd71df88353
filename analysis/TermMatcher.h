#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

// caseInsensitiveCompare:and: equal characters, or with bUpperLower the same letter A-Z in its two cases.
constexpr bool caseInsensitiveCompare(char16_t a, char16_t b, bool bUpperLower) noexcept {
    if (a == b) return true;
    if (!bUpperLower) return false;
    const int sum = int(a) + int(b), diff = int(a) - int(b);
    return sum >= 162 && sum <= 212 && (diff == 32 || diff == -32);
}

// The switches that decide whether a term character matches a residue.
struct TermMatchRules {
    bool gbFindWithX = false;    // an upper-case "X" of the term matches any character
    bool gbFindWithCode = false; // nucleotide base sets that overlap match
    bool bUpperLower = false;    // the two cases of a letter match
    bool findWithCodeOnlyTerm = false;
    qint64 gBioProperty = 0;

    bool matches(char16_t t, char r) const noexcept;
};

// A place where a term reaches its minimum: 0-based positions of the first and last compared residue.
struct TermHit {
    qint64 first = 0;
    qint64 last = 0;
    qint64 matches = 0;
};

// The characters a search compares. With gaps skipped these are the residues without their gaps,
// except the last character, which is compared even when it is a gap; otherwise every character.
struct SearchElements {
    QByteArray bytes;
    std::vector<qint64> at; // position of each element in the residues; empty when none was skipped

    qint64 position(qint64 i) const { return at.empty() ? i : at[size_t(i)]; }
    qint64 size() const { return bytes.size(); }
    // How many elements stand before residue position p.
    qint64 countBefore(qint64 p) const;

    static SearchElements from(const QByteArray& residues, bool skipGaps);
};

// Finds every start at which a term matches at least `minimum` of its positions, by shift-add over
// saturating mismatch counters: one counter per term position, packed into up to 256 bits of machine words.
class TermMatcher {
public:
    TermMatcher(const QString& term, qint64 minimum, const TermMatchRules& rules);

    // False when the counters of the term need more than 256 bits; the caller compares one start at a time.
    bool fits() const { return m_words > 0; }

    // Appends the hits whose start lies before element startLimit, in order of their start.
    // False when the running flag was cleared; the hits found before stay appended.
    bool scan(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
              std::vector<TermHit>& out) const;

    // Counters are packed into words of the machine's own width, so that 32-bit processors shift and add
    // in single registers.
    using Word = std::conditional_t<(sizeof(void*) < 8), std::uint32_t, std::uint64_t>;
    static constexpr int kWordBits = int(sizeof(Word)) * 8;
    static constexpr int kMaxWords = 256 / kWordBits;

private:
    template <int W>
    bool scanWords(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
                   std::vector<TermHit>& out) const;

    QString m_term;
    TermMatchRules m_rules;
    qint64 m_length = 0;
    bool m_never = false; // the minimum exceeds the term's length
    int m_words = 0;
    int m_fieldBits = 0;
    int m_fieldsPerWord = 0;
    Word m_used = 0;           // the bits of the fields of one word
    Word m_top = 0;            // the overflow bit of every field of one word
    Word m_result = 0;         // the overflow bit of the last term position, in the last word
    std::vector<Word> m_table; // per byte value, one mismatch increment per term position
};
