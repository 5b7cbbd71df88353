// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT.alrx             FASTA, text or ClustalW file to native document
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench generate ROWS COLUMNS OUT --related SEED   rows of one ancestor, 2 % of columns substituted, no gaps
//   alx_bench tree IN.fas OUT.nwk [nj|upgma] [--protein] [--phylip INFILE]   distance tree: the tree text (and the
//                                             matrix as PHYLIP neighbor's square infile, for timing it beside)
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"
#include "analysis/TermSearch.h"
#include "analysis/TreeBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int usage() {
    std::fprintf(stderr, "usage: alx_bench generate ROWS COLUMNS OUT [--related SEED] | convert IN OUT | info IN | "
                         "find IN TERM PERCENT | tree IN OUT [nj|upgma] [--protein] [--phylip INFILE]\n");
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

// Related rows for trees: copies of one random ancestor with about 2 % of the columns substituted.
int generateRelated(long rows, long columns, const char* out, unsigned seed) {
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
        for (char& c : row)
            if (rng() % 50 == 0) c = bases[(std::strchr(bases, c) - bases + 1 + rng() % 3) % 4];
        f.write(">row" + QByteArray::number(qint64(r)) + "\n" + row + "\n");
    }
    return f.commit() ? 0 : 1;
}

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
    read.rows.clear();
    const qint64 readMs = timer.restart();
    const int threads = qEnvironmentVariableIntValue("ALX_THREADS"); // 0: one per processor
    const DistanceOutcome d = TreeDistance::_getDistance(rows, !protein, nullptr, {}, threads);
    if (!d.ok()) return std::fprintf(stderr, "%s %s\n", qPrintable(d.alert), qPrintable(d.detail)), 1;
    const qint64 distanceMs = timer.restart();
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
        timer.restart();
    }
    const std::optional<DistanceTree> t = TreeBuilder::make(method)->build(*d.matrix, nullptr, {}, threads);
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const QByteArray cmd(argv[1]);
    if (cmd == "generate" && argc == 5) return generate(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "generate" && argc == 7 && QByteArray(argv[5]) == "--related")
        return generateRelated(std::atol(argv[2]), std::atol(argv[3]), argv[4], unsigned(std::atol(argv[6])));
    if (cmd == "tree" && argc >= 4) {
        int method = TreeMethod::NeighborJoining;
        bool protein = false;
        const char* phylip = nullptr;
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
    return usage();
}
