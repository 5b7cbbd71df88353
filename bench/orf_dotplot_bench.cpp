// Open reading frames over 2,000 x 50,000 and the dot plot of 100 kb x 100 kb, random DNA without gaps
// (the same rows as `alx_bench orf` and `alx_bench dotplot` time whole, beside EMBOSS getorf, dotmatcher
// and dottup). Argument: threads (0: one per processor).
#include "analysis/DotBlot.h"
#include "analysis/ORFSearch.h"
#include "views/DotBlotPlot.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times two analyses on random DNA: the search for reading frames over many rows, and the dot plot
// of two long sequences, both as a search and as a drawing. The sequences come from generators
// with fixed seeds and are kept after the first request, so runs with different thread counts or
// thresholds work on identical data. Counters report how much was found beside the time, which
// shows whether two runs did the same work.
QByteArray randomDna(std::mt19937& rng, qint64 n) {
    QByteArray s(qsizetype(n), 'A');
    for (char& c : s)
        c = "ACGT"[rng() % 4];
    return s;
}

// Makes 100 million residues once. The array holds shared pointers, so a caller that copies it
// shares the rows and does not duplicate the residues.
const SequenceArray& orfRows() {
    static const SequenceArray rows = [] {
        std::mt19937 rng(16);
        SequenceArray out;
        for (int r = 0; r < 2000; ++r) {
            auto s = std::make_shared<Sequence>();
            s->setgSequence(randomDna(rng, 50000));
            out.push_back(s);
        }
        return out;
    }();
    return rows;
}

void BM_ORFHitsAndLongest(benchmark::State& state) {
    const int threads = int(state.range(0));
    FactorDic dic;
    dic.gSequenceArray = orfRows();
    const CodonTableDic table = CodonTableDic::universal();
    // The translator is given the address of table, so table must live at least as long.
    const CodonTranslator translator(&table);
    const ORFSettings settings = ORFSettings::fromFactorDic(dic, translator, true, false, true);
    qint64 hits = 0;
    for (auto _ : state) {
        const std::vector<ORFRow> rows = ORFSearch::hiFnChanged(dic.gSequenceArray, settings, nullptr, {}, threads);
        const SelectionDicArray longest = ORFSearch::searchLongest(rows, threads);
        // Reset in each pass, so the counter shows the hits of one search and not the sum over all
        // passes.
        hits = 0;
        for (const ORFRow& r : rows)
            hits += qint64(r.starts.size() + r.stops.size() + r.startsR.size() + r.stopsR.size());
        benchmark::DoNotOptimize(longest.data());
    }
    state.counters["residues"] = 2000.0 * 50000;
    state.counters["hits"] = double(hits);
}
// Wall-clock time is used because work done on other threads does not show in the CPU time of the
// calling thread.
BENCHMARK(BM_ORFHitsAndLongest)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::pair<QByteArray, QByteArray>& dotRows() {
    static const std::pair<QByteArray, QByteArray> rows = [] {
        std::mt19937 rng(61);
        // x is drawn in a statement of its own: the order in which function arguments are
        // evaluated is not fixed, and two draws inside one call could swap the sequences.
        QByteArray x = randomDna(rng, 100000);
        return std::pair(x, randomDna(rng, 100000));
    }();
    return rows;
}

void BM_DotLoop(benchmark::State& state) {
    // The first argument is T and the second the thread count, in the order of the Args pairs
    // below.
    const qint64 T = state.range(0);
    DotLoopControl control;
    control.threads = int(state.range(1));
    DotList list;
    for (auto _ : state)
        list = DotBlot::_theLargeLoop(dotRows().first, dotRows().second, 10, T, false, control);
    state.counters["dots"] = double(list.dots);
    state.counters["runs"] = double(list.runs.size());
    // Uses the capacity, so reserved but unused room counts too: 800 runs in room for 1,000 are
    // charged as 1,000. A result without dots is divided by 1 instead of 0.
    state.counters["bytes_per_dot"] =
        double(list.runs.capacity() * sizeof(DotRun)) / double(std::max<qint64>(1, list.dots));
}
BENCHMARK(BM_DotLoop)
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The T 8 plot in line mode, 800 x 800 pixels.
void BM_DotLinePicture(benchmark::State& state) {
    DotLoopControl control;
    control.threads = 0;
    // Searched once before the loop, so only clearing and drawing are timed.
    const DotList list = DotBlot::_theLargeLoop(dotRows().first, dotRows().second, 10, 8, false, control);
    std::vector<quint32> pixels(800 * 800);
    const DotBlotScale scale = DotBlotScale::make(800, 800, 100000, 100000, {1, 100000}, {1, 100000});
    for (auto _ : state) {
        // Every pass draws on the same blank picture, not over the lines of the pass before.
        std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
        DotBlotPlot::drawLines(scale, list.runs, 10, false, 0xffff0000u, pixels.data(), 800, 800, 800);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["runs"] = double(list.runs.size());
}
BENCHMARK(BM_DotLinePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
