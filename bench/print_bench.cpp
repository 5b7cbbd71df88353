// Printing 2,000 rows x 50,000 columns: the pagination, pages printed to PDF one after the other
// (the time of a page and the memory after 100 and 1,000 pages), and the first paint of the preview.
#include "BenchDocuments.h"
#include "ui/EpsExport.h"
#include "ui/MyViewWidget.h"
#include "ui/PagePrinter.h"
#include "ui/PrintWindow.h"
#include "ui/QtTextMetrics.h"
#include "views/AlignmentSnapshot.h"
#include "views/PrintView.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

struct Shared {
    std::shared_ptr<FactorDic> dic;
    std::unique_ptr<MyViewWidget> widget;
};

Shared& shared() {
    static Shared s = [] {
        Shared out;
        out.dic = std::make_shared<FactorDic>(makeBenchDocument(2000, 50000));
        out.dic->gCharPerLine = 50;
        out.widget = std::make_unique<MyViewWidget>();
        out.widget->resize(1200, 800);
        out.widget->view().setFactorDic(out.dic);
        out.widget->refresh();
        return out;
    }();
    return s;
}

double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

PaperSettings a4() {
    return PaperSettings{};
}

void BM_Paginate(benchmark::State& state) {
    const MyView& v = shared().widget->view();
    PrintView pv;
    for (auto _ : state) {
        pv.upDatePrintView(PrintView::Percentage, 100, a4(), PrintView::pictureSize(v), PrintView::blockExtents(v));
        benchmark::DoNotOptimize(pv.gRectArray().data());
    }
    state.counters["pages"] = double(pv.gRectArray().size());
}
BENCHMARK(BM_Paginate)->Unit(benchmark::kMillisecond);

// Pages to PDF: the time per page over the first 1,000 pages, and the peak memory after 100 and
// after 1,000 pages.
void BM_PrintPagesToPdf(benchmark::State& state) {
    const MyView& v = shared().widget->view();
    PrintView pv;
    pv.upDatePrintView(PrintView::Percentage, 100, a4(), PrintView::pictureSize(v), PrintView::blockExtents(v));
    const std::vector<PageRectDic> all = pv.gRectArray();
    const size_t count = std::min<size_t>(all.size(), size_t(state.range(0)));
    const std::vector<PageRectDic> pages(all.begin(), all.begin() + qsizetype(count));
    QTemporaryDir dir;
    qint64 ns = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPdfWriter pdf(dir.filePath(QStringLiteral("bench.pdf")));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                                      QPageLayout::Point));
        benchmark::DoNotOptimize(printAlignmentPages(pdf, v, pages, pv.gScale(), {}));
        ns += timer.nsecsElapsed();
    }
    state.counters["pages"] = double(count);
    state.counters["ms_per_page"] = double(ns) / 1e6 / double(count) / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_PrintPagesToPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a print or picture costs before its worker draws: the snapshot taken on the main thread (take_ms),
// then its layout on the worker (the rest of the time).
void BM_PrintSnapshot(benchmark::State& state) {
    const MyView& v = shared().widget->view();
    qint64 takeNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AlignmentSnapshot snapshot(v, std::make_unique<QtTextMetrics>());
        takeNs += timer.nsecsElapsed();
        snapshot.layout();
        benchmark::DoNotOptimize(snapshot.view().frameSize());
    }
    state.counters["take_ms"] = double(takeNs) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_PrintSnapshot)->Unit(benchmark::kMillisecond);

void BM_FirstPreviewPaint(benchmark::State& state) {
    MyViewWidget* widget = shared().widget.get();
    for (auto _ : state) {
        PrintWindow sheet(widget->view(), nullptr);
        sheet.resize(820, 460);
        sheet.printView();
        benchmark::DoNotOptimize(sheet.grab());
        sheet.close();
    }
}
BENCHMARK(BM_FirstPreviewPaint)->Unit(benchmark::kMillisecond);

// The alignment picture of 200 rows x 5,000 columns as EPS, as File > Export writes it.
void BM_AlignmentEps(benchmark::State& state) {
    static const std::shared_ptr<FactorDic> dic = [] {
        auto d = std::make_shared<FactorDic>(makeBenchDocument(200, 5000));
        d->gCharPerLine = 50;
        return d;
    }();
    MyViewWidget widget;
    widget.resize(1200, 800);
    widget.view().setFactorDic(dic);
    widget.refresh();
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        benchmark::DoNotOptimize(writeAlignmentEps(widget.view(), dir.filePath(QStringLiteral("a.eps")), &error));
        bytes = QFileInfo(dir.filePath(QStringLiteral("a.eps"))).size();
    }
    state.counters["eps_MB"] = double(bytes) / 1e6;
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_AlignmentEps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
