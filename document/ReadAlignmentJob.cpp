/*
 * Trims and aligns reads on private copies of the shown rows, so the long computation leaves the
 * live document alone. makeAlignmentRequest pairs each live row with its copy at the same index;
 * trimCopy and runAlignment change only the copies. applyTrim and applyAlignment carry the results
 * back through that pairing, each in one undo step. ReadAlignmentJob runs the alignment on a
 * worker and hands over the outcome, which the caller must still apply.
 */
#include "document/ReadAlignmentJob.h"

#include "analysis/ReadTrimming.h"

#include <QElapsedTimer>

#include <unordered_map>

namespace {
using CopyMap = std::unordered_map<const Sequence*, SequencePtr>;

// Copies the records whose row is a key of the map and points each copy at the mapped row. Records
// of other rows are left out, and the originals are not changed.
template <class R>
std::vector<std::shared_ptr<R>> recordsOf(const std::vector<std::shared_ptr<R>>& from, const CopyMap& rows) {
    std::vector<std::shared_ptr<R>> out;
    for (const auto& r : from) {
        auto it = rows.find(r->Sequence.get());
        if (it == rows.end()) continue;
        auto c = std::make_shared<R>(*r);
        c->Sequence = it->second;
        out.push_back(std::move(c));
    }
    return out;
}

// The array without the records of the mapped rows, then the other side's records of them.
template <class R>
void replaceRecords(std::vector<std::shared_ptr<R>>& live, const std::vector<std::shared_ptr<R>>& work,
                    const CopyMap& liveOf, const std::unordered_map<const Sequence*, bool>& liveRows) {
    // Records of rows outside the request stay and keep their order; the ones brought back follow
    // them.
    std::erase_if(live, [&](const std::shared_ptr<R>& r) { return liveRows.count(r->Sequence.get()) > 0; });
    const auto back = recordsOf(work, liveOf);
    live.insert(live.end(), back.begin(), back.end());
}
} // namespace

// Pairs by index, since workRows and liveRows are filled together. Gives an empty pointer for a
// row that is not one of the copies.
SequencePtr AlignmentRequest::liveRowOf(const SequencePtr& workRow) const {
    for (size_t k = 0; k < workRows.size(); ++k)
        if (workRows[k] == workRow) return liveRows[k];
    return {};
}

namespace ReadAlignmentEngine {

AlignmentRequest makeAlignmentRequest(const FactorDic& live, const ReadAlignment::Settings& settings) {
    AlignmentRequest r;
    r.settings = settings;
    r.work = std::make_shared<FactorDic>();
    FactorDic& w = *r.work;
    // The settings by value; the arrays start empty and take the copies.
    w = live;
// The assignment also copied the pointers to the live records. Clearing the arrays drops them from
// w alone, so that work on w cannot reach the document's objects.
#define ALX_EMPTY(k, type) w.k.clear();
    ALX_RECORD_ARRAY_KEYS(ALX_EMPTY)
#undef ALX_EMPTY
    CopyMap copyOf;
    for (const SequencePtr& s : live.gSequenceArray) {
        SequencePtr c = s->copyWithZone();
        copyOf[s.get()] = c;
        r.liveRows.push_back(s);
        r.workRows.push_back(c);
    }
    w.gSequenceArray = r.workRows;
    w.gSuperSeqArray = r.workRows;
    w.gBoxArray = recordsOf(live.gBoxArray, copyOf);
    w.gSelectedDicArray = recordsOf(live.gSelectedDicArray, copyOf);
    w.gFindDicArrayF = recordsOf(live.gFindDicArrayF, copyOf);
    w.gFindDicArrayR = recordsOf(live.gFindDicArrayR, copyOf);
    return r;
}

bool trimCopy(AlignmentRequest& request, const std::function<bool(const SequencePtr&)>& prompt,
              const std::function<void(double)>& progress) {
    ReadTrimming::TrimCallbacks cb;
    cb.setMyProgressBar = progress;
    // The trimmer knows only the copies, so the prompt is given the live row instead. Without a
    // prompt the answer is false.
    cb.deleteAllTrimedSequence = [&](const SequencePtr& workRow) {
        return prompt ? prompt(request.liveRowOf(workRow)) : false;
    };
    return ReadTrimming::trim(*request.work, request.settings.W, cb);
}

// Only the selection comes back from a trim: the live selection is replaced as a whole and names
// are deselected. Residues stay as they are.
void applyTrim(FactorDic& live, BioFunctions::Document& document, const AlignmentRequest& request) {
    CopyMap liveOf;
    for (size_t k = 0; k < request.workRows.size(); ++k)
        liveOf[request.workRows[k].get()] = request.liveRows[k];
    document.changeWillOccur();
    for (const SequencePtr& s : request.liveRows)
        s->setNameSelected(false);
    live.gSelectedDicArray = recordsOf(request.work->gSelectedDicArray, liveOf);
    document.changeHadOccur();
}

AlignmentOutcome runAlignment(AlignmentRequest& request, bool deleteTrimmed, const ReadAlignment::Hooks& hooks) {
    FactorDic& w = *request.work;
    // Has to come before the alignment, which then works on the shortened rows.
    if (deleteTrimmed) ReadTrimming::deleteTrimRanges(w);
    const ReadAlignment::Result r = ReadAlignment::alignment(w, request.settings, hooks);
    AlignmentOutcome out;
    out.cancelled = r.cancelled;
    // Names are taken by value, so the outcome does not depend on the working rows.
    for (const SequencePtr& s : r.unplaced)
        out.unplaced.push_back(s->gSequenceName());
    return out;
}

bool applyAlignment(FactorDic& live, BioFunctions::Document& document, const AlignmentRequest& request,
                    const AlignmentOutcome& outcome) {
    // Compares row pointers in order: a row added, removed, replaced or moved since the request
    // makes the result unusable, and it is refused before an undo step opens.
    if (outcome.cancelled || live.gSequenceArray != request.liveRows) return false;
    CopyMap liveOf;
    std::unordered_map<const Sequence*, bool> liveRows;
    for (size_t k = 0; k < request.workRows.size(); ++k) {
        liveOf[request.workRows[k].get()] = request.liveRows[k];
        liveRows[request.liveRows[k].get()] = true;
    }
    document.changeWillOccur();
    // Values are written into the existing row objects rather than swapping the objects, so other
    // arrays and records that point to these rows remain valid.
    for (size_t k = 0; k < request.workRows.size(); ++k) {
        const Sequence& from = *request.workRows[k];
        Sequence& to = *request.liveRows[k];
        to.setgSequenceName(from.gSequenceName());
        to.setgSequence(from.gSequence());
        to.setgFrontSpace(from.gFrontSpace());
        to.setgStartNumber(from.gStartNumber());
        to.setNameSelected(from.bNameSelected());
        to.setgSequenceDic(from.gSequenceDic());
        to.setPosition(from.Position());
        to.setA(from.A());
        to.setC(from.C());
        to.setG(from.G());
        to.setT(from.T());
    }
    const FactorDic& w = *request.work;
    replaceRecords(live.gBoxArray, w.gBoxArray, liveOf, liveRows);
    replaceRecords(live.gSelectedDicArray, w.gSelectedDicArray, liveOf, liveRows);
    replaceRecords(live.gFindDicArrayF, w.gFindDicArrayF, liveOf, liveRows);
    replaceRecords(live.gFindDicArrayR, w.gFindDicArrayR, liveOf, liveRows);
    document.changeHadOccur();
    return true;
}

} // namespace ReadAlignmentEngine

bool ReadAlignmentJob::start(std::shared_ptr<AlignmentRequest> request, bool deleteTrimmed, Progress progress,
                             Status status, std::function<void(SequencePtr)> checkFASTASequence, Finished finished) {
    if (!request) return false;
    // Shared by both closures: the body returns nothing and writes its result here, and the
    // finishing closure moves it out.
    auto outcome = std::make_shared<AlignmentOutcome>();
    auto body = [request = std::move(request), deleteTrimmed, progress = std::move(progress),
                 status = std::move(status), check = std::move(checkFASTASequence),
                 outcome](const std::atomic<bool>& gbContinue) {
        QElapsedTimer clock;
        clock.start();
        // Starting at -1000 lets the first report through at once: at 0 ms the difference is
        // already 1000, above the 50 needed.
        qint64 lastProgress = -1000, lastStatus = -1000;
        QString pending;
        ReadAlignment::Hooks hooks;
        hooks.gbContinue = &gbContinue;
        hooks.setMyProgressBar = [&](double f) {
            const qint64 now = clock.elapsed();
            // Passes at most one report per 50 ms, but a fraction of 0 always goes through, so a
            // restart of the bar is not lost.
            if (progress && (f == 0 || now - lastProgress >= 50)) {
                lastProgress = now;
                progress(f);
            }
        };
        hooks.alignmentText = [&](const QString& text) {
            // A newer text replaces one still held back. With texts at 0, 20 and 40 ms, the first
            // is sent at once and only the third remains pending.
            pending = text;
            const qint64 now = clock.elapsed();
            if (status && now - lastStatus >= 50) {
                lastStatus = now;
                status(pending);
                pending.clear();
            }
        };
        if (check) hooks.checkFASTASequence = [&](const SequencePtr& s) { check(s); };
        *outcome = ReadAlignmentEngine::runAlignment(*request, deleteTrimmed, hooks);
        // Sends the last text if the interval held it back; clear() leaves the string null once a
        // text has gone out.
        if (status && !pending.isNull()) status(pending);
    };
    return m_worker.start(std::move(body), [outcome, finished = std::move(finished)] {
        if (finished) finished(std::move(*outcome));
    });
}
