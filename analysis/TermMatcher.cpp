/*
 * Finds the starts at which enough characters of a term match the residues, using mismatch
 * counters packed into machine words. The constructor turns the term and its rules into a table of
 * increments per residue byte, and scan picks the loop for the number of words, which adds one
 * table row per element. SearchElements supplies the residues and maps elements back to residue
 * positions. Call fits before scan, because a term whose counters are too wide gets no table.
 */
#include "analysis/TermMatcher.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
constexpr std::ptrdiff_t kPollEvery = 4096; // elements between two looks at the running flag
} // namespace

bool TermMatchRules::matches(char16_t t, char r) const noexcept {
    const char16_t rc = char16_t(uchar(r));
    if (t == rc) return true;
    if (gbFindWithX && t == u'X') return true;
    if (caseInsensitiveCompare(t, rc, bUpperLower)) return true;
    if (gbFindWithCode) {
        const NucleotideCode::CodeCheckSwitches s{gBioProperty, bUpperLower, findWithCodeOnlyTerm};
        return NucleotideCode::CodeCheck(t, rc, s);
    }
    return false;
}

// Turns a residue position into an element index. For A-CG with gaps skipped the positions are 0,
// 2, 3, so p = 2 gives 1 and p = 4 gives 3.
qint64 SearchElements::countBefore(qint64 p) const {
    if (at.empty()) return std::clamp<qint64>(p, 0, size());
    return qint64(std::lower_bound(at.begin(), at.end(), p) - at.begin());
}

SearchElements SearchElements::from(const QByteArray& residues, bool skipGaps) {
    SearchElements e;
    const qint64 n = residues.size();
    const char* s = residues.constData();
    if (!skipGaps || !std::memchr(s, '-', size_t(n))) {
        e.bytes = residues;
        return e;
    }
    // n is at least 1 here, as an empty array holds no gap and has already returned, so s[n - 1]
    // below is valid. A-C- becomes AC- with positions 0, 2, 3.
    e.bytes.resize(qsizetype(n));
    e.at.resize(size_t(n));
    char* out = e.bytes.data();
    std::ptrdiff_t k = 0;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n) - 1; ++i) { // without branches: gaps are written, then overwritten
        out[k] = s[i];
        e.at[size_t(k)] = i;
        k += s[i] != '-';
    }
    out[k] = s[n - 1];
    e.at[size_t(k)] = n - 1;
    ++k;
    e.bytes.truncate(qsizetype(k));
    e.at.resize(size_t(k));
    return e;
}

TermMatcher::TermMatcher(const QString& term, qint64 minimum, const TermMatchRules& rules)
    : m_term(term), m_rules(rules), m_length(term.size()) {
    minimum = std::max<qint64>(minimum, 1);
    if (m_length == 0 || minimum > m_length) {
        // One word makes fits() true, so the caller gets an empty scan instead of comparing every
        // start for nothing.
        m_never = true;
        m_words = 1;
        return;
    }
    // A counter holds the mismatches 0 .. e below its overflow bit; it starts at `bias`, so that the
    // overflow bit rises exactly at e + 1 mismatches.
    const qint64 e = m_length - minimum;
    // For 10 characters with 8 needed, e = 2, low = 2, a field has 3 bits and bias is 1, so the
    // third mismatch makes 4, which is the top bit.
    int low = 0;
    while ((qint64(1) << low) < e + 1)
        ++low;
    m_fieldBits = low + 1;
    m_fieldsPerWord = kWordBits / m_fieldBits;
    if (m_fieldsPerWord == 0) return;
    const qint64 words = (m_length + m_fieldsPerWord - 1) / m_fieldsPerWord;
    // m_words stays 0 and fits() answers false. Exact terms need one bit per character, so 256
    // characters still fit; 100 characters with 80 needed take 6 bits each and do not.
    if (words > kMaxWords) return;
    m_words = int(words);
    const int usedBits = m_fieldsPerWord * m_fieldBits;
    m_used = usedBits == kWordBits ? ~Word(0) : (Word(1) << usedBits) - 1;
    for (int f = 0; f < m_fieldsPerWord; ++f)
        m_top |= Word(1) << (f * m_fieldBits + m_fieldBits - 1);
    m_result = Word(1) << (((m_length - 1) % m_fieldsPerWord) * m_fieldBits + m_fieldBits - 1);
    const Word bias = (Word(1) << low) - Word(e + 1);

    m_table.assign(size_t(256 * m_words), 0);
    const QChar* t = term.constData();
    for (int c = 0; c < 256; ++c) {
        Word* row = &m_table[size_t(c * m_words)];
        // Field 0 gets the bias in every row, so each element begins a fresh counter for the start
        // at that element.
        row[0] = bias;
        for (qint64 j = 0; j < m_length; ++j)
            if (!rules.matches(char16_t(t[j].unicode()), char(c)))
                row[j / m_fieldsPerWord] += Word(1) << ((j % m_fieldsPerWord) * m_fieldBits);
    }
}

template <int W>
bool TermMatcher::scanWords(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
                            std::vector<TermHit>& out) const {
    // Indices in the machine's own width: 64-bit counters cost twice on 32-bit processors.
    const std::ptrdiff_t n = std::ptrdiff_t(elements.size());
    const std::ptrdiff_t m = std::ptrdiff_t(m_length);
    const std::ptrdiff_t end = std::ptrdiff_t(std::min<qint64>(n, startLimit + m - 1)); // the last start's reach
    const uchar* s = reinterpret_cast<const uchar*>(elements.bytes.constData());
    const Word* table = m_table.data();
    const Word used = m_used, top = m_top, result = m_result;
    const int b = m_fieldBits;
    const int carryShift = (m_fieldsPerWord - 1) * b;
    Word d[W] = {}, o[W] = {};
    for (std::ptrdiff_t i = 0; i < end; ++i) {
        if ((i % kPollEvery) == 0 && running && !running->load(std::memory_order_relaxed)) return false;
        const Word* add = table + size_t(s[i]) * W;
        // High words go first, because each takes the top field of the word below as it was before
        // this element.
        for (int w = W - 1; w >= 0; --w) {
            const Word dIn = w > 0 ? d[w - 1] >> carryShift : 0;
            const Word oIn = w > 0 ? o[w - 1] >> carryShift : 0;
            d[w] = (((d[w] << b) & used) | dIn) + add[w];
            // An overflow moves into o, which shifts along with its counter and keeps it. Clearing
            // the bit in d leaves room for the next increment, so no field carries into its
            // neighbour.
            o[w] = ((o[w] << b) & used) | oIn | (d[w] & top);
            d[w] &= ~top;
        }
        // Before m elements have passed, the last field holds a counter that never received the
        // bias, so its clear overflow bit means nothing.
        if (i >= m - 1 && !(o[W - 1] & result)) {
            TermHit h;
            const std::ptrdiff_t start = i - m + 1;
            h.first = elements.position(start);
            h.last = elements.position(i);
            const QChar* t = m_term.constData();
            for (std::ptrdiff_t j = 0; j < m; ++j)
                h.matches += m_rules.matches(char16_t(t[j].unicode()), char(s[start + j])) ? 1 : 0;
            out.push_back(h);
        }
    }
    return true;
}

bool TermMatcher::scan(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
                       std::vector<TermHit>& out) const {
    if (running && !running->load(std::memory_order_relaxed)) return false;
    // The table is empty in this case, so the loop must not run.
    if (m_never) return true;
    switch (m_words) {
    case 1:
        return scanWords<1>(elements, startLimit, running, out);
    case 2:
        return scanWords<2>(elements, startLimit, running, out);
    case 3:
        return scanWords<3>(elements, startLimit, running, out);
    case 4:
        return scanWords<4>(elements, startLimit, running, out);
    case 5:
        return scanWords<5>(elements, startLimit, running, out);
    case 6:
        return scanWords<6>(elements, startLimit, running, out);
    case 7:
        return scanWords<7>(elements, startLimit, running, out);
    case 8:
        return scanWords<8>(elements, startLimit, running, out);
    default:
        return true;
    }
}
