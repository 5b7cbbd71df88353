// The plasmid map of 10 rows x 10 kb with 2,000 boxes of every shape (12-character comments): the build of
// its drawable list, the build with a paint at about 1,600 x 1,600, the EPS; and the bulk recolour of
// 10,000 boxes on 2,000 x 50,000 with its undo step and the layout that follows it.
#include "BenchDocuments.h"
#include "MapBenchDocuments.h"

#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/EpsWriter.h"
#include "ui/PlasmidMapPainter.h"
#include "views/PlasmidMapTable.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the building, painting and exporting of one plasmid map, and the recolouring of all boxes
// in a separate document. The map benchmarks share one Map, made on first use, and call its
// build() to turn document, box table and settings into a picture that is then painted or written
// as EPS. The picture without text comes from a setting that is switched on for one build and put
// back before the timing starts, so the other benchmarks see the same map in whatever order they
// run. The recolouring changes its boxes and so makes a document of its own.
bool displayed(qint64 p) {
    return (p >= 0 && p <= 5) || p == 86;
}

// Members are initialised in the order they are declared: view takes the address of layoutMetrics
// and table is constructed from view, so each must stay below what it refers to.
struct Map {
    std::shared_ptr<FactorDic> dic = std::make_shared<FactorDic>(makeMapDocument(10, 10000, 2000));
    FixedTextMetrics layoutMetrics;
    MyView view{&layoutMetrics};
    PlasmidMapTable table{view};
    QtMapTextMetrics metrics;
    PlasmidMapSettings settings;

    // The view needs the document before it can make its boxes. The table gets the same test that
    // build() passes on, so that table and picture agree on what is displayed.
    Map() {
        view.setFactorDic(dic);
        view.makeBOXs();
        table.setgMapBoxArray(displayed);
        settings.size = 215; // a frame of about 1,600 points
    }
    // Reads settings at the moment of the call and changes nothing in the Map. The Input carries
    // plain pointers to the document, the table's boxes and the metrics, which stay owned by this
    // Map.
    PlasmidMapPicture build() const {
        PlasmidMapView::Input in;
        in.factorDic = dic.get();
        in.gFrontLenMin = view.gFrontLenMin();
        in.gSeqLenMax = view.gSeqLenMax();
        in.gMapBoxArray = &table.gMapBoxArray();
        in.boxDisplayMatrix = displayed;
        in.title = QStringLiteral("bench.alrp");
        in.metrics = &metrics;
        return PlasmidMapView::build(in, settings);
    }
};

// Constructed by the first call. Callers fetch it before their loop, so the cost of making the
// document is not timed.
Map& map() {
    static Map m;
    return m;
}

void BM_MapBuild(benchmark::State& state) {
    const Map& m = map();
    for (auto _ : state) {
        PlasmidMapPicture pic = m.build();
        benchmark::DoNotOptimize(pic.pathArray.data());
    }
    // One more build, after the timing, because the picture of the loop is gone when the loop
    // ends.
    const PlasmidMapPicture pic = m.build();
    state.counters["drawables"] = double(pic.pathArray.size());
    state.counters["frame_w"] = pic.frame.width();
    state.counters["frame_h"] = pic.frame.height();
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

void BM_MapBuildAndPaint(benchmark::State& state) {
    const Map& m = map();
    for (auto _ : state) {
        // Build and paint are timed together; the difference from BM_MapBuild is roughly the cost
        // of painting.
        const PlasmidMapPicture pic = m.build();
        const QImage image = renderPlasmidMap(pic);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MapBuildAndPaint)->Unit(benchmark::kMillisecond);

void BM_MapPaintNoText(benchmark::State& state) {
    Map& m = map();
    // The flag matters only while build() runs. It must be reset because the Map is shared, and
    // the loop then paints the finished picture without building it again.
    m.settings.charHide = true;
    const PlasmidMapPicture pic = m.build();
    m.settings.charHide = false;
    for (auto _ : state) {
        const QImage image = renderPlasmidMap(pic);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MapPaintNoText)->Unit(benchmark::kMillisecond);

void BM_MapEps(benchmark::State& state) {
    const Map& m = map();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.eps"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const PlasmidMapPicture pic = m.build();
        if (!writePlasmidMapEps(pic, path)) state.SkipWithError("the EPS was not written");
        // The same path is written in every pass, so this is the size of the last file and not a
        // sum.
        bytes = QFileInfo(path).size();
    }
    state.counters["eps_bytes"] = double(bytes);
}
BENCHMARK(BM_MapEps)->Unit(benchmark::kMillisecond);

// The same through cairo, as maps with translucent colours go.
void BM_MapEpsCairo(benchmark::State& state) {
    const Map& m = map();
    qint64 bytes = 0;
    for (auto _ : state) {
        const PlasmidMapPicture pic = m.build();
        // The output is collected in memory, so no file writing is timed here, unlike in
        // BM_MapEps.
        EpsWriter eps(pic.frame);
        {
            // The inner block destroys the painter, which ends painting on eps, before the data is
            // read below.
            QPainter p(&eps);
            paintPlasmidMap(p, pic, true);
        }
        bytes = eps.data().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["eps_bytes"] = double(bytes);
}
BENCHMARK(BM_MapEpsCairo)->Unit(benchmark::kMillisecond);

// Destruction runs from the bottom up: the view goes before the document it shows, the document
// before its defaults, and the temporary directory last.
struct BulkDocument {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics;
    MyView view{&metrics};

    BulkDocument() {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        FactorDic& d = doc->factorDic();
        // d is a reference, so this fills the document's own FactorDic and not a copy.
        d = makeBenchDocument(2000, 50000);
        std::mt19937 rng(5);
        for (int i = 0; i < 10000; ++i) {
            auto b = std::make_shared<BoxDic>();
            // With 10,000 boxes on 2,000 rows, a row carries five boxes on average. The fixed seed
            // gives the same boxes in every run.
            b->Sequence = d.gSequenceArray[rng() % d.gSequenceArray.size()];
            b->charNo = 1 + qint64(rng() % 49000);
            // Starts lie in 1 to 49,000 and ends 1 to 500 further on, so the largest end, 49,500,
            // still fits the 50,000 columns.
            b->charNo2 = b->charNo + 1 + qint64(rng() % 500);
            b->Property = qint64(rng() % 6);
            d.gBoxArray.push_back(b);
        }
        view.setMyDocument(doc.get());
        view.setFactorDic(doc->sharedFactorDic());
        // The lambda keeps this, so the object must stay at its address as long as the document
        // can call it.
        doc->setEditFinisher([this] { view.finishEdit(); });
        // Run once before any timing, so that the first timed step does not also pay for the first
        // pass over the new document.
        view.finishEdit();
    }
};

// Every box takes the colour of the panel, alternating between two colours: one undo step each time.
void BM_BulkRecolour(benchmark::State& state) {
    // Local to the function: each run the library makes starts with a fresh document and without
    // the undo steps of an earlier run.
    BulkDocument b;
    const Color colours[] = {Color::rgb(0, 0, 1), Color::rgb(0, 0.5f, 0)};
    int k = 0;
    for (auto _ : state) {
        // k picks blue, green, blue and so on, so a pass never asks for the colour that the pass
        // before it has just set.
        const bool changed = b.doc->deleteAllBOXs(97, 100, colours[k++ % 2]);
        benchmark::DoNotOptimize(changed);
    }
    state.counters["boxes"] = double(b.doc->factorDic().gBoxArray.size());
    state.counters["undo_steps"] = double(b.doc->undoCount());
}
BENCHMARK(BM_BulkRecolour)->Unit(benchmark::kMillisecond);

} // namespace
