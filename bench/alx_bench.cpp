// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT                  any file open takes to a native document, or whole-row FASTA (.fas)
//   alx_bench align [--window W] [--union] [--no-trim] IN... OUT
//                                             rows of FASTA or trace files, the first the reference, trimmed
//                                             and aligned, written as .alrx or .fas
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench export IN.alrx OUT KIND         KIND fasta, nogaps or consensus: the text export;
//                                             eps: the alignment picture
//   alx_bench replace IN.fas TERM TEXT        find and replace, both strands, 100 %: hits replaced
//   alx_bench generate-map RINGS LENGTH BOXES OUT   circular rows and boxes: OUT.fas, OUT.tsv, OUT.cirp
//   alx_bench map IN OUT.eps [--boxes TSV] [--table OUT.tsv]   the plasmid map as EPS
//   alx_bench orf IN.fas OUT [--circular] [--table N]   longest ORF of each row, both strands
//   alx_bench dotplot X.fa Y.fa W T OUT       dots of the first rows as runs "x y n"
//   alx_bench generate ROWS COLUMNS OUT --related SEED   rows of one ancestor, 2 % of columns substituted, no gaps
//   alx_bench tree IN.fas OUT.nwk [nj|upgma] [--protein] [--phylip INFILE]   distance tree: the tree text (and the
//                                             matrix as PHYLIP neighbor's square infile, for timing it beside)
//   alx_bench items LINES TWINS OUT.tsv       library items (name, contents, memo), TWINS of them repeated
//   alx_bench dupcheck ITEMS.tsv OUT.sbxf     the items into All, the duplicate check, library and log written
//   alx_bench webtext DOC OUT.fa              the FASTA text the web alignment sends
//   alx_bench webimport DOC RESULT.aln OUT    the web alignment's result checked and handed to DOC's rows
//   alx_bench generate ROWS COLUMNS OUT related, plot IN TYPE W OUT.tsv, primers IN OUT.tsv, molweight IN.fas:
//                                             see AnalysisBench.h
//   alx_bench translate IN.fas FRAME OUT.fas  the translation view's rows of a whole document
//   alx_bench libfind ROWS.fas LIBRARY PERCENT OUT.tsv   library or repeat find: see LibFindCommand.h
//   alx_bench trace IN.ab1 PREFIX             the trace viewer in 40-base windows: PREFIX-N.png, 800 x 600
//   alx_bench dump IN, rewrite IN OUT, generate-exchange OUT [--wide]: documents between the builds, AlxDump.h
#include "AlxConvert.h"
#include "AlxDump.h"
#include "AlxMapCommands.h"
#include "AnalysisBench.h"
#include "LibFindCommand.h"
#include "analysis/CodonTranslator.h"
#include "analysis/DotBlot.h"
#include "analysis/ORFSearch.h"
#include "analysis/TermSearch.h"
#include "analysis/TreeBuilder.h"
#include "document/DeleteSequence.h"
#include "document/DocumentExport.h"
#include "document/MyDocument.h"
#include "document/ReadAlignmentJob.h"
#include "document/ReplacePlan.h"
#include "document/WebAlignment.h"
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "formats/LibraryArchive.h"
#include "library/DupliCheck.h"
#include "formats/TextReader.h"
#include "views/AminoView2.h"
#include "views/FindFollowUps.h"
#include "views/MyView.h"
#include "views/TextMetrics.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#if defined(ALX_BENCH_UI)
#include "formats/TraceReaders.h"
#include "ui/AlignmentPainter.h"
#include "ui/EpsExport.h"
#include "ui/QtTextMetrics.h"
#include "views/MyView.h"
#include "views/WaveView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <optional>
#include <thread>
#endif

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace {

// Linux reports ru_maxrss in KiB, so the value is used as it is. It is the highest resident size
// since the program started, not the size at the moment of the call, so it includes stages that
// are already over.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Returns 2, so that a caller can end with it directly and a wrong command line can be told from
// work that failed, which returns 1.
int usage() {
    std::fprintf(stderr,
                 "usage: alx_bench generate ROWS COLUMNS OUT [--related SEED] | convert IN OUT | info IN | find IN TERM PERCENT\n"
                 "       | align [--window W] [--union] [--no-trim] IN... OUT | export IN OUT KIND\n"
                 "       | replace IN TERM TEXT | generate-map RINGS LENGTH BOXES OUT\n"
                 "       | map IN OUT.eps [--boxes TSV] [--table OUT.tsv] | orf IN OUT [--circular] [--table N]\n"
                 "       | dotplot X Y W T OUT | translate IN FRAME OUT | trace IN PREFIX\n"
                 "       | tree IN OUT [nj|upgma] [--protein] [--phylip INFILE] | items LINES TWINS OUT\n"
                 "       | dupcheck ITEMS OUT | webtext DOC OUT | webimport DOC RESULT OUT\n"
                 "       | generate ROWS COLUMNS OUT related | plot IN TYPE W OUT | primers IN OUT [KEY=VALUE...]\n"
                 "       | molweight IN [--protein] [OUT]\n"
                 "       | dump IN | rewrite IN OUT | generate-exchange OUT [--wide]\n"
                 "       | bestposition IN ROW FROM TO TAG RULE\n");
    return 2;
}

// The whole alignment is made in memory first, because the ClustalW form needs a slice of every
// row for each block. The seed is fixed, so both forms hold the same residues for the same size.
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
    // The last block takes what is left: 130 columns give blocks of 60, 60 and 10. The line of
    // stars is cut to the same width, whatever the columns hold.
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
    // Alerts are printed whether or not the read succeeds, so a file that reads with warnings
    // shows them too.
    const bool ok = readForeign(path, MyDocument::typeForPath(path), dic, &alerts);
    for (const Diagnostic& d : alerts)
        std::fprintf(stderr, "%s: %s %s\n", in, qPrintable(d.key), qPrintable(d.detail));
    return ok;
}

// The document as a native archive, or as whole-row FASTA for OUT ending in .fas.
bool writeDocument(const FactorDic& dic, const char* out) {
    const QString path = QString::fromLocal8Bit(out);
    // The data goes to a temporary file until commit, so a failure on the way leaves an existing
    // file at this path untouched.
    QSaveFile save(path);
    QString error;
    // ok carries the first failure through the steps, and later ones are skipped. The message at
    // the end prefers the text from the archive writer and falls back on that of the file.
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

// Related rows for trees: copies of one random ancestor with about 2 % of the columns substituted.
int generateRelated(long rows, long columns, const char* out, unsigned seed) {
    // This overload with a seed belongs to the --related form; the one with three parameters, from
    // AnalysisBench.h, serves the related form. Here substitutions fall on random columns of each
    // row, there on fixed columns.
    QSaveFile f(QString::fromLocal8Bit(out));
    if (rows < 0 || columns < 0 || !f.open(QIODevice::WriteOnly))
        return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::mt19937 rng(seed);
    static const char bases[] = "ACGT";
    QByteArray ancestor(qsizetype(columns), 'A');
    for (char& c : ancestor)
        c = bases[rng() % 4];
    for (long r = 0; r < rows; ++r) {
        QByteArray row = ancestor;
        // One draw in fifty hits, which is 2 %. The new base lies 1 to 3 places further on, so it
        // differs from the old one: T at index 3 with a draw of 0 gives (3 + 1 + 0) % 4 = 0, A.
        // strchr finds c because rows hold nothing but these four letters.
        for (char& c : row)
            if (rng() % 50 == 0) c = bases[(std::strchr(bases, c) - bases + 1 + rng() % 3) % 4];
        f.write(">row" + QByteArray::number(qint64(r)) + "\n" + row + "\n");
    }
    return f.commit() ? 0 : 1;
}

// Runs in three timed stages: reading, distances, joining. Names are kept in a list of their own
// in row order, since the tree is built from the matrix alone and its text needs them again at the
// end.
int tree(const char* in, const char* out, int method, bool protein, const char* phylip) {
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    std::vector<TreeRow> rows;
    std::vector<QString> names;
    for (const SequencePtr& s : read.rows) {
        rows.push_back({s->gSequenceName(), s->gSequence(), s->gFrontSpace()});
        names.push_back(s->gSequenceName());
    }
    // The tree rows and names now hold what the later stages need, so the Sequence objects are let
    // go before the matrix is made.
    read.rows.clear();
    const qint64 readMs = timer.restart();
    const int threads = qEnvironmentVariableIntValue("ALX_THREADS"); // 0: one per processor
    const DistanceOutcome d = TreeDistance::_getDistance(rows, !protein, nullptr, {}, threads);
    if (!d.ok()) return std::fprintf(stderr, "%s %s\n", qPrintable(d.alert), qPrintable(d.detail)), 1;
    const qint64 distanceMs = timer.restart();
    // Has to come before the build, which is given the matrix to take over. The rows are named r0,
    // r1 and so on, padded to ten characters, because PHYLIP reads a name as a field of exactly
    // that width.
    if (phylip) {
        QSaveFile f(QString::fromLocal8Bit(phylip));
        if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", phylip), 1;
        const qsizetype n = d.matrix->n;
        f.write(QByteArray::number(qint64(n)) + "\n");
        for (qsizetype i = 0; i < n; ++i) {
            QByteArray line = QByteArray("r" + QByteArray::number(qint64(i))).leftJustified(10, ' ');
            for (qsizetype j = 0; j < n; ++j)
                line += " " + QByteArray::number(double(d.matrix->at(i, j)), 'f', 8);
            f.write(line + "\n");
        }
        if (!f.commit()) return 1;
        // Leaves the writing of the matrix out of the joining time, so that time can be set beside
        // the one of the other program.
        timer.restart();
    }
    // The matrix is passed on with std::move, so nothing below may read it. The builder is chosen
    // by method, and a result without a tree ends the command with 1.
    const std::optional<DistanceTree> t = TreeBuilder::make(method)->build(std::move(*d.matrix), nullptr, {}, threads);
    if (!t) return 1;
    const qint64 joinMs = timer.restart();
    const QString text = treeText(*t, names);
    QSaveFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    f.write(text.toUtf8() + "\n");
    if (!f.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(
        stderr,
        "%zu rows: read %lld ms, distances %lld ms, %s %lld ms, text %lld ms, %lld saturated pairs, peak %ld KiB\n",
        rows.size(), qint64(readMs), qint64(distanceMs), method == TreeMethod::UPGMA ? "UPGMA" : "NJ", qint64(joinMs),
        qint64(timer.elapsed()), qint64(d.saturated), peakKiB());
    return 0;
}

// Takes one of two ways. Text that goes to a native document is handed to convertTextStreamed with
// the paths alone; ClustalW input, or output ending in .fas, is loaded as a whole document and
// written from there.
int convert(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    // This looks at the file and not at the command line, so input of another type is refused
    // before either way is taken.
    const QString type = MyDocument::typeForFile(path);
    if (type != QLatin1String("clustalW") && type != QLatin1String("TEXT"))
        return std::fprintf(stderr, "%s is no FASTA, text or ClustalW file\n", in), 1;
    if (type == QLatin1String("TEXT") && !QByteArray(out).toLower().endsWith(".fas")) return convertTextStreamed(in, out);
    FactorDic dic;
    if (!readRows(in, dic)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    // Both arrays have to list the rows. The reader is given a fresh document, and the copy shares
    // the Sequence objects instead of doubling the residues.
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

// Goes through reading, trimming, aligning and writing, each timed. Options may stand between the
// file names; whatever is not an option is a file, and the last file is the output.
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
    // Two names are the least that work, one input and the output. The window length must be
    // positive.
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
    // Each pass tries the trim on the current request and collects the rows that would need an
    // answer from a user. The loop ends at the first pass without such a row. As a pass that goes
    // on deletes at least one row, it cannot run forever.
    while (trim) {
        SequenceArray prompted;
        ReadAlignmentEngine::trimCopy(*request, [&](const SequencePtr& live) {
            // Comparing with the last entry is enough only while the two calls for one row follow
            // each other directly.
            if (prompted.empty() || prompted.back() != live) prompted.push_back(live); // once for both ends
            return true;
        });
        if (prompted.empty()) break;
        for (const SequencePtr& s : prompted) {
            dropped.push_back(s->gSequenceName());
            // Deleting changes dic while the request was made from the rows as they were, so a new
            // request is made after the loop over the prompted rows.
            DeleteSequence::deleteSequenceRow(dic, s);
        }
        request = std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(dic, settings));
    }
    const qint64 trimMs = timer.restart();
    // The engine is given the address of this flag. Nothing here clears it, so the alignment runs
    // to its end.
    std::atomic<bool> running{true};
    ReadAlignment::Hooks hooks;
    hooks.gbContinue = &running;
    const AlignmentOutcome outcome = ReadAlignmentEngine::runAlignment(*request, trim, hooks);
    const qint64 alignMs = timer.restart();
    NoUndo undo;
    // Until here the document has not taken over the result: runAlignment returns an outcome, and
    // this call puts it into the rows that are then written.
    ReadAlignmentEngine::applyAlignment(dic, undo, *request, outcome);
    if (!writeDocument(dic, out)) return 1;
    const qint64 writeMs = timer.elapsed();

    const qsizetype rows = qsizetype(dic.gSequenceArray.size());
    // The reference is a row but not a read, hence the 1 taken off: 10 rows with 2 unplaced are 7
    // placed reads. The lower limit of 0 covers a document left with no rows. Dropped rows are
    // gone from dic by now and so are not counted here.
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

// A native document, read from its mapped file as the app reads it. False, with the reason printed, when it
// cannot be read.
bool readArchive(const char* in, FactorDicReadResult* r) {
    // Two kinds of failure are told apart: a file that cannot be read at all, and one whose
    // content gives an error text of its own. Both print their reason here.
    if (!readFactorDicFile(QString::fromLocal8Bit(in), r)) return std::fprintf(stderr, "cannot read %s\n", in), false;
    if (!r->ok()) return std::fprintf(stderr, "%s\n", qPrintable(r->error)), false;
    return true;
}

// Counts the rows of gSuperSeqArray and not those of gSequenceArray, which can be a different list
// in a native document.
int info(const char* in) {
    QElapsedTimer timer;
    timer.start();
    FactorDicReadResult r;
    if (!readArchive(in, &r)) return 1;
    qint64 residues = 0;
    for (const auto& s : r.dic.gSuperSeqArray)
        residues += s->gSequence().size();
    std::printf("%zu rows, %lld residues\n", r.dic.gSuperSeqArray.size(), residues);
    std::fprintf(stderr, "archive read %lld ms, peak %ld KiB\n", qint64(timer.elapsed()), peakKiB());
    return 0;
}

// Times reading and searching apart. The rows are moved into a fresh document, whose values then
// supply the search settings.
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
    // The search works on a snapshot of the rows. The result is optional, and a missing one is
    // reported as 0 hits with exit code 0.
    const std::optional<FindResult> r =
        TermSearch(TermSearchSettings::fromFactorDic(dic, percent, 0))
            .FindTerm(snapshotRows(dic.gSequenceArray), QString::fromLatin1(term), {}, control);
    std::printf("%zu hits\n", r ? r->F.size() + r->R.size() : 0);
    std::fprintf(stderr, "text read %lld ms, search %lld ms, peak %ld KiB\n", qint64(readMs), qint64(timer.elapsed()),
                 peakKiB());
    return 0;
}

#if defined(ALX_BENCH_UI)
// The alignment picture as File > Export writes it, laid out as the window lays it out.
int exportEps(std::shared_ptr<FactorDic> dic, const char* out, qint64 readMs) {
    QElapsedTimer timer;
    timer.start();
    // The view keeps the address of the metrics, so they are declared before it and outlive it.
    const QtTextMetrics metrics;
    MyView view(&metrics);
    // The order matters: the document is set first, then the factors and the boxes are made from
    // it, and only then can the picture be written from the view.
    view.setFactorDic(std::move(dic));
    view.setFactors();
    view.makeBOXs();
    QString error;
    if (!writeAlignmentEps(view, QString::fromLocal8Bit(out), &error))
        return std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error)), 1;
    std::fprintf(stderr, "archive read %lld ms, eps written in %lld ms, peak %ld KiB\n", qint64(readMs),
                 qint64(timer.elapsed()), peakKiB());
    return 0;
}
#endif

// Handles the text kinds itself and passes eps on to exportEps. The read time is taken here and
// handed along, so that both report it in the same way.
int exportText(int argc, char** argv, const char* in, const char* out, const QByteArray& kind) {
    QElapsedTimer timer;
    timer.start();
#if defined(ALX_BENCH_UI)
    // A QGuiApplication is made only for the picture, since text exports need none. It is declared
    // at function level so that it lives until exportEps has returned.
    std::optional<QGuiApplication> app;
    if (kind == "eps") {
        // Lets the command run without a display. A platform chosen by the caller is kept, and the
        // variable has to be set before the application is made, because it is read then.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(argc, argv);
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    FactorDicReadResult r;
    if (!readArchive(in, &r)) return 1;
    const qint64 readMs = timer.restart();
#if defined(ALX_BENCH_UI)
    if (kind == "eps") return exportEps(std::make_shared<FactorDic>(std::move(r.dic)), out, readMs);
#endif
    // nogaps is no tag of its own: it is the FASTA export with the flag passed below. An unknown
    // kind also gets the FASTA tag here, but the next line turns it away before anything is
    // written.
    const int tag = kind == "consensus" ? ExportTag::Consensus : ExportTag::FASTA;
    if (kind != "fasta" && kind != "nogaps" && kind != "consensus") return usage();
    QString error;
    const ExportStatus s = DocumentExport::writeTextExport(r.dic, tag, QString::fromLocal8Bit(out), kind == "nogaps",
                                                           TextEncoding::ShiftJIS, {}, &error);
    // Failed is the one status treated as an error; with the others the command ends with 0.
    if (s == ExportStatus::Failed) return std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error)), 1;
    std::fprintf(stderr, "archive read %lld ms, %s written in %lld ms, peak %ld KiB\n", qint64(readMs), kind.constData(),
                 qint64(timer.elapsed()), peakKiB());
    return 0;
}

// A native document brings both of its row arrays along, while other formats fill gSequenceArray
// and need it copied into gSuperSeqArray. Callers can then use either kind of file in the same
// way.
bool readDocument(const char* in, FactorDic& dic) {
    if (MyDocument::typeForFile(QString::fromLocal8Bit(in)) == QLatin1String("ALRX")) {
        FactorDicReadResult r;
        if (!readArchive(in, &r)) return false;
        dic = std::move(r.dic);
        return true;
    }
    if (!readRows(in, dic)) return false;
    dic.gSuperSeqArray = dic.gSequenceArray;
    return true;
}

int webText(const char* in, const char* out) {
    FactorDic dic;
    if (!readDocument(in, dic)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    // The request carries either the text to send or an alert saying why there is none, so the
    // alert is looked at before the text is used.
    const WebAlignment::Request request = WebAlignment::makeRequest(dic);
    if (!request.alert.isEmpty()) return std::fprintf(stderr, "%s\n", qPrintable(request.alert)), 1;
    QSaveFile save(QString::fromLocal8Bit(out));
    // The steps run from left to right and stop at the first failure, so the commit is reached
    // only after a complete write.
    if (!save.open(QIODevice::WriteOnly) || save.write(request.text) < 0 || !save.commit())
        return std::fprintf(stderr, "cannot write %s\n", out), 1;
    return 0;
}

int webImport(const char* in, const char* result, const char* out) {
    FactorDic dic;
    if (!readDocument(in, dic)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    QFile f(QString::fromLocal8Bit(result));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", result), 1;
    const QByteArray text = f.readAll();
    // Started after both files are in memory, so the time covers the request, the check and the
    // handing over, without the disk.
    QElapsedTimer timer;
    timer.start();
    // The request is made again from the same document, because the result is checked against it.
    // It must come before endWebView, which changes the rows it describes.
    const WebAlignment::Request request = WebAlignment::makeRequest(dic);
    const WebAlignment::Checked checked = WebAlignment::checkResult(text, request, dic);
    // A refused result ends here, before the document has been changed or the output opened.
    if (!checked.alert.isEmpty()) return std::fprintf(stderr, "%s\n", qPrintable(checked.alert)), 1;
    WebAlignment::endWebView(dic, checked);
    const qint64 importMs = timer.restart();
    if (!writeDocument(dic, out)) return 1;
    std::fprintf(stderr, "%zu rows checked and handed off in %lld ms, written in %lld ms, peak %ld KiB\n",
                 checked.rows.size(), qint64(importMs), qint64(timer.elapsed()), peakKiB());
    return 0;
}

// Follows the path of a replace in the application: find, store the hits in the document, plan,
// make the new rows, record them through the view. The result is counted and timed but not written
// to a file.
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
    // A search without a result counts as a normal end with nothing to do.
    if (!hits) return std::printf("0 hits\n"), 0;
    // The hits are put into the document before the view receives it, so that the view starts out
    // with them.
    dic->gFindDicArrayF = hits->F;
    dic->gFindDicArrayR = hits->R;
    const FixedTextMetrics metrics(7, 14);
    MyView view(&metrics);
    view.setFactorDic(dic);
    // Leaves the making of the view out of the plan's time.
    timer.restart();
    // What the sheet runs after "Found2": the plan, the rows on a worker, the records on the main thread.
    const ReplacePlan plan = makeReplacePlan(dic->gSequenceArray, hits->F, hits->R, QString::fromLatin1(text));
    const qint64 planMs = timer.restart();
    const std::atomic<bool> running{true};
    const auto rows = runReplace(plan, running);
    const qint64 rowsMs = timer.restart();
    // -1 stands for a run that returned no rows, so it can be told from a replace that found
    // nothing to change.
    const qint64 replaced = rows ? FindEngine::_replace(view, plan, *rows) : -1;
    const qint64 applyMs = timer.elapsed();
    std::printf("%zu hits, %lld replaced\n", hits->F.size() + hits->R.size(), replaced);
    std::fprintf(stderr, "find %lld ms; replace %lld ms (plan %lld, rows %lld, records %lld), peak %ld KiB\n", findMs,
                 planMs + rowsMs + applyMs, planMs, rowsMs, applyMs, peakKiB());
    return 0;
}

// Reads the rows, finds the start and stop codons on both strands, picks the longest frames from
// them and writes name, first and last position. The finding and the picking are timed separately.
int orf(int argc, char** argv) {
    const char* in = argv[2];
    const char* out = argv[3];
    bool circular = false;
    qint64 table = 0;
    for (int i = 4; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--circular")
            circular = true;
        else if (QByteArray(argv[i]) == "--table" && i + 1 < argc)
            table = std::atol(argv[++i]);
        else
            return usage();
    }
    const CodonTableArray tables = builtInCodonTables();
    // The table number is an index into the built-in list and starts at 0, so a number equal to
    // the size of the list is already out of range.
    if (table < 0 || table >= qint64(tables.size())) return std::fprintf(stderr, "no codon table %lld\n", table), 1;
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    dic.gSequenceArray = std::move(read.rows);
    // Must be set before the settings are made below, since they are taken from the document.
    dic.gBioProperty = circular ? 3 : 0;
    const qint64 readMs = timer.restart();
    // The translator is given the address of an entry in tables, so tables has to stay alive and
    // unchanged while it is in use.
    const CodonTranslator translator(&tables[size_t(table)]);
    const ORFSettings settings = ORFSettings::fromFactorDic(dic, translator, true, false, true);
    const int threads = std::getenv("ALX_THREADS") ? std::atoi(std::getenv("ALX_THREADS")) : 0;
    const std::vector<ORFRow> rows = ORFSearch::hiFnChanged(dic.gSequenceArray, settings, nullptr, {}, threads);
    const qint64 hitsMs = timer.restart();
    const SelectionDicArray longest = ORFSearch::searchLongest(rows, threads);
    const qint64 longestMs = timer.elapsed();
    QSaveFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    qint64 hits = 0;
    // Adds the starts and stops of both strands; this is a count of codons and says nothing about
    // how many frames were kept.
    for (const ORFRow& r : rows)
        hits += qint64(r.starts.size() + r.stops.size() + r.startsR.size() + r.stopsR.size());
    // Walks the array from its back, so the last entry found becomes the first line of the output.
    for (auto it = longest.rbegin(); it != longest.rend(); ++it)
        f.write((*it)->Sequence->gSequenceName().toUtf8() + '\t' + QByteArray::number((*it)->charNo) + '\t' +
                QByteArray::number((*it)->charNo2) + '\n');
    if (!f.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(stderr, "%zu rows, %lld codon hits; read %lld ms, hits %lld ms, longest %lld ms, peak %ld KiB\n",
                 rows.size(), hits, readMs, hitsMs, longestMs, peakKiB());
    return 0;
}

// Compares the first row of each file and ignores the rest. The window is checked before the
// strings are made, because dotString is already given W.
int dotplot(const char* xPath, const char* yPath, qint64 W, qint64 T, const char* out) {
    QElapsedTimer timer;
    timer.start();
    RowsRead x = readTextFile(QString::fromLocal8Bit(xPath)), y = readTextFile(QString::fromLocal8Bit(yPath));
    if (x.failed || x.rows.empty()) return std::fprintf(stderr, "cannot read %s\n", xPath), 1;
    if (y.failed || y.rows.empty()) return std::fprintf(stderr, "cannot read %s\n", yPath), 1;
    if (W < 1) return std::fprintf(stderr, "the window must be 1 or more\n"), 1;
    const QByteArray X = DotBlot::dotString(*x.rows[0], false, W), Y = DotBlot::dotString(*y.rows[0], false, W);
    const qint64 readMs = timer.restart();
    DotLoopControl control;
    control.threads = 0;
    if (const char* t = std::getenv("ALX_THREADS")) control.threads = std::atoi(t);
    // Neighbouring dots come back joined into runs of a start x, a start y and a length n, which
    // keeps the result short. The total number of dots is counted apart from the number of runs.
    const DotList dots = DotBlot::_theLargeLoop(X, Y, W, T, false, control);
    const qint64 loopMs = timer.restart();
    QSaveFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    QByteArray text;
    for (const DotRun& r : dots.runs) {
        text += QByteArray::number(r.x) + ' ' + QByteArray::number(r.y) + ' ' + QByteArray::number(r.n) + '\n';
        // Writes about every mebibyte, so that the text of a large plot is not held in memory as a
        // whole. The rest follows after the loop.
        if (text.size() > (1 << 20)) f.write(text), text.clear();
    }
    f.write(text);
    if (!f.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(stderr, "%lld x %lld, %lld dots in %zu runs%s; read %lld ms, dots %lld ms, peak %ld KiB\n",
                 qint64(X.size()), qint64(Y.size()), dots.dots, dots.runs.size(),
                 dots.budgetReached ? " (budget reached: raise the threshold)" : "", readMs, loopMs, peakKiB());
    return 0;
}

int translate(const char* in, long frame, const char* out) {
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    // The array is copied first and moved second. The other way round, this line would copy a list
    // that had just been emptied.
    dic.gSequenceArray = read.rows;
    dic.gSuperSeqArray = std::move(read.rows);
    const qint64 readMs = timer.restart();
    // The table is reached through dic, which therefore has to outlive the translator and the view
    // below.
    const CodonTableDic* table = dic.activeCodonTable();
    const auto translator = std::make_shared<const CodonTranslator>(table);
    MyView view;
    AminoView2 amino(view);
    // The frame is chosen before the document is handed over, so that the rows made from it are
    // already those of the wanted frame.
    amino.setFrame(frame);
    amino.setFactorDic(dic, translator);
    const qint64 translateMs = timer.restart();
    QSaveFile save(QString::fromLocal8Bit(out));
    if (!save.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    // Each row in its translated columns: the leading empty columns as gaps.
    for (const SequencePtr& s : amino.factorDic()->gSequenceArray) {
        save.write(">" + s->gSequenceName().toUtf8() + "\n");
        // A row with a front space of 3 starts with three gaps, so its first residue keeps its
        // column when the rows are compared as plain text.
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
// Cuts the first read of the file into windows of 40 bases and draws each as a picture of its own,
// spread over several threads. No thread waits for another; they share the document and the
// failure flag and are joined before the result is reported.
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
    // The residues and the peak positions can differ in number. The smaller count keeps every
    // index used below inside both.
    const qint64 L = std::min<qint64>(read->gSequence().size(), qint64(read->Position().size()));
    // Rounds up, so that a short rest gets a picture too: 95 bases give (95 + 39) / 40 = 3
    // pictures, and no bases give none.
    const int pictures = int((L + kBases - 1) / kBases);
    // Several threads may set it, hence atomic. It is read after the join, and one failed picture
    // does not stop the others.
    std::atomic<bool> failed{false};
    // The pictures are drawn and written on several threads, each with its own view and painter.
    auto draw = [&](int from, int step) {
        const QtTextMetrics metrics;
        WaveView view(&metrics);
        view.setFactorDic(dic);
        AlignmentPainter painter(metrics, WaveView::waveFont());
        for (int k = from; k < pictures; k += step) {
            // Both ends are inclusive and the last window is cut at L: for k = 2 and 95 bases they
            // are 80 and 94.
            const qint64 first = qint64(k) * kBases, last = std::min(first + kBases, L) - 1;
            // The 40 bases across the picture.
            const qint64 span =
                std::max<qint64>(1, qint64(read->Position()[size_t(last)]) - qint64(read->Position()[size_t(first)]));
            WaveControls c;
            c.Emphasis = false;
            // Scales by the average spacing of the bases, so a short last window is drawn at about
            // the same scale as a full one. For bases 0 to 39 over 468 samples this is 800 * 200 *
            // 39 / (468 * 40) = 333. A window of one base would give 0 and is raised to 1.
            c.sWidht = std::max<qint64>(1, qint64(kWidth) * 200 * (last - first) / (span * kBases));
            // Centres the view on the middle base. Columns count from 1 and include the front
            // space: for bases 0 to 39 without front space this is 39 / 2 + 1 = 20.
            view.setgPosition(read, read->gFrontSpace() + (first + last) / 2 + 1);
            const WaveLayout l = view.drawRect(QRectF(0, 0, kWidth, kHeight), c, false);
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            painter.setFlip(l.frame.height(), 0, 0);
            painter.paint(p, l.list);
            // The painter has to let go of the image before it is saved.
            p.end();
            // Light compression: the pictures are for looking at, and writing stays quick.
            if (!image.save(QString::fromLocal8Bit(prefix) + QStringLiteral("-%1.png").arg(k + 1), "PNG", 90))
                failed = true;
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, which the lower limit turns
    // into one thread. The upper limit bounds the number of views and images alive at once.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 6);
    std::vector<std::thread> pool;
    // Starts one thread fewer than the count, since the calling thread takes share 0 itself. With
    // a single thread none is started and everything is drawn right here.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(draw, t, threads);
    draw(0, threads);
    // draw refers to locals of this function, so the threads must have ended before it returns.
    for (std::thread& t : pool)
        t.join();
    if (failed) return std::fprintf(stderr, "cannot write the pictures %s-N.png\n", prefix), 1;
    std::fprintf(stderr, "%lld bases, %d pictures in %lld ms, peak %ld KiB\n", L, pictures, qint64(timer.elapsed()),
                 peakKiB());
    return 0;
}
#endif

// Writes the test input of dupcheck. More twins than lines cannot be made and is refused.
int items(long lines, long twins, const char* out) {
    QFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly) || twins > lines) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::mt19937 rng(11);
    const long unique = lines - twins;
    QByteArray text;
    for (long i = 0; i < lines; ++i) {
        // The twins repeat earlier items with another memo.
        const long n = i < unique ? i : long(rng() % quint32(unique));
        // Name and contents depend on n and the memo on i, so a twin agrees with its original in
        // the first two fields and differs in the third. The contents come round again after 97
        // items: item0 and item97 share theirs under different names.
        text += "item" + QByteArray::number(qint64(n)) + "\tACGTTGCA" + QByteArray::number(qint64(n % 97)) + "\tmemo" +
                QByteArray::number(qint64(i)) + "\n";
    }
    return f.write(text) == text.size() ? 0 : 1;
}

// Items of name, contents and memo lines from p to end; a line without a tab is skipped.
LibraryDicArray readItems(const char* p, const char* end) {
    // Finds the fields by pointer inside the given range and copies only the finished strings. It
    // touches no shared state, so dupcheck can run it on several pieces at once.
    LibraryDicArray items;
    // One more than the line breaks, because the last line may end without one.
    items.reserve(size_t(std::count(p, end, '\n') + 1));
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        const char* fields[3] = {p, nullptr, nullptr};
        // Each field starts after the tab that ends the one before it. The search stops at the
        // first missing tab, so a line with one tab has a name and contents, while the memo stays
        // null and becomes an empty string.
        for (int f = 1; f < 3 && fields[f - 1]; ++f) {
            const char* tab = static_cast<const char*>(std::memchr(fields[f - 1], '\t', size_t(eol - fields[f - 1])));
            fields[f] = tab ? tab + 1 : nullptr;
        }
        auto text = [&](int f) {
            if (!fields[f]) return QString();
            // A field ends just before the tab in front of the next one, or at the line's end if
            // there is no next. The third ends there in any case, so further tabs stay in the
            // memo.
            const char* stop = f < 2 && fields[f + 1] ? fields[f + 1] - 1 : eol;
            return QString::fromUtf8(fields[f], qsizetype(stop - fields[f]));
        };
        if (fields[1]) items.push_back(LibraryDic::makeItem(text(0), text(1), text(2)));
        p = eol + 1;
    }
    return items;
}

// Reads the items in parallel, runs the duplicate check on one thread, then writes the library and
// the log side by side. Each of the three stages has its own time.
int dupcheck(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    QFile f(QString::fromLocal8Bit(in));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const QByteArray bytes = f.readAll();
    Sortbox box;
    // A reference into box, not a copy: what is inserted here is what the check works on, and its
    // size after the check is the number of items left.
    LibraryDicArray& all = box.gItemDicArray();
    // The lines are read in parallel pieces, each ending at a line's end, and joined in order.
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // Between one and four pieces, also where the number of processors is reported as 0.
    const int pieces = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<const char*> cuts{begin};
    for (int i = 1; i < pieces; ++i) {
        // Aims at an even share and moves on past the next line break: 1000 bytes in 4 pieces
        // start looking at 250, 500 and 750. A long line can carry a cut beyond the next aim, and
        // the max then keeps the cuts in rising order, so that a piece may be empty but none
        // overlap.
        const char* at = std::max(cuts.back(), begin + bytes.size() * i / pieces);
        const char* eol = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        cuts.push_back(eol ? eol + 1 : end);
    }
    // Makes one more cut than there are pieces, so that piece i runs from cut i to cut i + 1.
    cuts.push_back(end);
    std::vector<LibraryDicArray> parts(static_cast<size_t>(pieces));
    std::vector<std::thread> workers;
    // Each worker fills the slot of its own index, and parts is not resized meanwhile, so no lock
    // is needed.
    for (int i = 0; i < pieces; ++i)
        workers.emplace_back([&, i] { parts[size_t(i)] = readItems(cuts[size_t(i)], cuts[size_t(i) + 1]); });
    for (auto& w : workers)
        w.join();
    // Joined by index and not by who finished first. The order of the items decides which twin is
    // the later one, so it must be that of the file.
    for (auto& r : parts)
        all.insert(all.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    const qint64 readMs = timer.restart();
    DupliCheck check(box);
    // Memos that differ: the later twin goes, as the choice sheet's first button does.
    for (auto q = check.checkDuplicate(); q; q = check.endCheckDuplicate(DupliCheck::RemoveA)) {
    }
    const qint64 checkMs = timer.restart();
    // The log beside the library, written at the same time.
    const QString logPath = QString::fromLocal8Bit(out) + QStringLiteral(".dupliCheckLog");
    std::optional<SortboxAlert> logProblem;
    // The thread uses the path, the check and logProblem by reference. They are declared before
    // it, and logProblem is read only after the join.
    std::thread log([&] { logProblem = writeDupliCheckLog(logPath, check.gMString()); });
    QString error;
    const bool written = writeLibraryFile(QString::fromLocal8Bit(out), box.gRootDic(), &error);
    // Comes before the test of the library result, because that may return, and destroying a
    // thread that has not been joined ends the program.
    log.join();
    if (!written) return std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error)), 1;
    // A log that could not be written is reported, but the library is there, so the command still
    // succeeds.
    if (logProblem) std::fprintf(stderr, "%s\n", qPrintable(logProblem->text));
    std::printf("%zu items left, %lld removed\n", all.size(), check.giDupliCount());
    std::fprintf(stderr, "read %lld ms, check %lld ms, library and log written %lld ms, peak %ld KiB\n", readMs,
                 checkMs, qint64(timer.elapsed()), peakKiB());
    return 0;
}

#if defined(ALX_BENCH_UI_BESIDE)
// The drawing commands, run by alx_bench_ui from this program's folder.
int runBeside(char** argv) {
    char self[4096];
    // readlink adds no terminator, so one byte of the buffer is kept back for the zero set below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::fprintf(stderr, "cannot find alx_bench_ui\n"), 1;
    self[n] = 0;
    // Keeps the path up to and including its last slash: /opt/bin/alx_bench gives
    // /opt/bin/alx_bench_ui. The working folder and the search path play no part.
    const QByteArray path = QByteArray(self).left(QByteArray(self).lastIndexOf('/') + 1) + "alx_bench_ui";
    // On success the other program takes the place of this one with the same arguments, and its
    // exit code is the one the caller sees. The next line is therefore reached only on failure.
    execv(path.constData(), argv);
    return std::fprintf(stderr, "cannot run %s\n", path.constData()), 1;
}
#endif

} // namespace

// Picks the command by its name together with the number of arguments. A known name with a wrong
// count matches no line and ends at the usage text, so the functions called with fixed argv
// indices can rely on those being there.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const QByteArray cmd(argv[1]);
#if defined(ALX_BENCH_UI_BESIDE)
    // Tested before the other commands, so that the drawing ones leave for the second program
    // first. Of export, only the eps kind goes; its text kinds are handled here.
    if (cmd == "map" || cmd == "trace" || (cmd == "export" && argc == 5 && QByteArray(argv[4]) == "eps"))
        return runBeside(argv);
#endif
    // generate has three forms that differ in their argument count: 5 for random rows, 6 with
    // related, 7 with --related and a seed. A count of 6 or 7 with another word falls through to
    // the usage text.
    if (cmd == "generate" && argc == 6 && QByteArray(argv[5]) == "related")
        return generateRelated(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "primers" && argc >= 4) return primersCommand(argc, argv);
    if (cmd == "molweight" && argc >= 3) return molWeightCommand(argc, argv);
    if (cmd == "bestposition" && argc == 8) return bestPositionCommand(argc, argv);
    if (cmd == "plot" && argc == 6) return plotCommand(argv[2], argv[3], std::atol(argv[4]), argv[5]);
    if (cmd == "generate" && argc == 5) return generate(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "generate" && argc == 7 && QByteArray(argv[5]) == "--related")
        return generateRelated(std::atol(argv[2]), std::atol(argv[3]), argv[4], unsigned(std::atol(argv[6])));
    if (cmd == "tree" && argc >= 4) {
        int method = TreeMethod::NeighborJoining;
        bool protein = false;
        const char* phylip = nullptr;
        // Options may come in any order. Neighbour joining is the default, so nj changes nothing
        // and is only accepted; an unknown word, or --phylip without a file, gives the usage text.
        for (int a = 4; a < argc; ++a) {
            const QByteArray arg(argv[a]);
            if (arg == "upgma")
                method = TreeMethod::UPGMA;
            else if (arg == "--protein")
                protein = true;
            else if (arg == "--phylip" && a + 1 < argc)
                phylip = argv[++a];
            else if (arg != "nj")
                return usage();
        }
        return tree(argv[2], argv[3], method, protein, phylip);
    }
    if (cmd == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (cmd == "info" && argc == 3) return info(argv[2]);
    if (cmd == "find" && argc == 5) return find(argv[2], argv[3], std::atof(argv[4]));
    // Passed on whatever the number of arguments is: libfind checks its own count, as align and
    // generate-map do below, because their options make it vary.
    if (cmd == "libfind") return libfindCommand(argc, argv);
    if (cmd == "export" && argc == 5) return exportText(argc, argv, argv[2], argv[3], QByteArray(argv[4]));
    if (cmd == "align") return align(argc, argv);
    if (cmd == "replace" && argc == 5) return replace(argv[2], argv[3], argv[4]);
    if (cmd == "generate-map") return generateMapCommand(argc, argv);
#ifdef ALX_BENCH_UI
    if (cmd == "map") return mapCommand(argc, argv);
#endif
    if (cmd == "orf" && argc >= 4) return orf(argc, argv);
    if (cmd == "dotplot" && argc == 7)
        return dotplot(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]), argv[6]);
    if (cmd == "items" && argc == 5) return items(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "dupcheck" && argc == 4) return dupcheck(argv[2], argv[3]);
    if (cmd == "webtext" && argc == 4) return webText(argv[2], argv[3]);
    if (cmd == "webimport" && argc == 5) return webImport(argv[2], argv[3], argv[4]);
    if (cmd == "dump" && argc == 3) return dumpCommand(argv[2]);
    if (cmd == "rewrite" && argc == 4) return rewriteCommand(argv[2], argv[3]);
    // The fourth argument is accepted only if it is --wide, so the count alone is enough to tell
    // the callee whether it was given.
    if (cmd == "generate-exchange" && (argc == 3 || (argc == 4 && QByteArray(argv[3]) == "--wide")))
        return generateExchangeCommand(argv[2], argc == 4);
    if (cmd == "translate" && argc == 5) return translate(argv[2], std::atol(argv[3]), argv[4]);
#if defined(ALX_BENCH_UI)
    if (cmd == "trace" && argc == 4) return trace(argc, argv, argv[2], argv[3]);
#endif
    return usage();
}
