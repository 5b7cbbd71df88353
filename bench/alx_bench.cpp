// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT.alrx             FASTA, text or ClustalW file to native document
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench translate IN.fas FRAME OUT.fas  the translation view's rows of a whole document
//   alx_bench trace IN.ab1 PREFIX             the trace viewer in 40-base windows: PREFIX-N.png, 800 x 600
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"
#include "analysis/TermSearch.h"

#include "analysis/CodonTranslator.h"
#include "views/AminoView2.h"
#include "views/MyView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#if defined(ALX_BENCH_UI)
#include "formats/TraceReaders.h"
#include "ui/AlignmentPainter.h"
#include "ui/QtTextMetrics.h"
#include "views/WaveView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <thread>
#endif

#include <sys/resource.h>

#include <cstdio>
#include <random>

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int usage() {
    std::fprintf(stderr, "usage: alx_bench generate ROWS COLUMNS OUT | convert IN OUT | info IN | find IN TERM PERCENT "
                         "| translate IN FRAME OUT | trace IN PREFIX\n");
    return 2;
}

int generate(long rows, long columns, const char* out) {
    const QString path = QString::fromLocal8Bit(out);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::mt19937 rng(7);
    static const char residues[] = "ACGTACGTACGTACGTACG-"; // one gap in twenty
    std::vector<QByteArray> alignment(size_t(rows), QByteArray(qsizetype(columns), Qt::Uninitialized));
    for (QByteArray& row : alignment)
        for (char& c : row)
            c = residues[rng() % 20];
    auto name = [](long r) { return QByteArray("row" + QByteArray::number(qint64(r))); };
    if (!path.endsWith(QLatin1String(".aln"), Qt::CaseInsensitive)) {
        for (long r = 0; r < rows; ++r)
            f.write(">" + name(r) + "\n" + alignment[size_t(r)] + "\n");
        return 0;
    }
    // Blocks of 60 columns, names padded to 16, a conservation line after each block.
    constexpr long kBlock = 60;
    f.write("CLUSTAL W (1.83) multiple sequence alignment\n\n\n");
    for (long c = 0; c < columns; c += kBlock) {
        const long n = std::min(kBlock, columns - c);
        for (long r = 0; r < rows; ++r)
            f.write(name(r).leftJustified(16, ' ') + alignment[size_t(r)].mid(qsizetype(c), qsizetype(n)) + "\n");
        f.write(QByteArray(16, ' ') + QByteArray(qsizetype(n), '*') + "\n\n");
    }
    return 0;
}

int convert(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    const QString type = MyDocument::typeForPath(path);
    RowsRead r;
    if (type == QLatin1String("clustalW"))
        r = readAlnPath(path);
    else if (type == QLatin1String("TEXT"))
        r = readTextFile(path);
    else
        return std::fprintf(stderr, "%s is no FASTA, text or ClustalW file\n", in), 1;
    if (r.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    dic.gSequenceArray = r.rows;
    dic.gSuperSeqArray = std::move(r.rows);
    const qint64 readMs = timer.restart();
    QSaveFile save(QString::fromLocal8Bit(out));
    QString error;
    if (!save.open(QIODevice::WriteOnly) || !writeFactorDic(dic, &save, &error) || !save.commit())
        return std::fprintf(stderr, "cannot write %s: %s\n", out,
                            qPrintable(error.isEmpty() ? save.errorString() : error)),
               1;
    std::fprintf(stderr, "%zu rows read in %lld ms, archive written in %lld ms, peak %ld KiB\n",
                 dic.gSequenceArray.size(), qint64(readMs), qint64(timer.elapsed()), peakKiB());
    return 0;
}

int info(const char* in) {
    QElapsedTimer timer;
    timer.start();
    QFile f(QString::fromLocal8Bit(in));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    // The file is mapped, not copied: only the decoded document takes memory of its own.
    const qint64 size = f.size();
    uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)) : f.readAll();
    FactorDicReadResult r = unarchiveFactorDic(bytes);
    if (!r.ok()) return std::fprintf(stderr, "%s\n", qPrintable(r.error)), 1;
    qint64 residues = 0;
    for (const auto& s : r.dic.gSuperSeqArray)
        residues += s->gSequence().size();
    std::printf("%zu rows, %lld residues\n", r.dic.gSuperSeqArray.size(), residues);
    std::fprintf(stderr, "archive read %lld ms, peak %ld KiB\n", qint64(timer.elapsed()), peakKiB());
    return 0;
}

int find(const char* in, const char* term, double percent) {
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    dic.gSequenceArray = std::move(read.rows);
    const qint64 readMs = timer.restart();
    SearchControl control;
    control.threads = 0;
    const std::optional<FindResult> r =
        TermSearch(TermSearchSettings::fromFactorDic(dic, percent, 0))
            .FindTerm(snapshotRows(dic.gSequenceArray), QString::fromLatin1(term), {}, control);
    std::printf("%zu hits\n", r ? r->F.size() + r->R.size() : 0);
    std::fprintf(stderr, "text read %lld ms, search %lld ms, peak %ld KiB\n", qint64(readMs), qint64(timer.elapsed()),
                 peakKiB());
    return 0;
}

int translate(const char* in, long frame, const char* out) {
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    dic.gSequenceArray = read.rows;
    dic.gSuperSeqArray = std::move(read.rows);
    const qint64 readMs = timer.restart();
    const CodonTableDic* table = dic.activeCodonTable();
    const auto translator = std::make_shared<const CodonTranslator>(table);
    MyView view;
    AminoView2 amino(view);
    amino.setFrame(frame);
    amino.setFactorDic(dic, translator);
    const qint64 translateMs = timer.restart();
    QSaveFile save(QString::fromLocal8Bit(out));
    if (!save.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    // Each row in its translated columns: the leading empty columns as gaps.
    for (const SequencePtr& s : amino.factorDic()->gSequenceArray) {
        save.write(">" + s->gSequenceName().toUtf8() + "\n");
        save.write(QByteArray(s->gFrontSpace(), '-'));
        save.write(s->gSequence());
        save.write("\n");
    }
    if (!save.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(stderr, "%zu rows: read %lld ms, translated %lld ms, written %lld ms, peak %ld KiB\n",
                 amino.factorDic()->gSequenceArray.size(), qint64(readMs), qint64(translateMs), qint64(timer.elapsed()),
                 peakKiB());
    return 0;
}

#if defined(ALX_BENCH_UI)
int trace(int argc, char** argv, const char* in, const char* prefix) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    const RowsRead r = MyDocument::typeForPath(path) == QLatin1String("SCF") ? readSCFFile(path) : readABIFFile(path);
    if (r.failed || r.rows.empty()) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const SequencePtr read = r.rows[0];
    auto dic = std::make_shared<FactorDic>();
    dic->gSequenceArray = {read};
    constexpr int kWidth = 800, kHeight = 600, kBases = 40;
    const qint64 L = std::min<qint64>(read->gSequence().size(), qint64(read->Position().size()));
    const int pictures = int((L + kBases - 1) / kBases);
    std::atomic<bool> failed{false};
    // The pictures are drawn and written on several threads, each with its own view and painter.
    auto draw = [&](int from, int step) {
        const QtTextMetrics metrics;
        WaveView view(&metrics);
        view.setFactorDic(dic);
        AlignmentPainter painter(metrics, WaveView::waveFont());
        for (int k = from; k < pictures; k += step) {
            const qint64 first = qint64(k) * kBases, last = std::min(first + kBases, L) - 1;
            // The 40 bases across the picture.
            const qint64 span =
                std::max<qint64>(1, qint64(read->Position()[size_t(last)]) - qint64(read->Position()[size_t(first)]));
            WaveControls c;
            c.Emphasis = false;
            c.sWidht = std::max<qint64>(1, qint64(kWidth) * 200 * (last - first) / (span * kBases));
            view.setgPosition(read, read->gFrontSpace() + (first + last) / 2 + 1);
            const WaveLayout l = view.drawRect(QRectF(0, 0, kWidth, kHeight), c, false);
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            painter.setFlip(l.frame.height(), 0, 0);
            painter.paint(p, l.list);
            p.end();
            // Light compression: the pictures are for looking at, and writing stays quick.
            if (!image.save(QString::fromLocal8Bit(prefix) + QStringLiteral("-%1.png").arg(k + 1), "PNG", 90))
                failed = true;
        }
    };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 6);
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(draw, t, threads);
    draw(0, threads);
    for (std::thread& t : pool)
        t.join();
    if (failed) return std::fprintf(stderr, "cannot write the pictures %s-N.png\n", prefix), 1;
    std::fprintf(stderr, "%lld bases, %d pictures in %lld ms, peak %ld KiB\n", L, pictures, qint64(timer.elapsed()),
                 peakKiB());
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const QByteArray cmd(argv[1]);
    if (cmd == "generate" && argc == 5) return generate(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (cmd == "info" && argc == 3) return info(argv[2]);
    if (cmd == "find" && argc == 5) return find(argv[2], argv[3], std::atof(argv[4]));
    if (cmd == "translate" && argc == 5) return translate(argv[2], std::atol(argv[3]), argv[4]);
#if defined(ALX_BENCH_UI)
    if (cmd == "trace" && argc == 4) return trace(argc, argv, argv[2], argv[3]);
#endif
    return usage();
}
