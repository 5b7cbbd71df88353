#pragma once

#include "analysis/AlignmentCopies.h"
#include "model/FactorDic.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The read alignment's worker body: every shown row placed against the first one, the reference.
namespace ReadAlignment {

struct Settings {
    qint64 W = 10;            // windowLength
    bool useReference = true; // useReference
};

struct Hooks {
    const std::atomic<bool>* gbContinue = nullptr;
    std::function<void(double)> setMyProgressBar;
    std::function<void(const QString&)> alignmentText;          // the status line
    std::function<void(const SequencePtr&)> checkFASTASequence; // a row whose residues hold ">"
};

struct Result {
    bool cancelled = false;
    SequenceArray unplaced; // the reads that found no place, in the order they were tried
};

// alignment: saves the rows and records, orders the reads by identity with the reference, places them
// and restores names, order, traces and records. Works on dic's shown rows; the caller hands it a
// working copy.
Result alignment(FactorDic& dic, const Settings& settings, const Hooks& hooks);

// Step 3: the percent identity of each row with the first over its own columns (rule 0; 0/0 counts
// as 0), rows 1 on sorted by it, descending, equal rows in their order.
SequenceArray orderedReads(const FactorDic& dic);

// The final alert: the names joined by ", ", then " was not aligned." or " were not aligned.".
QString notAlignedMessage(const QStringList& names);

} // namespace ReadAlignment
