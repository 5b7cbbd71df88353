#pragma once

#include "analysis/BioFunctions.h"
#include "analysis/DotBlot.h"
#include "document/WorkerJob.h"
#include "model/FactorDic.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// A dot plot as the start button takes it (setStates and setSequences:): the two rows, their strings and
// the values of the run, so that it can run on a worker thread.
struct DotBlotRequest {
    SequencePtr gSequenceX, gSequenceY;
    QByteArray gSeqX, gSeqY; // gapless, with the circular extension
    bool gbPlasmidCheckX = false, gbPlasmidCheckY = false;
    bool gbFwdCheck = true, gbCompCheck = false;
    bool bUpperLower = false;
    qint64 giFirstText = 0;  // T
    qint64 giSecondText = 0; // W

    // The strings of the chosen rows; circularity of both rows by one rule, with this W.
    static DotBlotRequest make(const FactorDic& dic, const SequencePtr& x, const SequencePtr& y, qint64 T, qint64 W,
                               bool forward, bool complement);
};

// The two dot lists of a run.
struct DotBlotOutcome {
    DotList gDotArray, gDotArrayCom;
    bool cancelled = false;
    bool budgetReached = false;
};

// Reads a whole number of the threshold or window field, the same in every locale (blanks around it
// allowed); none when the text is no number.
std::optional<qint64> dotBlotNumber(const QString& text);

// blot: the dot loops of a request (forward, complementary); runs on any thread.
DotBlotOutcome runDotBlot(const DotBlotRequest& request, const DotLoopControl& control);

// _setDicToArray: the shown range pair as two records (X first) of the kind R appended to an array, each
// commenting the other's numbers and row, in one undo step. The ranges are 1-based gapless positions.
template <class R>
void _setDicToArray(std::vector<std::shared_ptr<R>>& array, BioFunctions::Document& document,
                    const DotBlotRequest& request, qint64 xFrom, qint64 xLength, qint64 yFrom, qint64 yLength,
                    bool gb0UnCount);

// The dot plot on a worker thread of its own, with its own running flag. Progress and the outcome are handed
// to the callbacks on the worker thread; the caller forwards them to the main thread.
class DotBlotJob : public WorkerJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(DotBlotOutcome)>;

    bool start(DotBlotRequest request, Progress progress, Finished finished, int threads = 0);
};
