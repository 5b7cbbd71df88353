#pragma once

#include "model/Records.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One replacement of a hit's columns by a text.
struct ReplaceEdit {
    FindDicPtr hit;
    bool complementary = false;     // a hit of the complementary strand, replaced by the reverse complement
    qint64 charNo = 0, charNo2 = 0; // the columns replaced
    QByteArray text;
    // Where the text stands once every edit of the row is made (charNo2 = charNo - 1 for an empty text).
    qint64 newCharNo = 0, newCharNo2 = 0;
};

// The edits of one row, in the order they are made: the last columns first, so that the columns of the
// edits still to come stay valid.
struct RowReplace {
    SequencePtr row;
    std::vector<ReplaceEdit> edits;
};

// _replace:to: as a plan over both hit arrays at once: overlapping hits of either strand are replaced once.
struct ReplacePlan {
    QString alert; // the key of the alert when the text cannot be residues; then nothing is planned
    std::vector<RowReplace> rows;
    FindDicArray dropped;     // overlapped by a hit that is replaced: removed, not replaced
    FindDicArray notReplaced; // run past their row's end (across the origin) or belong to no shown row
    bool ok() const { return alert.isEmpty(); }
};

// Plans the replacement of the forward hits by the text and of the complementary hits by its reverse
// complement. Walking each row from its last hit to its first, a hit is replaced unless it overlaps one
// already taken; where a forward and a complementary hit start at the same column, the forward one is taken.
ReplacePlan makeReplacePlan(const SequenceArray& shownRows, const FindDicArray& forward,
                            const FindDicArray& complementary, const QString& replacement);

// The residues of the row once the edits of its plan are made.
QByteArray replacedResidues(const Sequence& row, const RowReplace& plan);
