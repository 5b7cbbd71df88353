#include "analysis/TermMatcher.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxWords = 4;
constexpr qint64 kPollEvery = 4096; // elements between two looks at the running flag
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
    e.bytes.resize(qsizetype(n));
    e.at.resize(size_t(n));
    char* out = e.bytes.data();
    qint64 k = 0;
    for (qint64 i = 0; i < n - 1; ++i) { // without branches: gaps are written and then overwritten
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
        m_never = true;
        m_words = 1;
        return;
    }
    // A counter holds the mismatches 0 .. e below its overflow bit; it starts at `bias`, so that the
    // overflow bit rises exactly at e + 1 mismatches.
    const qint64 e = m_length - minimum;
    int low = 0;
    while ((qint64(1) << low) < e + 1)
        ++low;
    m_fieldBits = low + 1;
    m_fieldsPerWord = 64 / m_fieldBits;
    const qint64 words = (m_length + m_fieldsPerWord - 1) / m_fieldsPerWord;
    if (words > kMaxWords) return;
    m_words = int(words);
    const int usedBits = m_fieldsPerWord * m_fieldBits;
    m_used = usedBits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << usedBits) - 1;
    for (int f = 0; f < m_fieldsPerWord; ++f)
        m_top |= std::uint64_t(1) << (f * m_fieldBits + m_fieldBits - 1);
    m_result = std::uint64_t(1) << (((m_length - 1) % m_fieldsPerWord) * m_fieldBits + m_fieldBits - 1);
    const std::uint64_t bias = (std::uint64_t(1) << low) - std::uint64_t(e + 1);

    m_table.assign(size_t(256 * m_words), 0);
    const QChar* t = term.constData();
    for (int c = 0; c < 256; ++c) {
        std::uint64_t* row = &m_table[size_t(c * m_words)];
        row[0] = bias;
        for (qint64 j = 0; j < m_length; ++j)
            if (!rules.matches(char16_t(t[j].unicode()), char(c)))
                row[j / m_fieldsPerWord] += std::uint64_t(1) << ((j % m_fieldsPerWord) * m_fieldBits);
    }
}

template <int W>
bool TermMatcher::scanWords(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
                            std::vector<TermHit>& out) const {
    const qint64 n = elements.size();
    const qint64 m = m_length;
    const qint64 end = std::min(n, startLimit + m - 1); // elements the last admitted start can reach
    const uchar* s = reinterpret_cast<const uchar*>(elements.bytes.constData());
    const std::uint64_t* table = m_table.data();
    const int b = m_fieldBits;
    const int carryShift = (m_fieldsPerWord - 1) * b;
    std::uint64_t d[W] = {}, o[W] = {};
    for (qint64 i = 0; i < end; ++i) {
        if ((i % kPollEvery) == 0 && running && !running->load(std::memory_order_relaxed)) return false;
        const std::uint64_t* add = table + size_t(s[i]) * W;
        for (int w = W - 1; w >= 0; --w) {
            const std::uint64_t dIn = w > 0 ? d[w - 1] >> carryShift : 0;
            const std::uint64_t oIn = w > 0 ? o[w - 1] >> carryShift : 0;
            d[w] = (((d[w] << b) & m_used) | dIn) + add[w];
            o[w] = ((o[w] << b) & m_used) | oIn | (d[w] & m_top);
            d[w] &= ~m_top;
        }
        if (i >= m - 1 && !(o[W - 1] & m_result)) {
            TermHit h;
            const qint64 start = i - m + 1;
            h.first = elements.position(start);
            h.last = elements.position(i);
            const QChar* t = m_term.constData();
            for (qint64 j = 0; j < m; ++j)
                h.matches += m_rules.matches(char16_t(t[j].unicode()), char(s[start + j])) ? 1 : 0;
            out.push_back(h);
        }
    }
    return true;
}

bool TermMatcher::scan(const SearchElements& elements, qint64 startLimit, const std::atomic<bool>* running,
                       std::vector<TermHit>& out) const {
    if (running && !running->load(std::memory_order_relaxed)) return false;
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
    default:
        return true;
    }
}
