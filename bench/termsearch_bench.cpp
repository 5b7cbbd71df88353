// A 20-residue term with 2 mismatches on both strands over 2,000 rows of 50,000 columns (gaps skipped),
// beside EMBOSS fuzznuc -pmismatch 2 -complement Y on the same rows.
#include "BenchDocuments.h"
#include "analysis/NucleotideCode.h"
#include "analysis/TermSearch.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 2000, kColumns = 50000;
const QString kTerm = QStringLiteral("GATTACAGGCTTAACGTCAG");
constexpr double kPercent = 90.0; // 18 of 20

// The bench document, with the term (one residue changed) planted into every 20th row and its reverse
// complement into every 20th row after those, so that both strands have hits.
const FactorDic& document() {
    static const FactorDic dic = [] {
        FactorDic d = makeBenchDocument(kRows, kColumns);
        QByteArray site = kTerm.toLatin1();
        site[7] = 'T';
        const QByteArray reverse = NucleotideCode::setComplement(site);
        for (int r = 0; r < kRows; r += 10)
            d.gSequenceArray[size_t(r)]->gSequence().replace(1000 + r, site.size(), r % 20 ? reverse : site);
        return d;
    }();
    return dic;
}

double residues() {
    double n = 0;
    for (const SequencePtr& s : document().gSequenceArray)
        n += double(s->gSequence().size());
    return n;
}

// Argument: threads, 0 for one per processor.
void BM_FindTerm(benchmark::State& state) {
    const FactorDic& dic = document();
    const TermSearchSettings settings = TermSearchSettings::fromFactorDic(dic, kPercent, 0);
    const std::vector<TermSearchRow> rows = snapshotRows(dic.gSequenceArray);
    SearchControl control;
    control.threads = int(state.range(0));
    size_t hits = 0;
    for (auto _ : state) {
        const std::optional<FindResult> r = TermSearch(settings).FindTerm(rows, kTerm, {}, control);
        hits = r ? r->F.size() + r->R.size() : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.counters["Mb_columns"] = residues() / 1e6;
    state.counters["Mb_per_s"] = benchmark::Counter(residues() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The same rows as FASTA through fuzznuc (it skips the gaps too), written to a file.
void BM_Fuzznuc(benchmark::State& state) {
    const QString fuzznuc = QStandardPaths::findExecutable(QStringLiteral("fuzznuc"));
    if (fuzznuc.isEmpty()) {
        state.SkipWithError("EMBOSS fuzznuc is not on PATH");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("rows.fas")), out = dir.filePath(QStringLiteral("hits.txt"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    for (const SequencePtr& s : document().gSequenceArray)
        file.write(">" + s->gSequenceName().toLatin1() + "\n" + s->gSequence() + "\n");
    file.close();
    qint64 hits = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(fuzznuc, {"-sequence", in, "-pattern", kTerm, "-pmismatch", "2", "-complement", "Y", "-rformat",
                          "excel", "-outfile", out, "-auto"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("fuzznuc failed");
            return;
        }
        state.PauseTiming();
        QFile report(out);
        hits = 0;
        if (report.open(QIODevice::ReadOnly))
            for (const QByteArray& line : report.readAll().split('\n'))
                hits += line.contains('\t') && !line.startsWith("SeqName");
        state.ResumeTiming();
    }
    state.counters["hits"] = double(hits);
    state.counters["Mb_columns"] = residues() / 1e6;
    state.counters["Mb_per_s"] = benchmark::Counter(residues() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_FindTerm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fuzznuc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
