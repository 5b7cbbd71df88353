// Command-line timings of whole document conversions.
//   alx_bench generate ROWS COLUMNS OUT       random alignment: ClustalW for OUT.aln, else FASTA
//   alx_bench convert IN OUT.alrx             FASTA, text or ClustalW file to native document
//   alx_bench info IN.alrx                    rows and residues of a native document
//   alx_bench find IN.fas TERM PERCENT        term search, both strands, gaps skipped: hits
//   alx_bench items LINES TWINS OUT.tsv       library items (name, contents, memo), TWINS of them repeated
//   alx_bench dupcheck ITEMS.tsv OUT.sbxf     the items into All, the duplicate check, library and log written
#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"
#include "analysis/TermSearch.h"
#include "formats/LibraryArchive.h"
#include "library/DupliCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int usage() {
    std::fprintf(stderr, "usage: alx_bench generate ROWS COLUMNS OUT | convert IN OUT | info IN | find IN TERM PERCENT "
                         "| items LINES TWINS OUT | dupcheck IN OUT\n");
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

int items(long lines, long twins, const char* out) {
    QFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly) || twins > lines) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::mt19937 rng(11);
    const long unique = lines - twins;
    QByteArray text;
    for (long i = 0; i < lines; ++i) {
        // The twins repeat earlier items with another memo.
        const long n = i < unique ? i : long(rng() % quint32(unique));
        text += "item" + QByteArray::number(qint64(n)) + "\tACGTTGCA" + QByteArray::number(qint64(n % 97)) + "\tmemo" +
                QByteArray::number(qint64(i)) + "\n";
    }
    return f.write(text) == text.size() ? 0 : 1;
}

// Items of name, contents and memo lines from p to end; a line without a tab is skipped.
LibraryDicArray readItems(const char* p, const char* end) {
    LibraryDicArray items;
    items.reserve(size_t(std::count(p, end, '\n') + 1));
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        const char* fields[3] = {p, nullptr, nullptr};
        for (int f = 1; f < 3 && fields[f - 1]; ++f) {
            const char* tab = static_cast<const char*>(std::memchr(fields[f - 1], '\t', size_t(eol - fields[f - 1])));
            fields[f] = tab ? tab + 1 : nullptr;
        }
        auto text = [&](int f) {
            if (!fields[f]) return QString();
            const char* stop = f < 2 && fields[f + 1] ? fields[f + 1] - 1 : eol;
            return QString::fromUtf8(fields[f], qsizetype(stop - fields[f]));
        };
        if (fields[1]) items.push_back(LibraryDic::makeItem(text(0), text(1), text(2)));
        p = eol + 1;
    }
    return items;
}

int dupcheck(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    QFile f(QString::fromLocal8Bit(in));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const QByteArray bytes = f.readAll();
    Sortbox box;
    LibraryDicArray& all = box.gItemDicArray();
    // The lines are read in parallel pieces, each ending at a line's end, and joined in order.
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const int pieces = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<const char*> cuts{begin};
    for (int i = 1; i < pieces; ++i) {
        const char* at = std::max(cuts.back(), begin + bytes.size() * i / pieces);
        const char* eol = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        cuts.push_back(eol ? eol + 1 : end);
    }
    cuts.push_back(end);
    std::vector<LibraryDicArray> parts(static_cast<size_t>(pieces));
    std::vector<std::thread> workers;
    for (int i = 0; i < pieces; ++i)
        workers.emplace_back([&, i] { parts[size_t(i)] = readItems(cuts[size_t(i)], cuts[size_t(i) + 1]); });
    for (auto& w : workers)
        w.join();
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
    std::thread log([&] { logProblem = writeDupliCheckLog(logPath, check.gMString()); });
    QString error;
    const bool written = writeLibraryFile(QString::fromLocal8Bit(out), box.gRootDic(), &error);
    log.join();
    if (!written) return std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error)), 1;
    if (logProblem) std::fprintf(stderr, "%s\n", qPrintable(logProblem->text));
    std::printf("%zu items left, %lld removed\n", all.size(), check.giDupliCount());
    std::fprintf(stderr, "read %lld ms, check %lld ms, library and log written %lld ms, peak %ld KiB\n", readMs,
                 checkMs, qint64(timer.elapsed()), peakKiB());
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
    if (cmd == "items" && argc == 5) return items(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (cmd == "dupcheck" && argc == 4) return dupcheck(argv[2], argv[3]);
    return usage();
}
