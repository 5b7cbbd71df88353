/*
 * Draws the plasmid map of a native document or a text file to EPS without a display, and
 * optionally writes the list of boxes as a tab-separated table. Both inputs end up in one
 * FactorDic, extra boxes are added to it, and a view and a PlasmidMapTable are set up over it. The
 * map is then built from the table's box array, so picture and table start from the same boxes.
 * Each stage is timed by restarting one timer.
 */
#include "AlxMapCommands.h"
#include "MapBenchDocuments.h"

#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "formats/TextReader.h"
#include "ui/PlasmidMapPainter.h"
#include "views/PlasmidMapTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
bool readAll(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return true;
}
} // namespace

int mapCommand(int argc, char** argv) {
    if (argc < 4) return std::fprintf(stderr, "usage: alx_bench map IN OUT.eps [--boxes TSV] [--table OUT.tsv]\n"), 2;
    QString boxesPath, tablePath;
    for (int i = 4; i + 1 < argc; i += 2) {
        const QByteArray opt(argv[i]);
        if (opt == "--boxes")
            boxesPath = QString::fromLocal8Bit(argv[i + 1]);
        else if (opt == "--table")
            tablePath = QString::fromLocal8Bit(argv[i + 1]);
        else
            return std::fprintf(stderr, "unknown option %s\n", argv[i]), 2;
    }
    // Must happen before QApplication is constructed, which picks the platform then; a value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is shown only the program name, so it does not take the command's arguments for its own.
    // QApplication keeps a reference to the count, which therefore has to outlive it.
    int qargc = 1;
    QApplication app(qargc, argv);
    QElapsedTimer timer;
    timer.start();

    const QString in = QString::fromLocal8Bit(argv[2]);
    auto dic = std::make_shared<FactorDic>();
    if (MyDocument::typeForPath(in) == QLatin1String("ALRX")) {
        QByteArray bytes;
        if (!readAll(in, &bytes)) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
        FactorDicReadResult r = unarchiveFactorDic(bytes);
        if (!r.ok()) return std::fprintf(stderr, "%s\n", qPrintable(r.error)), 1;
        *dic = std::move(r.dic);
    } else {
        RowsRead r = readTextFile(in);
        if (r.failed) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
        // Copied first and moved second: the other way round, the shown rows would be taken from
        // an emptied array. Both arrays share the same row objects, so no row is hidden.
        dic->gSequenceArray = r.rows;
        dic->gSuperSeqArray = std::move(r.rows);
        dic->gBioProperty = 3;
    }
    // The boxes have to be in the dictionary before makeBOXs and the table work on it below.
    if (!boxesPath.isEmpty()) {
        QByteArray tsv;
        QString error;
        if (!readAll(boxesPath, &tsv) || !addBoxesFromTsv(tsv, *dic, &error))
            return std::fprintf(stderr, "cannot read the boxes: %s\n", qPrintable(error)), 1;
    }
    const qint64 readMs = timer.restart();

    FixedTextMetrics layoutMetrics;
    MyView view(&layoutMetrics);
    view.setFactorDic(dic);
    view.makeBOXs();
    PlasmidMapTable table(view);
    // Accepts 0 to 5 and 86, so 5 passes while 6 and -1 do not. The map input below gets the same
    // test; change both together, or table and map would select by different rules.
    table.setgMapBoxArray([](qint64 p) { return (p >= 0 && p <= 5) || p == 86; });
    QtMapTextMetrics metrics;
    PlasmidMapView::Input input;
    // The input holds plain pointers to the dictionary, the table's array and the metrics, so
    // these must stay alive until build returns.
    input.factorDic = dic.get();
    input.gFrontLenMin = view.gFrontLenMin();
    input.gSeqLenMax = view.gSeqLenMax();
    input.gMapBoxArray = &table.gMapBoxArray();
    input.boxDisplayMatrix = [](qint64 p) { return (p >= 0 && p <= 5) || p == 86; };
    input.title = QFileInfo(in).fileName();
    input.metrics = &metrics;
    PlasmidMapSettings settings;
    // Sizes stored in the document replace the defaults; absent ones leave the defaults of
    // PlasmidMapSettings.
    if (dic->PlasmidMapSize) settings.size = *dic->PlasmidMapSize;
    if (dic->PlasmidMapThickness) settings.thickness = *dic->PlasmidMapThickness;
    const PlasmidMapPicture picture = PlasmidMapView::build(input, settings);
    const qint64 buildMs = timer.restart();

    QString error;
    if (!writePlasmidMapEps(picture, QString::fromLocal8Bit(argv[3]), &error))
        return std::fprintf(stderr, "cannot write %s: %s\n", argv[3], qPrintable(error)), 1;
    // Taken before the table is written, so the time for the table is in none of the printed
    // figures.
    const qint64 epsMs = timer.restart();

    if (!tablePath.isEmpty()) {
        // Header and cells both follow columnIdentifiers(), which keeps each value under its own
        // column.
        QByteArray out = PlasmidMapTable::columnIdentifiers().join(QLatin1Char('\t')).toUtf8() + '\n';
        for (qint64 r = 0; r < table.numberOfRows(); ++r) {
            QStringList cells;
            for (const QString& id : PlasmidMapTable::columnIdentifiers())
                cells << table.objectValue(id, r);
            out += cells.join(QLatin1Char('\t')).toUtf8() + '\n';
        }
        QFile f(tablePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
            return std::fprintf(stderr, "cannot write %s\n", qPrintable(tablePath)), 1;
    }
    std::fprintf(stderr, "%zu rings, %lld boxes listed: read %lld ms, map %lld ms, EPS %lld ms (%lld bytes)\n",
                 dic->gSequenceArray.size(), table.numberOfRows(), readMs, buildMs, epsMs,
                 QFileInfo(QString::fromLocal8Bit(argv[3])).size());
    return 0;
}
