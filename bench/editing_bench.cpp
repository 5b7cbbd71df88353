// Editing the alignment view at 50 columns per line: a keystroke (the edit, its undo snapshot, the
// relayout and the repaint of a 1600 x 1000 viewport as the screen does it) on 2,000 rows x 50,000
// columns and on 10,000 x 100,000 (1 GB of residues), and the delete of a ten-column block selected
// over all 2,000 rows.
#include "BenchDocuments.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/MyViewWidget.h"

#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 2000;
constexpr int kColumns = 50000;
constexpr int kViewportWidth = 1600, kViewportHeight = 1000;

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    std::unique_ptr<MyViewWidget> widget;

    explicit Window(int rows = kRows, int columns = kColumns) {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        doc->factorDic() = makeBenchDocument(rows, columns);
        doc->factorDic().gCharPerLine = 50;
        widget = std::make_unique<MyViewWidget>();
        // The hidden widget lays out its scroll bars when first drawn; the viewport then gets its size.
        widget->resize(kViewportWidth + 20, kViewportHeight + 20);
        QImage layout(1, 1, QImage::Format_ARGB32_Premultiplied);
        widget->render(&layout);
        widget->resize(widget->size() + QSize(kViewportWidth, kViewportHeight) - widget->viewport()->size());
        widget->render(&layout);
        MyView& v = widget->view();
        v.setMyDocument(doc.get());
        v.setFactorDic(doc->sharedFactorDic());
        doc->setEditFinisher([&v] { v.finishEdit(); });
        // As the document window connects it.
        QObject::connect(doc.get(), &MyDocument::changeOccurred, widget.get(), &MyViewWidget::afterLayout);
        widget->refresh();
    }
    MyView& view() { return widget->view(); }
};

// One key through the widget's key handler, then the viewport painted as the screen paints it (its
// paint event, from the picture it keeps). Arguments: rows, columns.
void BM_Keystroke(benchmark::State& state) {
    Window w(int(state.range(0)), int(state.range(1)));
    MyView& v = w.view();
    const SequencePtr row = w.doc->factorDic().gSequenceArray[size_t(state.range(0) / 2)];
    v.bCursor = true;
    v.gCursorPoint = v.cursorPointAfter(row.get(), state.range(1) / 2);
    w.widget->scrollCursorIntoView();
    QImage screen(w.widget->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    w.widget->viewport()->render(&screen);
    bool typing = true;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QTest::keyClick(w.widget.get(), typing ? Qt::Key_A : Qt::Key_Backspace);
        typing = !typing;
        w.widget->viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["undo_steps"] = double(w.doc->undoCount());
    state.counters["viewport_w"] = w.widget->viewport()->width();
    state.counters["viewport_h"] = w.widget->viewport()->height();
}

// Columns 25,001..25,010 selected over every row, then Delete: the residues go and the rows close up.
void BM_WholeColumnDelete(benchmark::State& state) {
    Window w;
    MyView& v = w.view();
    FactorDic& d = w.doc->factorDic();
    for (auto _ : state) {
        state.PauseTiming();
        d.gSelectedDicArray.clear();
        for (const SequencePtr& s : d.gSequenceArray) {
            auto r = std::make_shared<SelectionDic>();
            r->Sequence = s;
            r->charNo = 25001;
            r->charNo2 = 25010;
            d.gSelectedDicArray.push_back(r);
        }
        v.gbCommandShift = true;
        v.gCSCharNo = 25001;
        v.gCSCharNo2 = 25010;
        v.bCursor = false;
        state.ResumeTiming();
        QTest::keyClick(w.widget.get(), Qt::Key_Backspace);
        QImage image = w.widget->renderArea(w.widget->visibleRect());
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["columns_left"] = double(d.gSequenceArray[0]->gSequence().size());
}

} // namespace

BENCHMARK(BM_Keystroke)->Args({kRows, kColumns})->Args({10000, 100000})->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_WholeColumnDelete)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
