// Archive write and read of whole documents.
#include "BenchDocuments.h"
#include "formats/DocumentArchive.h"

#include <benchmark/benchmark.h>

// Times packing a generated document into archive bytes and unpacking it again. Both directions
// build their document before the loop, so generating it is not measured, and the read unpacks the
// same bytes in each pass. The loop results feed the throughput figure, and the write also reports
// its archive size.
static void BM_ArchiveWrite(benchmark::State& state) {
    const FactorDic dic = makeBenchDocument(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out = archiveFactorDic(dic);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The size from the last pass is multiplied by the pass count, since one unchanged document is
    // archived throughout.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["archive_MB"] = double(bytes) / 1e6;
}

static void BM_ArchiveRead(benchmark::State& state) {
    const QByteArray bytes =
        archiveFactorDic(makeBenchDocument(int(state.range(0)), int(state.range(1)), int(state.range(2))));
    for (auto _ : state) {
        FactorDicReadResult r = unarchiveFactorDic(bytes);
        if (!r.ok()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.dic.gSequenceArray.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// rows, columns, trace rows
BENCHMARK(BM_ArchiveWrite)->Args({2000, 50000, 0})->Args({50, 1000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRead)->Args({2000, 50000, 0})->Args({50, 1000, 50})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
