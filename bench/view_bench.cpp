// The alignment view on 2,000 rows x 50,000 columns at 50 columns per line: a full relayout and one
// after a keystroke, a whole repaint of a 1600 x 1000 viewport into an offscreen image (nothing
// kept from the paint before but the cached residue cells and the rows' gap counts), and a scroll to a
// block (rows not drawn before: no gap count kept).
#include "BenchDocuments.h"
#include "ui/MyViewWidget.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 2000;
constexpr int kColumns = 50000;

struct Shared {
    std::shared_ptr<FactorDic> dic;
    std::unique_ptr<MyViewWidget> widget;
};

Shared& shared() {
    static Shared s = [] {
        Shared out;
        out.dic = std::make_shared<FactorDic>(makeBenchDocument(kRows, kColumns));
        out.dic->gCharPerLine = 50;
        out.dic->gIdentityMode = 1; // the counting rule: every visible column is walked over all rows
        out.dic->bLeftNumber = true;
        out.widget = std::make_unique<MyViewWidget>();
        out.widget->resize(1600 + 20, 1000 + 20);
        out.widget->view().setFactorDic(out.dic);
        out.widget->refresh();
        return out;
    }();
    return s;
}

// A whole layout: every name measured, every row placed (the metrics object changes each time).
void BM_Relayout(benchmark::State& state) {
    Shared& s = shared();
    MyView& v = s.widget->view();
    const QtTextMetrics other;
    bool flip = false;
    for (auto _ : state) {
        v.setTextMetrics(flip ? &s.widget->metrics() : &other);
        flip = !flip;
        v.setFactors();
        v.makeBOXs();
        benchmark::DoNotOptimize(v.frameSize());
    }
    v.setTextMetrics(&s.widget->metrics());
    v.makeBOXs();
    qint64 residueBytes = 0;
    for (const SequencePtr& r : s.dic->gSequenceArray)
        residueBytes += r->gSequence().size();
    state.counters["blocks"] = double(v.gDrawBoxArray().size());
    state.counters["layout_bytes"] = double(v.gDrawBoxArray().memoryBytes());
    state.counters["layout_pct_of_residues"] = 100.0 * double(v.gDrawBoxArray().memoryBytes()) / double(residueBytes);
}

// The layout after a keystroke: one row one residue longer or shorter, the rest as they were.
void BM_RelayoutAfterEdit(benchmark::State& state) {
    Shared& s = shared();
    MyView& v = s.widget->view();
    Sequence& row = *s.dic->gSequenceArray[kRows / 2];
    bool typing = true;
    for (auto _ : state) {
        if (typing)
            row.insertString("A", kColumns / 2);
        else
            row.deleteCharactersInRange(kColumns / 2, 1);
        typing = !typing;
        v.setFactors();
        v.makeBOXs();
        benchmark::DoNotOptimize(v.frameSize());
    }
    if (!typing) row.deleteCharactersInRange(kColumns / 2, 1);
    v.makeBOXs();
}

QRectF viewportArea(double top) {
    return QRectF(0, top - 1000, 1600, 1000);
}

void BM_RepaintViewport(benchmark::State& state) {
    Shared& s = shared();
    MyViewWidget& w = *s.widget;
    const double top = w.view().frameSize().height() / 2;
    for (auto _ : state) {
        QImage image = w.renderArea(viewportArea(top));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ScrollToBlock(benchmark::State& state) {
    Shared& s = shared();
    MyViewWidget& w = *s.widget;
    std::mt19937 rng(3);
    const DrawBoxArray& blocks = w.view().gDrawBoxArray();
    for (auto _ : state) {
        const qsizetype b = qsizetype(rng() % quint32(blocks.size()));
        // Scroll so the block's first row is at the top, then draw what is visible.
        const double top = double(blocks[b].y + blocks[b].rows * w.view().gLineHeight);
        w.scrollPoint(QPointF(0, top - w.viewport()->height()));
        QImage image = w.renderArea(w.visibleRect());
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same viewport with 10,000 boxes of every shape spread over the document.
void BM_RepaintViewportWithBoxes(benchmark::State& state) {
    Shared& s = shared();
    MyViewWidget& w = *s.widget;
    std::mt19937 rng(5);
    const qint64 shapes[] = {0, 1, 2, 3, 4, 5, 86};
    BoxDicArray boxes;
    for (int i = 0; i < 10000; ++i) {
        auto b = std::make_shared<BoxDic>();
        b->Sequence = s.dic->gSequenceArray[rng() % kRows];
        b->charNo = 1 + qint64(rng() % (kColumns - 200));
        b->charNo2 = b->charNo + qint64(rng() % 200);
        b->Property = shapes[rng() % 7];
        b->Comment = QStringLiteral("box %1").arg(i);
        boxes.push_back(b);
    }
    s.dic->gBoxArray = boxes;
    s.dic->bStackArrow = true;
    w.view().tidyDocument();
    w.refresh();
    const double top = w.view().frameSize().height() / 2;
    for (auto _ : state) {
        QImage image = w.renderArea(viewportArea(top));
        benchmark::DoNotOptimize(image.constBits());
    }
    s.dic->gBoxArray.clear();
}

} // namespace

BENCHMARK(BM_Relayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintViewport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintViewportWithBoxes)->Unit(benchmark::kMillisecond);
