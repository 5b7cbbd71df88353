// The best-position search: the scorer against the literal slide-and-score search on 200 rows x
// 10,000 columns (a 300-residue segment over 10,300 places), and the whole press on 2,000 x 50,000
// (500 residues over 50,500 places) with its undo step, slide and relayout.
#include "BenchDocuments.h"
#include "LiteralBestPosition.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "views/MyViewBestPosition.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A document of random rows whose row 1 holds only the segment, free to slide across all of them.
struct Search {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view{&metrics};
    SelectionDicPtr seg;

    Search(int rows, int columns, int segment, qint64 rule) {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        doc->factorDic() = makeBenchDocument(rows, columns);
        FactorDic& d = doc->factorDic();
        d.gCharPerLine = 50;
        d.gIdentityMode = rule;
        d.gAppointedNumber = rows / 2;
        const SequencePtr s = d.gSequenceArray[1];
        s->setgSequence(d.gSequenceArray[0]->gSequence().mid(columns / 2, segment));
        s->setgFrontSpace(0);
        seg = std::make_shared<SelectionDic>();
        seg->Sequence = s;
        seg->charNo = 1;
        seg->charNo2 = segment;
        d.gSelectedDicArray = {seg};
        view.setMyDocument(doc.get());
        view.setFactorDic(doc->sharedFactorDic());
        doc->setEditFinisher([this] { view.finishEdit(); });
        view.finishEdit();
    }
    void reset() {
        EditStep step(view);
        MyViewSliding(view).leftRightButtonSingleDic(1 - seg->charNo, *seg, step);
        step.finish();
        view.cleargSearchArray();
    }
};

void BM_Scorer(benchmark::State& state) {
    Search s(200, 10000, 300, state.range(0));
    const FactorDic& d = s.doc->factorDic();
    const BestPositionPlaces places = MyViewBestPosition::placesOf(d.gSequenceArray, *s.seg);
    const IdentityRules rules = s.view.identityRules();
    const BestPositionScorer scorer(rules, d.gSequenceArray, *s.seg->Sequence);
    const QByteArray segment = s.seg->Sequence->gSequence();
    for (auto _ : state)
        benchmark::DoNotOptimize(scorer.scores(segment, places, 1).data());
    state.counters["places"] = double(places.count());
}

void BM_LiteralSearch(benchmark::State& state) {
    Search s(200, 10000, 300, state.range(0));
    MyViewSliding sliding(s.view);
    for (auto _ : state) {
        EditStep step(s.view);
        step.joinOpenStep(); // no undo snapshot: the walk alone
        s.view.cleargSearchArray();
        alxtest::literalSearchButton(s.view, sliding, 1, *s.seg, step);
        benchmark::DoNotOptimize(s.view.gSearchArray.data());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

// The press as the button runs it: undo snapshot, scoring, one slide, relayout.
void BM_Press(benchmark::State& state) {
    Search s(2000, 50000, 500, state.range(0));
    MyViewBestPosition search(s.view);
    qint64 places = 0;
    for (auto _ : state) {
        const BestPositionOutcome out = search.searchButton(1);
        benchmark::DoNotOptimize(out.centre);
        state.PauseTiming();
        places = MyViewBestPosition::placesOf(s.doc->factorDic().gSequenceArray, *s.seg).count();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["places"] = double(places);
}

} // namespace

BENCHMARK(BM_Scorer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Press)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
