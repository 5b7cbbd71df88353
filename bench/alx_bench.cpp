// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT.alrx             FASTA, text or ClustalW file to native document
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench orf IN.fas OUT [--circular] [--table N]   longest ORF of each row, both strands
//   alx_bench dotplot X.fa Y.fa W T OUT       dots of the first rows as runs "x y n"
#include "analysis/DotBlot.h"
#include "analysis/ORFSearch.h"
#include "analysis/TermSearch.h"
#include "document/MyDocument.h"
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "formats/TextReader.h"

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
    std::fprintf(stderr,
                 "usage: alx_bench generate ROWS COLUMNS OUT | convert IN OUT | info IN | find IN TERM PERCENT\n"
                 "       | orf IN OUT [--circular] [--table N] | dotplot X Y W T OUT\n");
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
    if (table < 0 || table >= qint64(tables.size())) return std::fprintf(stderr, "no codon table %lld\n", table), 1;
    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(in));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    FactorDic dic;
    dic.gSequenceArray = std::move(read.rows);
    dic.gBioProperty = circular ? 3 : 0;
    const qint64 readMs = timer.restart();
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
    for (const ORFRow& r : rows)
        hits += qint64(r.starts.size() + r.stops.size() + r.startsR.size() + r.stopsR.size());
    for (auto it = longest.rbegin(); it != longest.rend(); ++it)
        f.write((*it)->Sequence->gSequenceName().toUtf8() + '\t' + QByteArray::number((*it)->charNo) + '\t' +
                QByteArray::number((*it)->charNo2) + '\n');
    if (!f.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(stderr, "%zu rows, %lld codon hits; read %lld ms, hits %lld ms, longest %lld ms, peak %ld KiB\n",
                 rows.size(), hits, readMs, hitsMs, longestMs, peakKiB());
    return 0;
}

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
    const DotList dots = DotBlot::_theLargeLoop(X, Y, W, T, false, control);
    const qint64 loopMs = timer.restart();
    QSaveFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    QByteArray text;
    for (const DotRun& r : dots.runs) {
        text += QByteArray::number(r.x) + ' ' + QByteArray::number(r.y) + ' ' + QByteArray::number(r.n) + '\n';
        if (text.size() > (1 << 20)) f.write(text), text.clear();
    }
    f.write(text);
    if (!f.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::fprintf(stderr, "%lld x %lld, %lld dots in %zu runs%s; read %lld ms, dots %lld ms, peak %ld KiB\n",
                 qint64(X.size()), qint64(Y.size()), dots.dots, dots.runs.size(),
                 dots.budgetReached ? " (budget reached: raise the threshold)" : "", readMs, loopMs, peakKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const QByteArray cmd(argv[1]);
    if (cmd == "generate" && argc == 5) return generate(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (cmd == "info" && argc == 3) return info(argv[2]);
    if (cmd == "find" && argc == 5) return find(argv[2], argv[3], std::atof(argv[4]));
    if (cmd == "orf" && argc >= 4) return orf(argc, argv);
    if (cmd == "dotplot" && argc == 7)
        return dotplot(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]), argv[6]);
    return usage();
}
