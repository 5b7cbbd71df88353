/*
 * Keeps a running gap count per row and corrects it by the stretch between the old and new column.
 * An entry moves from m_before to m_now when its row is asked for.
 */
#include "views/GapCounts.h"

#include "platform/ByteCount.h"

#include <algorithm>

qint64 GapCounts::HiFnCount(const Sequence& row, qint64 m) {
    const QByteArray& residues = row.gSequence();
    const qint64 n = std::clamp<qint64>(m - qint64(row.gFrontSpace()), 0, residues.size());
    if (n == 0) return 0;
    auto it = m_now.find(&row);
    if (it == m_now.end()) {
        auto old = m_before.find(&row);
        if (old != m_before.end()) {
            it = m_now.emplace(&row, std::move(old->second)).first;
            m_before.erase(old);
        }
    }
    const char* p = residues.constData();
    if (it != m_now.end() && it->second.residues.constData() == p && it->second.residues.size() == residues.size()) {
        Entry& e = it->second;
        // After counting 100 residues, a request for 120 adds the gaps in the next 20, and one for
        // 90 subtracts those in the last 10.
        if (n >= e.n)
            e.gaps += countByte(p + e.n, n - e.n, '-');
        else
            e.gaps -= countByte(p + n, e.n - n, '-');
        e.n = n;
        return e.gaps;
    }
    Entry& e = m_now[&row];
    e.residues = residues;
    e.n = n;
    e.gaps = countByte(p, n, '-');
    return e.gaps;
}

void GapCounts::beginPass() {
    m_before = std::move(m_now);
    m_now.clear();
}
