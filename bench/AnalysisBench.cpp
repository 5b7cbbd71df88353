// alx_bench commands of the sequence analyses: related rows, window plots.
#include "AnalysisBench.h"

#include "analysis/WindowPlots.h"
#include "document/MyDocument.h"
#include "formats/TextReader.h"

#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <string>
#include <random>
#include <string_view>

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
    for (long c = 0; c < columns; c += 20)
        other[size_t(c)] = "ACGT"[(std::string_view("ACGT").find(ancestor[qsizetype(c)]) + 1 + rng() % 3) % 4];
    QByteArray row = ancestor;
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < columns; c += 20)
            row[qsizetype(c)] = (rng() & 1) ? other[size_t(c)] : ancestor[qsizetype(c)];
        f.write(">row" + QByteArray::number(qint64(r)) + "\n" + row + "\n");
    }
    return 0;
}

int plotCommand(const char* in, const char* type, long W, const char* out) {
    const QString path = QString::fromLocal8Bit(in);
    FactorDic dic;
    std::vector<Diagnostic> alerts;
    if (!readForeign(path, MyDocument::typeForPath(path), dic, &alerts))
        return std::fprintf(stderr, "cannot read %s\n", in), 1;
    const QByteArray t(type);
    const qint64 index = t == "identity" ? 0 : t == "gc" ? 1 : t.toLongLong();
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
    for (size_t r = 0; r < paths.size(); ++r) {
        const std::string name = dic.gSequenceArray[r]->gSequenceName().toStdString();
        for (const QPointF& p : paths[r].points) {
            // row, column and the value with four decimals
            buffer += name;
            buffer += '\t';
            number(qint64(p.x()));
            buffer += '\t';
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
        if (buffer.size() > (1 << 20)) f.write(buffer.data(), qint64(buffer.size())), buffer.clear();
    }
    f.write(buffer.data(), qint64(buffer.size()));
    f.close();
    std::printf("rows %zu, points %lld, paths %lld ms, total %lld ms\n", paths.size(), qint64(points), computed,
                qint64(timer.elapsed()));
    return 0;
}
