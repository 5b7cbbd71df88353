// Editing the alignment view on 2,000 rows x 50,000 columns at 50 columns per line: a keystroke
// (the edit, its undo snapshot, the relayout and a repaint of a 1600 x 1000 viewport) and the
// delete of a ten-column block selected over all rows.
#include "BenchDocuments.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/MyViewWidget.h"

#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 2000;
constexpr int kColumns = 50000;

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    std::unique_ptr<MyViewWidget> widget;

    Window() {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        doc->factorDic() = makeBenchDocument(kRows, kColumns);
        doc->factorDic().gCharPerLine = 50;
        widget = std::make_unique<MyViewWidget>();
        widget->resize(1600 + 20, 1000 + 20);
        MyView& v = widget->view();
        v.setMyDocument(doc.get());
        v.setFactorDic(doc->sharedFactorDic());
        doc->setEditFinisher([&v] { v.finishEdit(); });
        QObject::connect(doc.get(), &MyDocument::changeOccurred, widget.get(), &MyViewWidget::refresh);
        widget->refresh();
    }
    MyView& view() { return widget->view(); }
};

// One key through the widget's key handler, then the viewport drawn as the screen shows it.
void BM_Keystroke(benchmark::State& state) {
    Window w;
    MyView& v = w.view();
    const SequencePtr row = w.doc->factorDic().gSequenceArray[1000];
    v.bCursor = true;
    v.gCursorPoint = v.cursorPointAfter(row.get(), 25000);
    w.widget->scrollCursorIntoView();
    bool typing = true;
    for (auto _ : state) {
        QTest::keyClick(w.widget.get(), typing ? Qt::Key_A : Qt::Key_Backspace);
        typing = !typing;
        QImage image = w.widget->renderArea(w.widget->visibleRect());
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["undo_steps"] = double(w.doc->undoCount());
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

BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_WholeColumnDelete)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
