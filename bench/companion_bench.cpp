// The trace viewer and the translation view, with their peers timed in the same run:
//   a cursor step with 100 real reads (hand-over, layout, paint into 1600 x 1000);
//   the translation refresh of 2,000 x 50,000 gap-free rows with 10,000 boxes and hits, beside
//   transeq -frame 2 on the same rows; a keystroke with the translation window's update.
#include "analysis/CodonTranslator.h"
#include "document/MyDocument.h"
#include "formats/TraceReaders.h"
#include "platform/UserDefaults.h"
#include "ui/MyViewWidget.h"
#include "ui/QtTextMetrics.h"
#include "ui/WaveViewWindow.h"
#include "views/AminoView2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times what the trace viewer and the translation view add to work in the alignment view. Document
// joins a document to a widget that is never shown, and the cursor-step and keystroke cases send
// key events to that widget, so the cursor handler or the change signal carries each key on to the
// companion view. traceParts, the translation refresh and the transeq run leave the keyboard out
// and time single stages. Inputs are built before each loop, and the key cases also read the clock
// themselves in each pass, because a median needs the separate times.
const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";

// The packaged reads, repeated to 100 rows.
SequenceArray debianReads() {
    SequenceArray reads;
    const QDir dir(QString::fromLatin1(kAbiFolder));
    // Sorted by name, so the rows come in the same order whatever order the folder returns them
    // in.
    for (const QString& name : dir.entryList({QStringLiteral("*.ab1.gz")}, QDir::Files, QDir::Name)) {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), dir.filePath(name)});
        // The -1 waits without a time limit, so the output read next is the whole unpacked file.
        gzip.waitForFinished(-1);
        const RowsRead r = readABIFData(gzip.readAllStandardOutput(), name);
        // Reads of 300 residues or fewer are left out, which leaves room for the cursor that the
        // benchmarks place around column 100.
        if (!r.failed && !r.rows.empty() && r.rows[0]->gSequence().size() > 300) reads.push_back(r.rows[0]);
    }
    SequenceArray out;
    // Cycles through the reads until there are 100: with 3 reads, row 0 takes read 0, row 3 takes
    // read 0 again and row 99 ends on read 0. The check for an empty list comes first because the
    // modulo below would otherwise divide by zero.
    for (size_t i = 0; !reads.empty() && out.size() < 100; ++i)
        out.push_back(reads[i % reads.size()]->copyWithZone());
    return out;
}

// A document wired to its own widget. Members are destroyed in reverse order, so the widget goes
// before the document its view points at, and the temporary folder with the defaults file goes
// last.
struct Document {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MyDocument> doc;
    std::unique_ptr<MyViewWidget> widget;

    explicit Document(FactorDic dic) {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        // The content goes in before the view is given the shared dictionary, so the first refresh
        // lays out the full document.
        doc->factorDic() = std::move(dic);
        widget = std::make_unique<MyViewWidget>();
        widget->resize(1600 + 20, 1000 + 20);
        MyView& v = widget->view();
        v.setMyDocument(doc.get());
        v.setFactorDic(doc->sharedFactorDic());
        // The finisher holds the view by reference, so the document must not finish an edit after
        // the widget is gone.
        doc->setEditFinisher([&v] { v.finishEdit(); });
        // Passes each change the document reports on to the widget, within the key event that
        // caused it.
        QObject::connect(doc.get(), &MyDocument::changeOccurred, widget.get(), &MyViewWidget::afterLayout);
        widget->refresh();
    }
};

void BM_TraceCursorStep(benchmark::State& state) {
    FactorDic dic;
    dic.gSequenceArray = debianReads();
    if (dic.gSequenceArray.empty()) {
        state.SkipWithError("python-biopython-doc is missing");
        return;
    }
    // Both arrays hold the same row objects, so a change to a row shows in either.
    dic.gSuperSeqArray = dic.gSequenceArray;
    Document d(std::move(dic));
    WaveViewWindow wave(d.widget.get(), nullptr);
    wave.setFactorDic(d.doc->sharedFactorDic());
    wave.resize(1600, 1040);
    wave.show();
    // Handles the events that showing the window has queued, so they do not fall into the first
    // timed step.
    QApplication::processEvents();
    WaveControls c = wave.controls();
    c.numPop = 3; // four columns of 25 panels
    wave.setControls(c);
    // This is the hand-over being measured: the alignment widget reports the cursor's row and
    // column, and the trace window moves to them.
    d.widget->setCursorHandler([&wave](const SequencePtr& row, qint64 column) { wave.setgPosition(row, column); });
    MyView& v = d.widget->view();
    v.bCursor = true;
    v.gCursorPoint = v.cursorPointAfter(d.doc->factorDic().gSequenceArray[0].get(), 100);
    d.widget->afterLayout();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    bool right = true;
    std::vector<double> times;
    size_t shifted = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Right and left alternate, so the cursor swaps between two neighbouring places and the
        // steps stay alike however many are run.
        QTest::keyClick(d.widget.get(), right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        // The paint of the window's visible 1600 x 1000.
        image.fill(Qt::white);
        QPainter p(&image);
        wave.canvas()->paintLayout(p, QRectF(0, 0, 1600, 1000));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // Added up over the steps and divided by their number below: 9,500 shifted layers in 100
        // steps would be reported as 95.
        shifted += wave.canvas()->shiftedLayers();
    }
    std::sort(times.begin(), times.end());
    // With 100 times this is index 50, the upper of the two middle values; no average of the two
    // is taken.
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["panels"] = double(wave.canvas()->layoutResult().panels.size());
    // The panels whose curves came from their kept pictures, shifted, per step.
    state.counters["shifted"] = times.empty() ? 0 : double(shifted) / double(times.size());
    // The last step's picture, to look at.
    if (!qEnvironmentVariableIsEmpty("ALX_PICTURES"))
        image.save(qEnvironmentVariable("ALX_PICTURES") + QStringLiteral("/trace-step.png"));
}

// The layout of the same 100 panels alone, and the paint of it alone.
void traceParts(benchmark::State& state, bool paint) {
    auto dic = std::make_shared<FactorDic>();
    dic->gSequenceArray = debianReads();
    if (dic->gSequenceArray.empty()) return state.SkipWithError("python-biopython-doc is missing");
    QtTextMetrics metrics;
    WaveView view(&metrics);
    view.setFactorDic(dic);
    WaveControls c;
    c.numPop = 3;
    WaveViewCanvas canvas(metrics);
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    qint64 column = 100;
    // Gives the canvas a finished layout before the loop. The paint case draws this one each time,
    // so no layout work enters its figure.
    canvas.setLayoutResult(view.drawRect(QRectF(0, 0, 1600, 1000), c, true));
    for (auto _ : state) {
        if (paint) {
            image = canvas.renderImage();
        } else {
            // Flipping the lowest bit moves the column from 100 to 101 and back, so each layout
            // follows a change of position.
            view.setgPosition(dic->gSequenceArray[0], column ^= 1);
            benchmark::DoNotOptimize(view.drawRect(QRectF(0, 0, 1600, 1000), c, true).list.ops.size());
        }
    }
}
void BM_TraceLayout(benchmark::State& state) {
    traceParts(state, false);
}
void BM_TracePaint(benchmark::State& state) {
    traceParts(state, true);
}

FactorDic gapFreeDocument(int rows, int columns, int records) {
    // A fixed seed gives the same rows and records in each run, which keeps timings comparable.
    std::mt19937 rng(2110);
    FactorDic dic;
    for (int r = 0; r < rows; ++r) {
        auto s = std::make_shared<Sequence>();
        s->gSequenceName() = QStringLiteral("row%1").arg(r);
        QByteArray res(columns, 'A');
        for (char& ch : res)
            ch = "ACGT"[rng() % 4];
        s->gSequence() = res;
        dic.gSequenceArray.push_back(s);
        dic.gSuperSeqArray.push_back(s);
    }
    for (int k = 0; k < records; ++k) {
        const SequencePtr& s = dic.gSequenceArray[size_t(rng() % unsigned(rows))];
        // Starts run from 1 to columns - 40, so both records fit in the row: with 50,000 columns
        // the last start is 49,960, its box ends at 49,990 and its hit at 49,979. The row must be
        // longer than 40 columns, or the modulo has no valid range.
        const qint64 a = 1 + qint64(rng() % unsigned(columns - 40));
        auto box = std::make_shared<BoxDic>();
        box->Sequence = s;
        box->charNo = a;
        box->charNo2 = a + 30;
        dic.gBoxArray.push_back(box);
        auto hit = std::make_shared<FindDic>();
        hit->Sequence = s;
        hit->charNo = a;
        hit->charNo2 = a + 19;
        dic.gFindDicArrayF.push_back(hit);
    }
    return dic;
}

constexpr int kRows = 2000;
constexpr int kColumns = 50000;

const FactorDic& bigDocument() {
    // Built on the first call and kept until the program ends, so the benchmarks that use it share
    // one copy and pay for it outside their loops.
    static const FactorDic d = gapFreeDocument(kRows, kColumns, 10000);
    return d;
}

// Every row translated anew (a new frame), the records carried over and the view laid out.
void BM_TranslationRefresh(benchmark::State& state) {
    const FactorDic& doc = bigDocument();
    const auto translator = std::make_shared<const CodonTranslator>(doc.activeCodonTable());
    MyView view;
    AminoView2 amino(view);
    qint64 frame = 1;
    for (auto _ : state) {
        // Steps through 2, 3, 1 and round again, so no pass repeats the frame before it and
        // earlier translations cannot simply be kept.
        frame = frame % 3 + 1;
        amino.setFrame(frame);
        // The frame is set first because this call does the translating; the layout after it then
        // works on the new rows.
        amino.setFactorDic(doc, translator);
        view.makeBOXs();
        benchmark::DoNotOptimize(view.frameSize());
    }
    state.counters["rows_translated"] = double(amino.translatedRows());
}

void BM_TranseqFrame2(benchmark::State& state) {
    const QString transeq = QStandardPaths::findExecutable(QStringLiteral("transeq"));
    if (transeq.isEmpty()) {
        state.SkipWithError("EMBOSS transeq is not on PATH");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.fas")), out = dir.filePath(QStringLiteral("out.fas"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write");
    // Writes the rows as FASTA once, before timing. The measured span is the whole transeq
    // process: its start, reading, translating and writing.
    for (const SequencePtr& s : bigDocument().gSequenceArray)
        f.write(">" + s->gSequenceName().toLatin1() + "\n" + s->gSequence() + "\n");
    // Closing flushes the buffered rows to disk before another process opens the file.
    f.close();
    for (auto _ : state) {
        QProcess p;
        p.start(transeq, {QStringLiteral("-sequence"), in, QStringLiteral("-outseq"), out, QStringLiteral("-frame"),
                          QStringLiteral("2"), QStringLiteral("-auto")});
        p.waitForFinished(-1);
    }
}

// Lays a hidden scroll area out as a shown one is: its scroll bars, then a viewport of this size.
void sizeViewport(MyViewWidget& w, QSize viewport) {
    // One pixel is enough, as the rendering is done only to make the widget lay itself out.
    QImage layout(1, 1, QImage::Format_ARGB32_Premultiplied);
    w.resize(viewport + QSize(20, 20));
    w.render(&layout);
    // Corrects the first guess by what the frame and scroll bars really take: if a 1620 x 1020
    // widget shows a viewport of 1606 x 1006 and 1600 x 1000 is wanted, it shrinks to 1614 x 1014.
    w.resize(w.size() + viewport - w.viewport()->size());
    w.render(&layout);
}

// A keystroke in the alignment view and the translation window's update (one row translated again,
// the view laid out), both viewports painted as the screen paints them (their paint events, from
// the pictures they keep), and the keystroke alone.
void keystroke(benchmark::State& state, bool withTranslation) {
    Document d(bigDocument());
    d.doc->factorDic().gCharPerLine = 50;
    // The viewport gets its final size before the refresh, so the layout and the pictures are made
    // for the size that is timed.
    sizeViewport(*d.widget, QSize(1600, 1000));
    d.widget->refresh();
    MyViewWidget aminoWidget;
    sizeViewport(aminoWidget, QSize(1600, 380));
    AminoView2 amino(aminoWidget.view());
    const auto translator = std::make_shared<const CodonTranslator>(d.doc->factorDic().activeCodonTable());
    aminoWidget.view().bReadOnly = true;
    amino.setFactorDic(d.doc->factorDic(), translator);
    aminoWidget.refresh();
    QImage aminoScreen(aminoWidget.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Qt calls slots in the order they were connected, so the alignment widget, connected in
    // Document, updates first. The call is direct, which puts the translation, its layout and its
    // painting inside the timed key event. With aminoWidget as context, the connection ends when
    // that widget is destroyed.
    if (withTranslation)
        QObject::connect(d.doc.get(), &MyDocument::changeOccurred, &aminoWidget, [&] {
            amino.setFactorDic(d.doc->factorDic(), translator);
            aminoWidget.refresh();
            aminoWidget.viewport()->render(&aminoScreen);
            benchmark::DoNotOptimize(aminoScreen.constBits());
        });
    MyView& v = d.widget->view();
    v.bCursor = true;
    // The middle of the document, row index 1000 of 2,000 and column 25,000 of 50,000, so an edit
    // has residues to move on either side.
    v.gCursorPoint = v.cursorPointAfter(d.doc->factorDic().gSequenceArray[1000].get(), 25000);
    d.widget->scrollCursorIntoView();
    QImage screen(d.widget->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Both viewports are painted once beforehand, so the first timed key does not also pay for
    // creating the kept pictures.
    d.widget->viewport()->render(&screen);
    aminoWidget.viewport()->render(&aminoScreen);
    bool typing = true;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Each typed A is taken out by the next Backspace, so the row is never more than one
        // residue longer than at the start.
        QTest::keyClick(d.widget.get(), typing ? Qt::Key_A : Qt::Key_Backspace);
        typing = !typing;
        d.widget->viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["rows_translated"] = double(amino.translatedRows());
}
void BM_KeystrokeWithTranslationWindow(benchmark::State& state) {
    keystroke(state, true);
}
void BM_KeystrokeAlone(benchmark::State& state) {
    keystroke(state, false);
}

} // namespace

// The count is fixed and even, so the cursor ends where it began. Only the aggregates of the three
// repetitions are printed, which also applies to counters such as median_ms.
BENCHMARK(BM_TraceCursorStep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TraceLayout)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TracePaint)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TranslationRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// One pass per repetition, because a single transeq run over all rows is already long compared
// with the cost of starting it.
BENCHMARK(BM_TranseqFrame2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeWithTranslationWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeAlone)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3)->ReportAggregatesOnly(true);
