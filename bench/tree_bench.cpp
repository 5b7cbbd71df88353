// Distance trees of 2,000 related rows of 1,500 columns (one ancestor, 2 % of the columns changed per row, no gaps):
// the distances, neighbour joining, UPGMA and the radial layout with its repelled labels.
#include "analysis/TreeBuilder.h"
#include "views/TreeView.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// Times the stages of a distance tree one by one: the distances, the joining by either method, and
// the radial layout. The rows and their matrix are made once and kept, so a later stage starts
// from the finished result of the earlier one and its time stands alone. All rows descend from one
// random ancestor with scattered substitutions, and the fixed seed makes them the same in every
// run.
constexpr int kRows = 2000, kColumns = 1500;

const std::vector<TreeRow>& rows() {
    static const std::vector<TreeRow> r = [] {
        std::mt19937 rng(1);
        static const char bases[] = "ACGT";
        QByteArray ancestor(kColumns, 'A');
        for (char& c : ancestor)
            c = bases[rng() % 4];
        std::vector<TreeRow> out;
        for (int i = 0; i < kRows; ++i) {
            QByteArray row = ancestor;
            // One column in 50 changes, about 30 per row. The step of 1 to 3 places, modulo 4,
            // never returns to the same base: 'T' is at 3, and a draw of 2 gives (3 + 1 + 2) % 4 =
            // 2, which is 'G'.
            for (char& c : row)
                if (rng() % 50 == 0) c = bases[(std::strchr(bases, c) - bases + 1 + rng() % 3) % 4];
            out.push_back({QStringLiteral("row%1").arg(i), row, 0});
        }
        return out;
    }();
    return r;
}

const DistanceMatrix& matrix() {
    // The static pointer keeps the matrix alive, so the returned reference stays valid after the
    // rest of the result is gone.
    static const std::shared_ptr<const DistanceMatrix> m = TreeDistance::_getDistance(rows(), true).matrix;
    return *m;
}

void BM_Distances(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeDistance::_getDistance(rows(), true));
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Distances)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Join(benchmark::State& state) {
    // Fetched before the loop, so the distances are not timed; the making of the builder is, in
    // every pass.
    const DistanceMatrix& m = matrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeBuilder::make(int(state.range(0)))->build(m));
    state.SetLabel(state.range(0) == TreeMethod::UPGMA ? "UPGMA" : "NJ");
}
BENCHMARK(BM_Join)
    ->Arg(TreeMethod::NeighborJoining)
    ->Arg(TreeMethod::UPGMA)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RadialLayout(benchmark::State& state) {
    // The tree is joined once, outside the timing, and the view shares it as a constant.
    auto tree = std::make_shared<const DistanceTree>(*TreeBuilder::make(TreeMethod::NeighborJoining)->build(matrix()));
    std::vector<QString> names;
    for (const TreeRow& r : rows())
        names.push_back(r.name);
    // Fixed text sizes keep the layout independent of the installed fonts. The view takes the
    // address, so metrics must be declared first.
    const FixedTextMetrics metrics(7.5, 17);
    TreeView view(&metrics);
    view.setTree(tree, names);
    // Benchmark arguments are whole numbers, so the zoom is given in tenths: 10 means 1.0 and 25
    // means 2.5.
    view.setZoom(double(state.range(0)) / 10);
    for (auto _ : state) {
        view.reDrawRect(QRectF(0, 0, 1200, 900));
        benchmark::DoNotOptimize(view.drawRect(view.frame()));
    }
    state.counters["passes"] = view.repellingPasses();
}
BENCHMARK(BM_RadialLayout)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
