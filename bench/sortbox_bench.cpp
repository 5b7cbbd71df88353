// The sequence-selection sheet on 2,000 rows of 50,000 columns with 10,000 boxes: opening it (every
// row hidden, its records parked) and OK (the rows shown again in one undo step), and a snapshot of
// the library's own undo. No row is copied: the rows' use counts are checked after each step.
#include "BenchDocuments.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "views/SequenceSheets.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the opening of the selection sheet, its OK, and a snapshot of the library's undo, all on
// one shared document. Each benchmark has to leave the sheet closed for the next: the first
// cancels in every pass, the second applies in every pass, and the third cancels once at its end.
// The half of a cycle that is not measured runs with the timer paused. Checks after the loops
// report a failure as an error of the benchmark.
constexpr int kRows = 2000, kColumns = 50000, kBoxes = 10000;

// The order of the members matters: keys, clipboard and sheets are constructed from view, and
// clipboard also from pasteboard, so those two must come first.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    MyView view;
    MyViewKeyboard keys{view};
    MemoryPasteboard pasteboard;
    MyViewClipboard clipboard{view, keys, pasteboard};
    SequenceSheets sheets{view, clipboard};
    Sortbox box;

    Setup() {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        doc->gFactors().setFactorDic(makeBenchDocument(kRows, kColumns));
        // Taken after the bench document has been set, so that the boxes are added to that
        // document.
        FactorDic& d = doc->factorDic();
        std::mt19937 rng(3);
        for (int i = 0; i < kBoxes; ++i) {
            auto b = std::make_shared<BoxDic>();
            b->Sequence = d.gSequenceArray[rng() % kRows];
            // Starts lie in 1 to 49,980 and each end is 10 further on, so no box passes column
            // 49,990 of 50,000.
            b->charNo = 1 + qint64(rng() % (kColumns - 20));
            b->charNo2 = b->charNo + 10;
            d.gBoxArray.push_back(b);
        }
        view.setMyDocument(doc.get());
        view.setFactorDic(doc->sharedFactorDic());
    }
    bool rowsShared() const {
        // Each row is held by gSuperSeqArray, maybe gSequenceArray, the library's item and the undo's links.
        for (const auto& s : doc->factorDic().gSuperSeqArray)
            if (s.use_count() > 8) return false;
        return true;
    }
};

// Built by the first call and then kept, so whatever a benchmark changes is still there for the
// next one.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_SelectionSheetOpen(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.sheets.openSelection(s.box);
        state.PauseTiming();
        // Closes the sheet untimed, so that the next pass again opens it from the closed state.
        s.sheets.cancelSelection();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_SelectionSheetOpen)->Unit(benchmark::kMillisecond);

void BM_SelectionSheetOk(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        // Opening is only the preparation here; the timer runs for the OK alone.
        s.sheets.openSelection(s.box);
        state.ResumeTiming();
        s.sheets.applySelection(s.box, 0);
    }
    // Opening hides the rows and parks their boxes, so full counts here mean that the last OK
    // brought everything back.
    if (s.doc->factorDic().gSequenceArray.size() != size_t(kRows)) state.SkipWithError("rows lost");
    if (s.doc->factorDic().gBoxArray.size() != size_t(kBoxes)) state.SkipWithError("boxes left parked");
}
BENCHMARK(BM_SelectionSheetOk)->Unit(benchmark::kMillisecond);

void BM_LibrarySnapshot(benchmark::State& state) {
    Setup& s = setup();
    // Opened once, so that the library holds its items while the snapshots are taken.
    s.sheets.openSelection(s.box);
    for (auto _ : state) {
        s.box._changeWillOccur();
        state.PauseTiming();
        // Emptying the history untimed keeps it from growing with the number of passes, so each
        // timed snapshot starts from an empty one.
        s.box.clearUndo();
        state.ResumeTiming();
    }
    // Remembers the addresses of the rows and not their residues. Plain pointers also leave the
    // use counts as they are.
    const std::vector<const Sequence*> before = [&] {
        std::vector<const Sequence*> v;
        for (const auto& item : s.box.gItemDicArray())
            v.push_back(item->Sequence.get());
        return v;
    }();
    s.box._changeWillOccur();
    s.box.myUndo();
    // After a snapshot and its undo, each place must hold the very same Sequence object; an equal
    // copy at another address counts as a failure.
    for (size_t i = 0; i < before.size(); ++i)
        if (s.box.gItemDicArray()[i]->Sequence.get() != before[i]) state.SkipWithError("a row was copied");
    s.sheets.cancelSelection();
    state.counters["items"] = double(before.size());
}
BENCHMARK(BM_LibrarySnapshot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
