#pragma once

#include "model/Sequence.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// n dots along one diagonal: windows (x + i, y + i), i < n; x and y are 0-based window starts.
struct DotRun {
    qint32 x = 0;
    qint32 y = 0;
    qint32 n = 0;
    bool operator==(const DotRun& o) const { return x == o.x && y == o.y && n == o.n; }
};

// The dots of one plot as maximal runs, by diagonal (x - y descending... see sortRuns), then by x.
struct DotList {
    std::vector<DotRun> runs;
    qint64 dots = 0;
    bool cancelled = false;     // the running flag was cleared: the dots found until then
    bool budgetReached = false; // stopped at the dot budget: the dots found until then
    void clear() { *this = DotList(); }
};

// More dots than this stop a run as a cancel does.
constexpr qint64 kDotBudget = 200000000;

// How a caller follows and stops the dot loop.
struct DotLoopControl {
    const std::atomic<bool>* gbContinue = nullptr; // goes on while set; none: to the end
    std::function<void(double)> progress;          // at most 100 calls, from one worker thread
    int threads = 1;                               // 0: one per processor
    qint64 budget = kDotBudget;
};

namespace DotBlot {

// _theLargeLoop:dic: every window pair of length W of X and Y with at least T equal positions
// (bytes equal, with bUpperLower also the two cases of a letter). W < 1 or a string shorter than W:
// no dots; T <= 0: every pair.
DotList _theLargeLoop(const QByteArray& X, const QByteArray& Y, qint64 W, qint64 T, bool bUpperLower,
                      const DotLoopControl& control = {});

// Runs sorted by diagonal (x - y) and x, touching runs of a diagonal joined.
void normaliseRuns(std::vector<DotRun>& runs);

// Whether a row is plotted as circular: a circular DNA document, 1 < W <= the row's characters, the row
// spanning the layout (gFrontLenMin .. gSeqLenMax) and at least W residues without gaps.
bool isCircular(const Sequence& row, qint64 gBioProperty, qint64 W, qint64 gFrontLenMin, qint64 gSeqLenMax);
// The residues without "-"; a circular row gets its first W - 1 of them appended.
QByteArray dotString(const Sequence& row, bool circular, qint64 W);

// _setNumbersOf:from:to: the residue numbers of gapless positions from and to, "first ~ last".
QString _setNumbersOf(const Sequence& row, qint64 from, qint64 to, bool gb0UnCount);
// The shown number of a gapless position (past the row's residues: one lap on).
qint64 numberOfPosition(const Sequence& row, qint64 position, bool gb0UnCount);
// _getNumWithHiFn:num: the alignment column of a 1-based gapless position; past the row's residues
// the column lies one lap (the row's characters) beyond.
qint64 _getNumWithHiFn(const Sequence& row, qint64 position);

} // namespace DotBlot
