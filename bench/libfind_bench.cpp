// The library find of 1,000 items of 20 residues at 90 % (2 mismatches), both strands, over 2,000 rows of
// 50,000 columns, on one worker and on all; the same items searched one after the other (the first 20, scaled
// to 1,000), and fuzznuc on the first 20 items (scaled too: its time grows with the items). Repeats: [5,CA,30]
// at 100 % beside fuzznuc's 26 spelled-out patterns.
#include "BenchDocuments.h"
#include "document/LibraryFind.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Compares ways of finding many short terms in one large document: a search for the whole list at
// once, a walk term by term, and the external fuzznuc on the same rows. The document and the term
// list are built on first use and then shared. A request is prepared before each LibraryFind loop,
// and the cases publish the same counters so that they can be set side by side. The fuzznuc helper
// writes its input files before timing starts and counts the hits while the benchmark clock is
// paused.
constexpr int kRows = 2000, kColumns = 50000, kItems = 1000, kFuzznucItems = 20;
// The fuzznuc patterns state the same limit as mismatch=2, so a change here or in the term length
// needs a matching change there.
constexpr double kPercent = 90.0;

const FactorDic& document() {
    static const FactorDic dic = makeBenchDocument(kRows, kColumns);
    return dic;
}

// Terms cut from the rows (gaps left out), one residue in five changed.
const LibraryDicArray& items() {
    static const LibraryDicArray list = [] {
        std::mt19937 rng(5);
        LibraryDicArray out;
        const SequenceArray& rows = document().gSequenceArray;
        while (out.size() < size_t(kItems)) {
            // The cut starts at 39,999 at the latest, so its 40 columns lie inside the row. Taking
            // 40 leaves a reserve for gaps: 12 gaps still leave 28 residues, while more than 20
            // make the loop draw again.
            QByteArray t = rows[rng() % rows.size()]->gSequence().mid(qsizetype(rng() % 40000), 40).replace("-", "");
            if (t.size() < 20) continue;
            t.truncate(20);
            for (char& c : t)
                if (rng() % 5 == 0) c = "ACGT"[rng() % 4];
            out.push_back(LibraryDic::makeItem(QStringLiteral("i%1").arg(out.size()), QString::fromLatin1(t), {}));
        }
        return out;
    }();
    return list;
}

LibraryFind::Request request(const LibraryDicArray& list, double percent) {
    FindSheetValues sheet = FindSheetValues::fromFactorDic(document());
    sheet.findMatrix = 2;
    sheet.fingPercent1 = QString::number(percent);
    sheet.findWithCode = sheet.findComp = true;
    sheet.findUse3 = false;
    return LibraryFind::makeRequest(document(), sheet, list);
}

double residues() {
    double n = 0;
    for (const SequencePtr& s : document().gSequenceArray)
        n += double(s->gSequence().size());
    return n;
}

// seconds: the time of one run, when it is scaled to 1,000 items.
void counters(benchmark::State& state, size_t hits, double items, double seconds = 0) {
    state.counters["hits"] = double(hits);
    state.counters["items"] = items;
    state.counters["Mb_columns"] = residues() / 1e6;
    // Scales in proportion to the item count: 3 seconds for 20 items is reported as 150 for 1,000.
    // Cases that pass no time get no such counter.
    if (seconds > 0) state.counters["s_for_1000_items"] = seconds * double(kItems) / items;
}

// Argument: workers, 0 for one per processor.
void BM_LibraryFind(benchmark::State& state) {
    const LibraryFind::Request r = request(items(), kPercent);
    // Stays true throughout, so the search is never told to stop.
    const std::atomic<bool> running{true};
    size_t hits = 0;
    for (auto _ : state) {
        const LibraryFind::Outcome out = LibraryFind::run(r, running, {}, int(state.range(0)));
        hits = out.F.size() + out.R.size();
        benchmark::DoNotOptimize(hits);
    }
    counters(state, hits, kItems);
}

// The items one after the other, each with the term search alone on one worker: the first 20, scaled by 50.
void BM_ItemByItemFirst20(benchmark::State& state) {
    const LibraryDicArray first(items().begin(), items().begin() + kFuzznucItems);
    const LibraryFind::Request r = request(first, kPercent);
    const std::atomic<bool> running{true};
    size_t hits = 0;
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        const LibraryFind::Outcome out = LibraryFind::runItemByItem(r, running);
        // Timed separately because the scaled counter needs the seconds here, inside the program;
        // the sum is divided by the pass count below.
        ns += timer.nsecsElapsed();
        hits = out.F.size() + out.R.size();
    }
    counters(state, hits, kFuzznucItems, double(ns) / 1e9 / double(state.iterations()));
}

bool writeRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Uses the same names and residues, gaps included, that the in-process search sees. The file
    // is closed when the function returns, before fuzznuc reads it.
    for (const SequencePtr& s : document().gSequenceArray)
        file.write(">" + s->gSequenceName().toLatin1() + "\n" + s->gSequence() + "\n");
    return true;
}

// fuzznuc over a pattern file; false (and the state told) when it cannot run.
bool fuzznuc(benchmark::State& state, const QByteArray& patterns, qint64* hits, double* seconds) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("fuzznuc"));
    if (program.isEmpty()) {
        state.SkipWithError("EMBOSS fuzznuc is not on PATH");
        return false;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("rows.fas")), pat = dir.filePath(QStringLiteral("items.pat"));
    const QString out = dir.filePath(QStringLiteral("hits.txt"));
    QFile p(pat);
    // Checked from left to right, so patterns are written only once the rows file is done, and a
    // short write counts as a failure.
    if (!writeRows(in) || !p.open(QIODevice::WriteOnly) || p.write(patterns) != patterns.size()) {
        state.SkipWithError("cannot write the input files");
        return false;
    }
    p.close();
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        QProcess run;
        // The @ tells fuzznuc to read its patterns from a file, and -complement Y adds the reverse
        // strand, matching the request's two strands.
        run.start(program, {"-sequence", in, "-pattern", QLatin1Char('@') + pat, "-complement", "Y", "-rformat",
                            "excel", "-outfile", out, "-auto"});
        if (!run.waitForFinished(-1) || run.exitCode() != 0) {
            state.SkipWithError("fuzznuc failed");
            return false;
        }
        ns += timer.nsecsElapsed();
        state.PauseTiming();
        QFile report(out);
        *hits = 0;
        // Counts the lines that contain a tab, except the SeqName heading; a report that cannot be
        // opened counts as no hits.
        if (report.open(QIODevice::ReadOnly))
            for (const QByteArray& line : report.readAll().split('\n'))
                *hits += line.contains('\t') && !line.startsWith("SeqName");
        state.ResumeTiming();
    }
    *seconds = double(ns) / 1e9 / double(state.iterations());
    return true;
}

void BM_FuzznucFirst20(benchmark::State& state) {
    QByteArray patterns;
    for (int i = 0; i < kFuzznucItems; ++i) {
        const LibraryDic& item = *items()[size_t(i)];
        patterns += ">" + item.Name.toLatin1() + " <mismatch=2>\n" + item.Contents->toLatin1() + "\n";
    }
    qint64 hits = 0;
    double seconds = 0;
    if (fuzznuc(state, patterns, &hits, &seconds)) counters(state, size_t(hits), kFuzznucItems, seconds);
}

void BM_Repeats(benchmark::State& state) {
    const LibraryFind::Request r =
        request(LibraryFind::itemList(4, nullptr, QStringLiteral("[5,CA,30]"), {}).items, 100);
    const std::atomic<bool> running{true};
    size_t hits = 0;
    for (auto _ : state) {
        const LibraryFind::Outcome out = LibraryFind::run(r, running, {}, int(state.range(0)));
        hits = out.F.size() + out.R.size();
    }
    counters(state, hits, double(r.items.size()));
}

void BM_FuzznucRepeats(benchmark::State& state) {
    QByteArray patterns;
    // Spells out each length from 5 to 30 repeats, 26 patterns running from 10 to 60 residues, the
    // number given to the counters below.
    for (int k = 5; k <= 30; ++k)
        patterns += ">(CA)" + QByteArray::number(k) + " <mismatch=0>\n" + QByteArray("CA").repeated(k) + "\n";
    qint64 hits = 0;
    double seconds = 0;
    if (fuzznuc(state, patterns, &hits, &seconds)) counters(state, size_t(hits), 26);
}

} // namespace

// Wall time is used because the main thread's processor time would miss work done on other threads
// or, for fuzznuc, in another process.
BENCHMARK(BM_LibraryFind)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemByItemFirst20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FuzznucFirst20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Repeats)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FuzznucRepeats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
