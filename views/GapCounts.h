#pragma once

#include "model/Sequence.h"

#include <QByteArray>

#include <unordered_map>

// The gaps of rows up to a column (Sequence::HiFnCount), kept from one paint to the next: a row drawn again
// at the same or a nearby column counts only the residues in between, not the whole row up to it.
//
// An entry holds its row's residue buffer, so the row's buffer is shared while the entry lasts: an edit of
// the row copies it first and so gives the row another buffer, which makes the entry stale. Entries
// not used during one whole pass (beginPass to beginPass) go, with the buffers they hold.
class GapCounts {
public:
    // HiFnCount(m) of the row.
    qint64 HiFnCount(const Sequence& row, qint64 m);
    void beginPass();

private:
    struct Entry {
        QByteArray residues; // the row's buffer, shared
        qint64 n = 0;        // residues counted
        qint64 gaps = 0;     // gaps among them
    };
    std::unordered_map<const Sequence*, Entry> m_now, m_before;
};
