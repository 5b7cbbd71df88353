#pragma once

#include "analysis/BioFunctions.h"
#include "analysis/TermSearch.h"
#include "document/FindSheet.h"
#include "document/WorkerThread.h"

#include <atomic>
#include <functional>
#include <optional>

// A find as the find button starts it: the settings it records and the values it searches, taken from
// the sheet and the document at the start, so that it can run on a worker thread.
struct FindRequest {
    QString alert;         // the key of the alert that stops the find before it starts ("andString"), else empty
    FindSheetValues sheet; // the sheet after findPercentAndNum:, to show again

    // Recorded into the document when the find has run to its end.
    QString gFindTerm1, gFindTerm2; // as typed
    qint64 gFindMatrix = 0;
    qint64 gFindNum1 = 0, gFindNum2 = 0;
    double gFindPercent1 = 100.0;
    bool gFindWithX = false, gFindHiFn = true, gFindWithCode = true, findWithCodeOnlyTerm = false, gFindComp = true;

    // Searched.
    QString term1, term2; // term 1 cut to its 3' end when asked; term 2 too, unless it is the replacement
    TermSearchSettings settings;
    std::vector<TermSearchRow> rows;

    bool ok() const { return alert.isEmpty(); }
    // Writes the recorded settings into the dictionary.
    void recordInto(FactorDic& dic) const;
};

// The hits of a find, or that it was cancelled (then it has none and changes nothing).
struct FindOutcome {
    bool cancelled = false;
    std::optional<FindResult> hits;
    qint64 count() const { return hits ? qint64(hits->F.size() + hits->R.size()) : 0; }
};

// What follows the hits when they are recorded (the button of the "Found" alert).
enum class FindFollowUp { None, MakeBoxes };

// How applying a find went.
enum class FindApplied {
    Cancelled, // nothing changed
    Stale,     // the rows changed while the find ran: nothing changed, the find should run again
    NotFound,  // the settings were recorded, no hit: alert "notFound"
    Found,     // the hits were recorded in one undo step
};

// The find driver of the document, without its sheet: what the find button runs, the stepping through hits,
// clearing, hits to boxes, trimming around hits and the palindrome test.
namespace FindEngine {

// endFindWindow: and doFind up to the search: the request, or one with an alert when the find cannot start.
// Modes 2 and 4 (library and repeat finds) take their settings and rows from it (document/LibraryFind.h).
FindRequest makeFindRequest(const FactorDic& dic, const FindSheetValues& sheet);

// The search of a request; runs on any thread. A cleared running flag cancels it: no hits.
FindOutcome runFind(const FindRequest& request, const std::atomic<bool>& gbContinue,
                    const std::function<void(double)>& progress = {}, int threads = 0);

// Records a finished find on the main thread: the settings, and with hits, in one undo bracket, the hits
// (mode 3 first empties both arrays), both arrays sorted by charNo, and the follow-up.
FindApplied applyFind(FactorDic& dic, BioFunctions::Document& document, const FindRequest& request,
                      const FindOutcome& outcome, FindFollowUp followUp = FindFollowUp::None);

// nextFound: the position in the joined hit list (forward hits, then complementary ones) after a step
// forward (tag 0) or back (any other tag), wrapping; none when there is no hit.
std::optional<qint64> nextFound(qint64 gFoundNum, qint64 tag, qint64 countF, qint64 countR);
// The hit at a position of the joined list, or null.
FindDicPtr foundAt(const FactorDic& dic, qint64 position);

// clearFindResults: empties both hit arrays (no undo step).
void clearFindResults(FactorDic& dic);

// checkPalindrome: whether the residues of a record, gaps removed, pair with their reverse complement.
bool checkPalindrome(const SelectionDic& record);

// _copyDicFrom: a box with the entries of a hit.
BoxDicPtr _copyDicFrom(const FindDic& hit);
// "make BOX": a box for every hit, commented "Find result (Fw)" or "Find result (Rv)", appended to gBoxArray.
void makeFindBoxes(FactorDic& dic, const FindDicArray& forward, const FindDicArray& complementary);

// One row's part of trimming around hits: the columns to delete before the first hit (the residues behind
// keep their columns) and after the last one; a range with from > to deletes nothing.
struct TrimEdit {
    SequencePtr row;
    qint64 leadFrom = 0, leadTo = -1;
    qint64 trailFrom = 0, trailTo = -1;
};
// _trimOuter:and:deleteSearchTerm:trim: without the deletions: the edits for the rows with at least 10 "N"
// that have residues outside two different hits; empty when no row can be trimmed (or not nucleotides).
std::vector<TrimEdit> _trimOuter(const FactorDic& dic, const FindDicArray& forward, const FindDicArray& complementary,
                                 bool deleteSearchTerm);

} // namespace FindEngine

// A find on a worker thread of its own, with its own running flag. Progress and the outcome are handed to
// the callbacks on the worker thread; the caller forwards them to the main thread.
class FindJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(FindOutcome)>;

    // Starts the search of the request; false when a search is running already or the request cannot start.
    bool start(FindRequest request, Progress progress, Finished finished, int threads = 0);
    // Clears the running flag: the search ends soon and reports itself cancelled.
    void cancel() { m_worker.cancel(); }
    bool gbContinue() const { return m_worker.gbContinue(); }
    bool isRunning() const { return m_worker.isRunning(); }
    // Waits for the worker to end.
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker; // cancels and joins when the job goes
};
