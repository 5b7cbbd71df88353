/*
 * Converts in two passes with a separate TextReader for each: the first only raises a counter, the
 * second hands its rows to the document writer through a callback. The writer is given the row
 * count before any row, which is why the text is read twice.
 */
#include "AlxConvert.h"

#include "formats/StreamedDocumentWriter.h"
#include "formats/TextReader.h"

#include <QElapsedTimer>
#include <QSaveFile>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void printAlerts(const char* in, const RowsRead& r) {
    for (const Diagnostic& d : r.alerts)
        std::fprintf(stderr, "%s: %s %s\n", in, qPrintable(d.key), qPrintable(d.detail));
}

} // namespace

int convertTextStreamed(const char* in, const char* out) {
    QElapsedTimer timer;
    timer.start();
    const QString path = QString::fromLocal8Bit(in);
    const FactorDic dic;
    qint64 rows = 0;
    TextReader counter(rowNameForPath(path), dic.gBioProperty);
    counter.sendRowsTo([&rows](const SequencePtr&) { ++rows; }, false);
    const RowsRead counted = readChunksWith(counter, path, {});
    // Alerts of the counting pass are printed only when it fails; otherwise the second pass prints
    // its own.
    if (counted.failed) {
        printAlerts(in, counted);
        return std::fprintf(stderr, "cannot read %s\n", in), 1;
    }
    const qint64 countMs = timer.restart();

    // Declared outside the lambda so that the alerts and the failure flag are still there after
    // the writer returns.
    RowsRead read;
    const RowStream stream = [&](const std::function<void(const SequencePtr&)>& put) {
        TextReader reader(rowNameForPath(path), dic.gBioProperty);
        reader.sendRowsTo(put);
        read = readChunksWith(reader, path, {});
        return !read.failed;
    };
    QSaveFile save(QString::fromLocal8Bit(out));
    QString error;
    // The && chain commits only after a successful write, so on failure an existing output file
    // stays as it was.
    const bool written =
        save.open(QIODevice::WriteOnly) && writeFactorDicStreamed(dic, rows, stream, &save, &error) && save.commit();
    printAlerts(in, read);
    // Checked before the write result, because a failed read also makes the stream return false
    // and would be reported as a write error.
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", in), 1;
    if (!written) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, qPrintable(error.isEmpty() ? save.errorString() : error));
        return 1;
    }
    std::fprintf(stderr, "%lld rows counted in %lld ms, read and written in %lld ms, peak %ld KiB\n", rows,
                 qint64(countMs), qint64(timer.elapsed()), peakKiB());
    return 0;
}
