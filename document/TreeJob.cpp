/*
 * Computes a distance tree on one worker thread and hands the outcome to a callback there. A full
 * job measures the distances and then joins them into a tree; its matrix is kept, so that a later
 * job can go straight to the joining with another method. One atomic flag tells the calculation to
 * go on, the other bars a second job while one runs. One mutex orders starting and waiting, and
 * another guards the matrix that the worker stores.
 */
#include "document/TreeJob.h"

#include "analysis/BioFunctions.h"

#include <system_error>

TreeRequest makeTreeRequest(const FactorDic& dic, int method) {
    TreeRequest r;
    r.nucleotide = BioProperty::isNucleotide(dic.gBioProperty);
    r.method = method;
    r.rows.reserve(dic.gSequenceArray.size());
    for (const SequencePtr& s : dic.gSequenceArray)
        r.rows.push_back({s->gSequenceName(), s->gSequence(), s->gFrontSpace()});
    return r;
}

namespace {
// The distances take a small part of the time; the joining the rest.
constexpr double kDistanceShare = 0.2;
} // namespace

TreeOutcome TreeJob::joinMatrix(const DistanceMatrix& matrix, const std::vector<QString>& names, int method,
                                int threads, const std::atomic<bool>& running, const Progress& progress) {
    TreeOutcome out;
    std::optional<DistanceTree> tree = TreeBuilder::make(method)->build(
        matrix, &running,
        [&progress](double f) {
            // Joining takes up the bar where the distances left it: f = 0.5 is reported as 0.2 +
            // 0.8 * 0.5 = 0.6. A rejoin uses the same scale, so its bar begins at 0.2.
            if (progress) progress(kDistanceShare + (1 - kDistanceShare) * f);
        },
        threads);
    // A cancel that lands after the last joining step still counts: the complete tree is thrown
    // away.
    if (!tree || !running.load()) {
        out.cancelled = true;
        return out;
    }
    // The text has to be made before the next line moves the tree away.
    out.text = treeText(*tree, names);
    out.tree = std::make_shared<const DistanceTree>(std::move(*tree));
    out.names = names;
    return out;
}

TreeOutcome TreeJob::run(const TreeRequest& request, const std::atomic<bool>& running, const Progress& progress,
                         std::shared_ptr<const DistanceMatrix>* keep) {
    TreeOutcome out;
    const DistanceOutcome d = TreeDistance::_getDistance(
        request.rows, request.nucleotide, &running,
        [&progress](double f) {
            if (progress) progress(kDistanceShare * f);
        },
        request.threads);
    if (d.cancelled) {
        out.cancelled = true;
        return out;
    }
    if (!d.ok()) {
        out.alert = d.alert;
        out.detail = d.detail;
        return out;
    }
    // Handed over before the joining, so the caller holds the matrix even when the joining is then
    // cancelled.
    if (keep) *keep = d.matrix;
    std::vector<QString> names;
    names.reserve(request.rows.size());
    for (const TreeRow& r : request.rows)
        names.push_back(r.name);
    out = joinMatrix(*d.matrix, names, request.method, request.threads, running, progress);
    // The assignment above replaced the whole outcome, so the saturation can be filled in only
    // after it.
    out.saturated = d.saturated;
    if (d.saturated > 0)
        out.firstSaturated =
            QStringLiteral("%1 and %2")
                .arg(request.rows[size_t(d.firstSaturatedI)].name, request.rows[size_t(d.firstSaturatedJ)].name);
    return out;
}

// Cancelling first keeps the wait short. The join is needed because destroying a std::thread that
// is still joinable terminates the program.
TreeJob::~TreeJob() {
    cancel();
    wait();
}

// Callers hold m_mutex and have seen m_running false. The previous thread may still be inside its
// finished callback then, and the join waits for it; a callback must therefore not start the next
// job from the worker thread itself.
bool TreeJob::launch(std::function<TreeOutcome()> work, Finished finished) {
    if (m_thread.joinable()) m_thread.join();
    // Set before the thread exists, so the work does not begin as cancelled and a later cancel()
    // is not overwritten.
    m_gbContinue.store(true);
    m_running.store(true);
    try {
        m_thread = std::thread([this, work = std::move(work), finished = std::move(finished)] {
            TreeOutcome outcome = work();
            m_gbContinue.store(false);
            // Cleared before the callback, so that whoever it informs finds isRunning() false.
            m_running.store(false);
            if (finished) finished(std::move(outcome));
        });
    } catch (const std::system_error&) {
        m_gbContinue.store(false);
        m_running.store(false);
        return false;
    }
    return true;
}

bool TreeJob::start(TreeRequest request, Progress progress, Finished finished) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load()) return false;
    m_matrix.reset();
    m_names.clear();
    m_threads = request.threads;
    return launch(
        [this, request = std::move(request), progress = std::move(progress)] {
            std::shared_ptr<const DistanceMatrix> kept;
            TreeOutcome out = run(request, m_gbContinue, progress, &kept);
            if (kept && !out.cancelled) {
                const std::lock_guard<std::mutex> keepLock(m_matrixMutex);
                m_matrix = std::move(kept);
                m_names.clear();
                for (const TreeRow& r : request.rows)
                    m_names.push_back(r.name);
                m_distanceNotes.saturated = out.saturated;
                m_distanceNotes.firstSaturated = out.firstSaturated;
            }
            return out;
        },
        std::move(finished));
}

bool TreeJob::rejoin(int method, Progress progress, Finished finished) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load()) return false;
    std::shared_ptr<const DistanceMatrix> matrix;
    std::vector<QString> names;
    TreeOutcome notes;
    {
        const std::lock_guard<std::mutex> keepLock(m_matrixMutex);
        // The shared pointer copied here keeps the matrix alive for the whole job, even if
        // dropMatrix() is called meanwhile.
        matrix = m_matrix;
        names = m_names;
        notes = m_distanceNotes;
    }
    if (!matrix) return false;
    return launch(
        [this, matrix, names, notes, method, progress = std::move(progress)] {
            TreeOutcome out = joinMatrix(*matrix, names, method, m_threads, m_gbContinue, progress);
            out.saturated = notes.saturated;
            out.firstSaturated = notes.firstSaturated;
            return out;
        },
        std::move(finished));
}

bool TreeJob::hasMatrix() const {
    const std::lock_guard<std::mutex> lock(m_matrixMutex);
    return bool(m_matrix);
}

void TreeJob::dropMatrix() {
    const std::lock_guard<std::mutex> lock(m_matrixMutex);
    m_matrix.reset();
    m_names.clear();
}

void TreeJob::wait() {
    // The worker's own code locks m_matrixMutex but not m_mutex, so it can finish while this
    // thread joins it holding the lock.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable()) m_thread.join();
}
