#pragma once

#include "analysis/TreeBuilder.h"
#include "model/FactorDic.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A tree as the sheet asks for it: the shown rows and the residue kind, taken from the document at the start.
struct TreeRequest {
    std::vector<TreeRow> rows;
    bool nucleotide = true;
    int method = TreeMethod::NeighborJoining;
    int threads = 0; // 0: one per processor
};
// setgSeqArray: the request for the document's shown rows.
TreeRequest makeTreeRequest(const FactorDic& dic, int method);

// A finished tree, or the alert that stopped it, or that it was cancelled. Either of the last two has no tree.
struct TreeOutcome {
    bool cancelled = false;
    QString alert, detail;
    std::shared_ptr<const DistanceTree> tree;
    std::vector<QString> names;
    QString text;
    qint64 saturated = 0;
    QString firstSaturated; // the first saturated pair, "a and b"
    bool ok() const { return !cancelled && alert.isEmpty() && tree; }
};

// The tree of a sheet on a worker thread of its own, with its own running flag. The distance matrix of the last
// rows stays while the sheet is open, so a change of method only joins again. Progress and the outcome are handed
// to the callbacks on the worker thread; the caller forwards them to the main thread.
class TreeJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(TreeOutcome)>;

    TreeJob() = default;
    ~TreeJob(); // cancels and joins
    TreeJob(const TreeJob&) = delete;
    TreeJob& operator=(const TreeJob&) = delete;

    // Distances and tree of the request's rows; false when a job is running or no thread could start.
    bool start(TreeRequest request, Progress progress, Finished finished);
    // The tree of the kept matrix by another method; false as start, or when no matrix is kept.
    bool rejoin(int method, Progress progress, Finished finished);
    // Both steps on the calling thread.
    static TreeOutcome run(const TreeRequest& request, const std::atomic<bool>& running, const Progress& progress,
                           std::shared_ptr<const DistanceMatrix>* keep = nullptr);

    void cancel() { m_gbContinue.store(false); }
    bool gbContinue() const { return m_gbContinue.load(); }
    bool isRunning() const { return m_running.load(); }
    bool hasMatrix() const;
    // The sheet closes: the matrix goes.
    void dropMatrix();
    void wait();

private:
    bool launch(std::function<TreeOutcome()> work, Finished finished);
    static TreeOutcome joinMatrix(const DistanceMatrix& matrix, const std::vector<QString>& names, int method,
                                  int threads, const std::atomic<bool>& running, const Progress& progress);

    std::atomic<bool> m_gbContinue{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex; // start and wait
    std::thread m_thread;
    mutable std::mutex m_matrixMutex; // the kept matrix, written by the worker
    std::shared_ptr<const DistanceMatrix> m_matrix;
    std::vector<QString> m_names;
    TreeOutcome m_distanceNotes; // the kept matrix's saturation
    int m_threads = 0;
};
