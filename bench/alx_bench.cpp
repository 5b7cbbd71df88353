// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT                  any file open takes to a native document, or whole-row FASTA (.fas)
//   alx_bench align [--window W] [--union] [--no-trim] IN... OUT
//                                             rows of FASTA or trace files, the first the reference, trimmed
//                                             and aligned, written as .alrx or .fas
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench export IN.alrx OUT KIND         KIND fasta, nogaps or consensus: the text export
//   alx_bench replace IN.fas TERM TEXT        find and replace, both strands, 100 %: hits replaced
//   alx_bench generate ROWS COLUMNS OUT related, plot IN TYPE W OUT.tsv, primers IN OUT.tsv: see AnalysisBench.h
#include "document/DocumentExport.h"
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"
#include "analysis/TermSearch.h"
#include "document/ReplacePlan.h"
#include "views/FindFollowUps.h"
#include "views/MyView.h"
#include "views/TextMetrics.h"
#include "AnalysisBench.h"

#include "document/DeleteSequence.h"
#include "document/ReadAlignmentJob.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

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
    std::fprintf(stderr, "usage: alx_bench generate ROWS COLUMNS OUT | convert IN OUT | info IN | find IN TERM PERCENT"
                         " | align [--window W] [--union] [--no-trim] IN... OUT | export IN OUT KIND"
                         " | replace IN TERM TEXT\n");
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

// Rows of a file through the document's own dispatch; false (with its alerts printed) when it cannot be read.
bool readRows(const char* in, FactorDic& dic) {
    const QString path = QString::fromLocal8Bit(in);
    std::vector<Diagnostic> alerts;
    const bool ok = readForeign(path, MyDocument::typeForPath(path), dic, &alerts);
    for (const Diagnostic& d : alerts)
        std::fprintf(stderr, "%s: %s %s\n", in, qPrintable(d.key), qPrintable(d.detail));
    return ok;
}

// The document as a native archive, or as whole-row FASTA for OUT ending in .fas.
bool writeDocument(const FactorDic& dic, const char* out) {
    const QString path = QString::fromLocal8Bit(out);
    QSaveFile save(path);
    QString error;
    bool ok = save.open(QIODevice::WriteOnly);
    if (ok && path.endsWith(QLatin1String(".fas"), Qt::CaseInsensitive)) {
        StringSink text;
        ok = DocumentExport::FASTASequence(dic, 0, 0, false, {}, text) == ExportStatus::Written &&
             save.write(text.result.toUtf8()) >= 0;
    } else if (ok)
        ok = writeFactorDic(dic, &save, &error);
    if (ok && save.commit()) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error.isEmpty() ? save.errorString() : error));
    return false;
}

int convert(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    const QString type = MyDocument::typeForFile(path);
    RowsRead r;
    if (type == QLatin1String("clustalW"))
        r = readAlnPath(path);
    else if (type == QLatin1String("TEXT"))
        r = readTextFile(path);
    else
        return std::fprintf(stderr, "%s is no FASTA, text or ClustalW file\n", in), 1;
    if (r.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    if (!readRows(in, dic)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    dic.gSuperSeqArray = dic.gSequenceArray;
    const qint64 readMs = timer.restart();
    if (!writeDocument(dic, out)) return 1;
    std::fprintf(stderr, "%zu rows read in %lld ms, written in %lld ms, peak %ld KiB\n", dic.gSequenceArray.size(),
                 qint64(readMs), qint64(timer.elapsed()), peakKiB());
    return 0;
}

// The undo bracket of a document without a window: nothing to keep.
struct NoUndo : BioFunctions::Document {
    void changeWillOccur() override {}
    void changeHadOccur() override {}
};

int align(int argc, char** argv) {
    ReadAlignment::Settings settings;
    bool trim = true;
    std::vector<const char*> files;
    for (int a = 2; a < argc; ++a) {
        const QByteArray arg(argv[a]);
        if (arg == "--window" && a + 1 < argc)
            settings.W = std::atol(argv[++a]);
        else if (arg == "--union")
            settings.useReference = false;
        else if (arg == "--no-trim")
            trim = false;
        else
            files.push_back(argv[a]);
    }
    if (files.size() < 2 || settings.W < 1) return usage();
    const char* out = files.back();
    files.pop_back();
    QElapsedTimer timer;
    timer.start();
    FactorDic dic;
    for (const char* in : files)
        if (!readRows(in, dic)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    dic.gSuperSeqArray = dic.gSequenceArray;
    const qint64 readMs = timer.restart();

    // A row that would bring up the no-window prompt is dropped, and the trim runs again without it.
    QStringList dropped;
    auto request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(dic, settings));
    while (trim) {
        SequenceArray prompted;
        ReadAlignmentEngine::trimCopy(*request, [&](const SequencePtr& live) {
            if (prompted.empty() || prompted.back() != live) prompted.push_back(live); // once for both ends
            return true;
        });
        if (prompted.empty()) break;
        for (const SequencePtr& s : prompted) {
            dropped.push_back(s->gSequenceName());
            DeleteSequence::deleteSequenceRow(dic, s);
        }
        request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(dic, settings));
    }
    const qint64 trimMs = timer.restart();
    std::atomic<bool> running{true};
    ReadAlignment::Hooks hooks;
    hooks.gbContinue = &running;
    const AlignmentOutcome outcome = ReadAlignmentEngine::runAlignment(*request, trim, hooks);
    const qint64 alignMs = timer.restart();
    NoUndo undo;
    ReadAlignmentEngine::applyAlignment(dic, undo, *request, outcome);
    if (!writeDocument(dic, out)) return 1;
    const qint64 writeMs = timer.elapsed();

    const qsizetype rows = qsizetype(dic.gSequenceArray.size());
    std::printf("%lld reads placed, %lld unplaced\n",
                qint64(std::max<qsizetype>(rows - 1 - outcome.unplaced.size(), 0)), qint64(outcome.unplaced.size()));
    if (!outcome.unplaced.isEmpty())
        std::printf("unplaced: %s\n", qPrintable(outcome.unplaced.join(QStringLiteral(", "))));
    if (!dropped.isEmpty())
        std::printf("dropped (no acceptable window): %s\n", qPrintable(dropped.join(QStringLiteral(", "))));
    std::fprintf(stderr, "read %lld ms, trim %lld ms, align %lld ms, write %lld ms, peak %ld KiB\n", qint64(readMs),
                 qint64(trimMs), qint64(alignMs), qint64(writeMs), peakKiB());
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

int exportText(const char* in, const char* out, const QByteArray& kind) {
    QElapsedTimer timer;
    timer.start();
    QFile f(QString::fromLocal8Bit(in));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const qint64 size = f.size();
    uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)) : f.readAll();
    FactorDicReadResult r = unarchiveFactorDic(bytes);
    if (!r.ok()) return std::fprintf(stderr, "%s\n", qPrintable(r.error)), 1;
    const qint64 readMs = timer.restart();
    const int tag = kind == "consensus" ? ExportTag::Consensus : ExportTag::FASTA;
    if (kind != "fasta" && kind != "nogaps" && kind != "consensus") return usage();
    QString error;
    const ExportStatus s = DocumentExport::writeTextExport(r.dic, tag, QString::fromLocal8Bit(out), kind == "nogaps",
                                                           TextEncoding::ShiftJIS, {}, &error);
    if (s == ExportStatus::Failed) return std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error)), 1;
    std::fprintf(stderr, "archive read %lld ms, %s written in %lld ms, peak %ld KiB\n", qint64(readMs), kind.constData(),
                 qint64(timer.elapsed()), peakKiB());
    return 0;
}

int replace(const char* in, const char* term, const char* text) {
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    auto dic = std::make_shared<FactorDic>();
    dic->gSequenceArray = std::move(read.rows);
    dic->gSuperSeqArray = dic->gSequenceArray;
    SearchControl control;
    control.threads = 0;
    QElapsedTimer timer;
    timer.start();
    const std::optional<FindResult> hits =
        TermSearch(TermSearchSettings::fromFactorDic(*dic, 100, 0))
            .FindTerm(snapshotRows(dic->gSequenceArray), QString::fromLatin1(term), {}, control);
    const qint64 findMs = timer.restart();
    if (!hits) return std::printf("0 hits\n"), 0;
    dic->gFindDicArrayF = hits->F;
    dic->gFindDicArrayR = hits->R;
    const FixedTextMetrics metrics(7, 14);
    MyView view(&metrics);
    view.setFactorDic(dic);
    timer.restart();
    // What the sheet runs after "Found2": the plan, the rows on a worker, the records on the main thread.
    const ReplacePlan plan = makeReplacePlan(dic->gSequenceArray, hits->F, hits->R, QString::fromLatin1(text));
    const qint64 planMs = timer.restart();
    const std::atomic<bool> running{true};
    const auto rows = runReplace(plan, running);
    const qint64 rowsMs = timer.restart();
    const qint64 replaced = rows ? FindEngine::_replace(view, plan, *rows) : -1;
    const qint64 applyMs = timer.elapsed();
    std::printf("%zu hits, %lld replaced\n", hits->F.size() + hits->R.size(), replaced);
    std::fprintf(stderr, "find %lld ms; replace %lld ms (plan %lld, rows %lld, records %lld), peak %ld KiB\n", findMs,
                 planMs + rowsMs + applyMs, planMs, rowsMs, applyMs, peakKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const QByteArray cmd(argv[1]);
    if (cmd == "generate" && argc == 6 && QByteArray(argv[5]) == "related")
        return generateRelated(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "primers" && argc >= 4) return primersCommand(argc, argv);
    if (cmd == "plot" && argc == 6) return plotCommand(argv[2], argv[3], std::atol(argv[4]), argv[5]);
    if (cmd == "generate" && argc == 5) return generate(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (cmd == "info" && argc == 3) return info(argv[2]);
    if (cmd == "find" && argc == 5) return find(argv[2], argv[3], std::atof(argv[4]));
    if (cmd == "export" && argc == 5) return exportText(argv[2], argv[3], QByteArray(argv[4]));
    if (cmd == "align") return align(argc, argv);
    if (cmd == "replace" && argc == 5) return replace(argv[2], argv[3], argv[4]);
    return usage();
}
