// alx_bench commands of the sequence analyses: related rows, window plots, molecular weights.
#include "AnalysisBench.h"

#include "analysis/BioFunctions.h"
#include "analysis/MolecularWeight.h"
#include "analysis/PrimerSearch.h"
#include "analysis/WindowPlots.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"
#include "views/PlotsView.h"
#include "views/TextMetrics.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

// Draws the ancestor first, then a second base for columns 0, 20, 40 and so on, then the rows. The
// seed is fixed, so equal sizes give an equal file, and the order of the draws must stay as it is
// for that to hold.
int generateRelated(long rows, long columns, const char* out) {
    QFile f(QString::fromLocal8Bit(out));
    if (rows < 1 || columns < 1 || !f.open(QIODevice::WriteOnly))
        return std::fprintf(stderr, "cannot write %s\n", out), 1;
    std::mt19937 rng(20);
    QByteArray ancestor(qsizetype(columns), Qt::Uninitialized);
    for (char& c : ancestor)
        c = "ACGT"[rng() % 4];
    // Every twentieth column varies between its base and one other.
    std::vector<char> other(size_t(columns), 0);
    // The offset of 1 to 3 from the ancestor's index cannot come back to the same base. For G at
    // index 2, a draw of 0 gives (2 + 1 + 0) % 4 = 3, T, and a draw of 2 gives (2 + 1 + 2) % 4 =
    // 1, C.
    for (long c = 0; c < columns; c += 20)
        other[size_t(c)] = "ACGT"[(std::string_view("ACGT").find(ancestor[qsizetype(c)]) + 1 + rng() % 3) % 4];
    QByteArray row = ancestor;
    // One buffer serves all rows. Each pass sets every varying column again, to one base or the
    // other with even odds, so nothing of the row before is left in it.
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < columns; c += 20)
            row[qsizetype(c)] = (rng() & 1) ? other[size_t(c)] : ancestor[qsizetype(c)];
        f.write(">row" + QByteArray::number(qint64(r)) + "\n" + row + "\n");
    }
    return 0;
}

// Reads the rows, computes the plot, writes it as text and then draws it once. The times nest: the
// first covers the computation, the total adds the text file up to its closing, and the chart is
// timed by itself after the view has been set up.
int plotCommand(const char* in, const char* type, long W, const char* out) {
    const QString path = QString::fromLocal8Bit(in);
    FactorDic dic;
    std::vector<Diagnostic> alerts;
    if (!readForeign(path, MyDocument::typeForPath(path), dic, &alerts))
        return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const QByteArray t(type);
    // The prefix test sends identity, identity1 and identity2 to index 0. Other text is read as a
    // number, so a plain index passes through; kd, eisenberg and hw give 0 here and get their
    // index below.
    const qint64 index = t.startsWith("identity") ? 0 : t == "gc" ? 1 : t.toLongLong();
    if (t == "identity1" || t == "identity2") dic.gIdentityMode = t.back() - '0'; // rule 1: 2 rows, rule 2: 50 %
    // Must be set before the paths are computed, and before the view takes its copy of the
    // document further down.
    if (t == "kd" || t == "eisenberg" || t == "hw") dic.gBioProperty = 1;
    const qint64 typeIndex = t == "kd" ? 1 : t == "eisenberg" ? 2 : t == "hw" ? 3 : index;
    QElapsedTimer timer;
    timer.start();
    const std::vector<PlotPath> paths = WindowPlots::paths(dic, typeIndex, W, [](qint64) { return true; });
    const qint64 computed = timer.elapsed();
    QFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    qint64 points = 0;
    std::string buffer;
    char digits[32];
    // Fills the digits from the back of the buffer and appends them in one go: 507 puts down 7, 0,
    // 5 from right to left. The do loop runs at least once, so zero gives one digit. A 64-bit
    // value needs at most 20 digits and a sign, which fits in 32.
    auto number = [&](qint64 v) {
        char* e = digits + sizeof digits;
        char* b = e;
        const bool negative = v < 0;
        quint64 u = negative ? quint64(-v) : quint64(v);
        do {
            *--b = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative) *--b = '-';
        buffer.append(b, size_t(e - b));
    };
    // Path r is taken as the plot of row r, so the name comes from the same index. The paths must
    // therefore keep the order of gSequenceArray.
    for (size_t r = 0; r < paths.size(); ++r) {
        const std::string name = dic.gSequenceArray[r]->gSequenceName().toStdString();
        for (const QPointF& p : paths[r].points) {
            // row, column and the value with four decimals
            buffer += name;
            buffer += '\t';
            number(qint64(p.x()));
            buffer += '\t';
            // Fixed-point form: 12.0345 becomes 120345, which splits into 12 and 345. The four
            // digits are then written one by one, so that 345 keeps its leading zero and gives
            // 12.0345.
            const qint64 v = std::llround(p.y() * 10000);
            number(v / 10000);
            buffer += '.';
            const qint64 frac = std::abs(v % 10000);
            buffer += char('0' + frac / 1000);
            buffer += char('0' + frac / 100 % 10);
            buffer += char('0' + frac / 10 % 10);
            buffer += char('0' + frac % 10);
            buffer += '\n';
            ++points;
        }
        // Checked after a whole row, so the buffer can grow past 1 MiB by the text of one row
        // before it is written.
        if (buffer.size() > (1 << 20)) f.write(buffer.data(), qint64(buffer.size())), buffer.clear();
    }
    f.write(buffer.data(), qint64(buffer.size()));
    f.close();
    const qint64 total = timer.elapsed();
    // The chart of every path, as a repaint draws it.
    PlotsView view;
    // The view gets its own copy of the document. Copying it and recomputing the plot both come
    // before the timer is restarted, so the chart time is that of drawRect alone.
    view.setFactorDic(std::make_shared<const FactorDic>(dic), nullptr);
    view.recompute(typeIndex, W);
    const FixedTextMetrics metrics;
    DrawList list;
    timer.restart();
    view.drawRect(1200, 700, metrics, list);
    std::printf("rows %zu, points %lld, paths %lld ms, total %lld ms, chart %lld ms\n", paths.size(), qint64(points),
                computed, total, qint64(timer.elapsed()));
    return 0;
}

namespace {
// The benchmark's settings, changed by KEY=VALUE arguments; false on an unknown key.
bool primerSettings(int argc, char** argv, int from, PrimerSettings& s, bool* vsPrimer3) {
    // The defaults are set first, so that an argument replaces just the values of its own key and
    // a run without arguments measures one fixed set.
    s.L = 20;
    s.dir5 = s.dir3 = true;
    s.gc = true;
    s.gcMin = 40;
    s.gcMax = 60;
    s.each3On = s.dp3On = true;
    s.each3 = 3;
    s.dp3 = 5;
    s.comOn = true;
    s.comMax = 256;
    s.hideMulti = true;
    s.m = 8;
    s.productOn = true;
    s.plMin = 100;
    s.plMax = 400;
    for (int i = from; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--vs-primer3") {
            *vsPrimer3 = true;
            continue;
        }
        const qsizetype eq = arg.indexOf('=');
        const QByteArray key = arg.left(eq), value = eq < 0 ? QByteArray() : arg.mid(eq + 1);
        // A range is split at its first dash: gc=40-60 gives lo 40 and hi 60.
        const qsizetype dash = value.indexOf('-');
        const QByteArray lo = value.left(dash), hi = dash < 0 ? value : value.mid(dash + 1);
        // A value of off clears the key's switch and stores 0 as its bound, since off is no
        // number. For strands, each value turns the opposite one off: 5 leaves dir5 alone, 3
        // leaves dir3 alone, and both matches neither test and keeps the two.
        if (key == "L")
            s.L = value.toLongLong();
        else if (key == "gc")
            s.gc = true, s.gcMin = lo.toLongLong(), s.gcMax = hi.toLongLong();
        else if (key == "each3")
            s.each3On = value != "off", s.each3 = value.toLongLong();
        else if (key == "dp3")
            s.dp3On = value != "off", s.dp3 = value.toLongLong();
        else if (key == "com")
            s.comOn = value != "off", s.comMax = value.toLongLong();
        else if (key == "m")
            s.hideMulti = value != "off", s.m = value.toLongLong();
        else if (key == "product")
            s.productOn = value != "off", s.plMin = lo.toLongLong(), s.plMax = hi.toLongLong();
        else if (key == "strands")
            s.dir5 = value != "3", s.dir3 = value != "5";
        else if (key == "gaps")
            s.skipGaps = value != "void";
        else
            return false;
    }
    return true;
}

// primer3_core picking primers and 1,000 pairs from one row with the same bounds: its time in ms.
qint64 primer3Time(const QByteArray& row, const PrimerSettings& s, qint64* pairs) {
    // The same length is given as optimum, minimum and maximum, so primer3 looks at primers of
    // exactly L bases, as the search here does.
    const QByteArray L = QByteArray::number(s.L);
    const QByteArray input =
        "SEQUENCE_ID=row0\nSEQUENCE_TEMPLATE=" + row +
        "\nPRIMER_TASK=generic\n"
        "PRIMER_NUM_RETURN=1000\nPRIMER_OPT_SIZE=" +
        L + "\nPRIMER_MIN_SIZE=" + L + "\nPRIMER_MAX_SIZE=" + L + "\nPRIMER_MIN_GC=" + QByteArray::number(s.gcMin) +
        "\nPRIMER_MAX_GC=" + QByteArray::number(s.gcMax) +
        "\nPRIMER_PRODUCT_SIZE_RANGE=" + QByteArray::number(s.plMin) + "-" + QByteArray::number(s.plMax) + "\n=\n";
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("primer3_core"), {});
    // -1 tells the caller that the program did not start, which a time cannot be mistaken for.
    if (!p.waitForStarted()) return -1;
    p.write(input);
    // Closing the channel marks the end of the input. primer3_core reads records until then, and
    // the wait below has no time limit, so without this line both sides would wait for each other.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    // Taken before the output is parsed; it includes the start of the process.
    const qint64 ms = timer.elapsed();
    const QByteArray out = p.readAllStandardOutput();
    // The tag is 25 characters long, so at + 25 is the first digit of the count. Twelve characters
    // are cut out and ended at the line break: "1000" followed by a new line and more text gives
    // 1000. Without the tag the count is 0.
    const int at = out.indexOf("PRIMER_PAIR_NUM_RETURNED=");
    *pairs = at < 0 ? 0 : out.mid(at + 25, 12).split('\n')[0].toLongLong();
    return ms;
}
} // namespace

// Settings are checked before the file is read. The timed part goes from the working rows to the
// search result; joining the result into output sequences and writing the table are outside it.
int primersCommand(int argc, char** argv) {
    PrimerSettings s;
    bool vsPrimer3 = false;
    if (argc < 4 || !primerSettings(argc, argv, 4, s, &vsPrimer3)) return std::fprintf(stderr, "bad settings\n"), 2;
    if (const QString bad = s.invalidField(); !bad.isEmpty())
        return std::fprintf(stderr, "bad %s\n", qPrintable(bad)), 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    FactorDic dic;
    std::vector<Diagnostic> alerts;
    if (!readForeign(path, MyDocument::typeForPath(path), dic, &alerts))
        return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
    BioFunctions bio;
    bio.setFactorDic(std::make_shared<FactorDic>(dic));
    // Comes from the document, so it can be set only after the file has been read.
    s.bioProperty = dic.gBioProperty;
    QElapsedTimer timer;
    timer.start();
    const std::vector<PrimerRow> rows = PrimerSearch::workingRows(dic, bio);
    // The smallest front space of the working rows has to be in the settings before they go to the
    // search and to setSequence.
    for (const PrimerRow& r : rows)
        s.gFrontLenMin = std::min(s.gFrontLenMin, r.gFrontSpace);
    const PrimerResult result = PrimerSearch::search(rows, PrimerSearch::changeRange(rows, false), s);
    const qint64 ms = timer.elapsed();
    const PrimerUnion u = PrimerSearch::setSequence(rows, result, s);
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", argv[3]), 1;
    f.write("direction\tfirst\tlast\tdegeneracy\tsequence\n");
    for (const PrimerDic& p : result.primers)
        f.write(p.direction().toUtf8() + '\t' + QByteArray::number(p.first) + '\t' + QByteArray::number(p.last) + '\t' +
                QByteArray::number(p.com1) + '\t' + PrimerSearch::primerString(p, u, result) + '\n');
    qint64 residues = 0;
    for (const PrimerRow& r : rows)
        residues += r.residues.size();
    std::printf("rows %zu, columns %lld, residues %lld: %zu primers in %lld ms\n", rows.size(), qint64(result.T),
                qint64(residues), result.primers.size(), ms);
    // The comparison needs a row to send. It sets the time for the first row alone against the
    // time measured above for all rows together.
    if (vsPrimer3 && !rows.empty()) {
        qint64 pairs = 0;
        const qint64 p3 = primer3Time(rows[0].residues, s, &pairs);
        if (p3 < 0) return std::fprintf(stderr, "primer3_core did not start\n"), 1;
        // A search shorter than one millisecond counts as 1 ms, which keeps the division defined.
        // 300 ms against 20 ms prints 15.0x.
        std::printf("primer3_core, first row: %lld pairs in %lld ms (%.1fx ours)\n", pairs, p3,
                    double(p3) / double(std::max<qint64>(ms, 1)));
    }
    return 0;
}

// Options and the output name may come in either order after the input; if several names are
// given, the last one is used. The read time ends once the rows are loaded, and the second time
// covers weighing together with writing.
int molWeightCommand(int argc, char** argv) {
    const char* in = argv[2];
    const char* out = nullptr;
    bool protein = false;
    for (int a = 3; a < argc; ++a) {
        if (QByteArray(argv[a]) == "--protein")
            protein = true;
        else
            out = argv[a];
    }
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    FactorDic dic;
    dic.gBioProperty = protein ? 1 : 0;
    std::vector<Diagnostic> alerts;
    if (!readForeign(path, MyDocument::typeForPath(path), dic, &alerts))
        return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const qint64 readMs = timer.restart();
    qint64 residues = 0;
    for (const SequencePtr& s : dic.gSequenceArray)
        residues += s->gSequence().size();
    // The report goes to the file as it is made; without OUT it is made whole in memory.
    QFile f(out ? QString::fromLocal8Bit(out) : QString());
    if (out && !f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    qint64 bytes = 0;
    if (out) {
        // The report arrives in pieces. A short write returns false to the writer and ends up in
        // ok, and bytes counts the size handed over.
        const bool ok = MolecularWeight::writeMolWeight(dic, {}, [&](const char* data, qint64 size) {
            bytes += size;
            return f.write(data, size) == size;
        });
        // QFile buffers its writes, so a failure of the last block, such as a full disk, can show
        // up only at the flush.
        if (!ok || !f.flush()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    } else {
        bytes = MolecularWeight::molWeight(dic, {}).size();
    }
    f.close();
    std::fprintf(stderr, "%zu rows, %lld residues: read %lld ms, weighed and written %lld ms (%lld bytes)\n",
                 dic.gSequenceArray.size(), qint64(residues), qint64(readMs), qint64(timer.elapsed()), qint64(bytes));
    return 0;
}
