// One-row changes with their undo snapshot on a large document, and the undo and redo of such a step.
// Times are measured per step; memory is what the allocator holds in addition after each part of a
// step (small blocks and mapped ones, as mallinfo2 counts them), averaged over the steps.
#include "BenchDocuments.h"
#include "document/SnapshotUndo.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 2000, kColumns = 50000, kTraceRows = 500, kSamples = 12000;

double heapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
#else
    return 0;
#endif
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

FactorDic& document() {
    static FactorDic dic = makeBenchDocument(kRows, kColumns, kTraceRows, kSamples);
    return dic;
}

// 10,000 rows x 100,000 columns: 1 GB of residues.
FactorDic& bigDocument() {
    static FactorDic dic = makeBenchDocument(10000, 100000);
    return dic;
}

// Replaces one residue of a row by another: rows below kTraceRows are trace reads, whose peak positions change too.
void editRow(FactorDic& dic, bool traceRow, qint64 step) {
    const qint64 rows = qint64(dic.gSequenceArray.size());
    const qint64 row = traceRow ? step % kTraceRows : kTraceRows + step % (rows - kTraceRows);
    Sequence& s = *dic.gSequenceArray[size_t(row)];
    const qint64 at = (step * 7919) % s.gSequence().size();
    s.replaceCharactersInRange(at, 1, s.gSequence().at(int(at)) == 'A' ? "C" : "A");
}

// Argument: 0 edits plain rows, 1 trace reads, 2 plain rows of the 1 GB document.
void BM_ChangeWithSnapshot(benchmark::State& state) {
    const bool big = state.range(0) == 2;
    FactorDic& dic = big ? bigDocument() : document();
    const bool traceRow = state.range(0) == 1;
    SnapshotUndo undo;
    const Clock::time_point first = Clock::now();
    undo.changeWillOccur(dic); // the first snapshot links every row
    state.counters["first_snapshot_ms"] = ms(Clock::now() - first);

    std::vector<double> times;
    times.reserve(size_t(state.max_iterations));
    qint64 step = 0;
    double snapshotBytes = 0, editBytes = 0;
    for (auto _ : state) {
        const double h0 = heapInUse();
        const Clock::time_point t0 = Clock::now();
        undo.changeWillOccur(dic);
        const Clock::time_point t1 = Clock::now();
        const double h1 = heapInUse();
        const Clock::time_point t2 = Clock::now();
        editRow(dic, traceRow, step++);
        const Clock::time_point t3 = Clock::now();
        snapshotBytes += h1 - h0;
        editBytes += heapInUse() - h1;
        const Clock::duration d = (t1 - t0) + (t3 - t2);
        state.SetIterationTime(std::chrono::duration<double>(d).count());
        times.push_back(ms(d));
    }
    const double steps = double(std::max<qint64>(step, 1));
    state.counters["median_ms"] = median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    // The snapshot's own memory, and the buffers the edit detached (the old ones stay in the snapshot).
    state.counters["snapshot_KB_per_step"] = snapshotBytes / steps / 1024;
    state.counters["edit_KB_per_step"] = editBytes / steps / 1024;
    state.counters["new_KB_per_step"] = (snapshotBytes + editBytes) / steps / 1024;
    state.counters["snapshots"] = double(undo.count());
}

void BM_UndoRedo(benchmark::State& state) {
    FactorDic& dic = document();
    const bool traceRow = state.range(0) != 0;
    SnapshotUndo undo;
    undo.changeWillOccur(dic);
    std::vector<double> undoTimes, redoTimes;
    qint64 step = 0;
    for (auto _ : state) {
        undo.changeWillOccur(dic);
        editRow(dic, traceRow, step++);
        const Clock::time_point t0 = Clock::now();
        const bool undone = undo.myUndo(dic);
        const Clock::time_point t1 = Clock::now();
        const bool redone = undo.myRedo(dic);
        const Clock::time_point t2 = Clock::now();
        if (!undone || !redone) state.SkipWithError("undo or redo refused");
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        undoTimes.push_back(ms(t1 - t0));
        redoTimes.push_back(ms(t2 - t1));
    }
    state.counters["undo_median_ms"] = median(undoTimes);
    state.counters["redo_median_ms"] = median(redoTimes);
    state.counters["undo_max_ms"] = undoTimes.empty() ? 0 : *std::max_element(undoTimes.begin(), undoTimes.end());
    state.counters["redo_max_ms"] = redoTimes.empty() ? 0 : *std::max_element(redoTimes.begin(), redoTimes.end());
}

} // namespace

BENCHMARK(BM_ChangeWithSnapshot)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedo)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
