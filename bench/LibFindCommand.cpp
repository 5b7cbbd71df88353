/*
 * Times a search of many items over the rows of one file and writes the hits in a fixed order. The
 * items come from a repeat term, a library file or a tab-separated list; together with the rows
 * and fixed sheet values they form one request. That request runs either as a shared scan or item
 * by item, and since both results are sorted in the same way, the two output files can be compared
 * directly.
 */
#include "LibFindCommand.h"

#include "document/LibraryFind.h"
#include "formats/LibraryArchive.h"
#include "formats/TextReader.h"
#include "library/Logic.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

// Tries the sources in order: a repeat term if there is one, then the path as a library file, and
// if that does not read, the same path as plain lines. A library whose root is empty succeeds with
// no items.
bool readItems(const QByteArray& library, const QByteArray& repeat, LibraryDicArray& items) {
    if (!repeat.isEmpty()) {
        const LibraryFind::ItemList list = LibraryFind::itemList(4, nullptr, QString::fromLatin1(repeat), QString());
        if (!list.alert.isEmpty()) return std::fprintf(stderr, "%s\n", qPrintable(list.alert)), false;
        items = list.items;
        return true;
    }
    const QString path = QString::fromLocal8Bit(library);
    const LibraryReadResult read = readLibraryFile(path);
    if (read.ok()) {
        if (!read.root->Array.empty()) items = Logic::itemArrayOf(read.root->Array[0]);
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", library.constData()), false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split('\t');
        // The line was trimmed before the split, so one with a name and a trailing tab has a
        // single cell left and is skipped like an empty line. The memo is optional.
        if (cells.size() < 2 || cells[1].isEmpty()) continue;
        items.push_back(LibraryDic::makeItem(QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1]),
                                             cells.size() > 2 ? QString::fromUtf8(cells[2]) : QString()));
    }
    return true;
}

} // namespace

int libfindCommand(int argc, char** argv) {
    if (argc < 6) return std::fprintf(stderr, "usage: alx_bench libfind ROWS.fas LIBRARY PERCENT OUT.tsv\n"), 2;
    QByteArray rowsPath = argv[2], library = argv[3], repeat;
    int at = 4;
    // at follows the arguments used so far. With --repeat the term is argv[4], the percentage
    // argv[5] and the output argv[6]; without it the percentage is argv[4] and the output argv[5].
    if (library == "--repeat") {
        if (argc < 7) return std::fprintf(stderr, "usage: alx_bench libfind ROWS.fas --repeat TERM PERCENT OUT\n"), 2;
        repeat = argv[at++];
    }
    const double percent = std::atof(argv[at++]);
    const char* out = argv[at++];
    int threads = 0;
    bool itemByItem = false;
    for (; at < argc; ++at) {
        const QByteArray a = argv[at];
        if (a == "--threads" && at + 1 < argc)
            threads = std::atoi(argv[++at]);
        else if (a == "--item-by-item")
            itemByItem = true;
        else
            return std::fprintf(stderr, "unknown option %s\n", a.constData()), 2;
    }

    QElapsedTimer timer;
    timer.start();
    RowsRead read = readTextFile(QString::fromLocal8Bit(rowsPath));
    if (read.failed) return std::fprintf(stderr, "cannot read %s\n", rowsPath.constData()), 1;
    FactorDic dic;
    dic.gSequenceArray = std::move(read.rows);
    LibraryDicArray items;
    if (!readItems(library, repeat, items)) return 1;
    // The sheet starts from the document's values, and the lines below then fix the ones that
    // would change the result, so they have to come after it.
    FindSheetValues sheet = FindSheetValues::fromFactorDic(dic);
    sheet.findMatrix = 2;
    sheet.fingPercent1 = QString::number(percent, 'f', 4);
    sheet.findWithCode = sheet.findComp = true;
    sheet.findUse3 = false;
    const LibraryFind::Request request = LibraryFind::makeRequest(dic, sheet, items);
    const qint64 readMs = timer.restart();

    // The flag is constant and stays true: a run cannot be stopped from here.
    const std::atomic<bool> running{true};
    const LibraryFind::Outcome hits =
        itemByItem ? LibraryFind::runItemByItem(request, running) : LibraryFind::run(request, running, {}, threads);
    const qint64 searchMs = timer.restart();

    // Sorted by item, row, column and strand; the item by its place in the list.
    std::unordered_map<const Sequence*, qint64> rowIndex;
    // Rows are looked up by address, so the hits must refer to the same Sequence objects that dic
    // holds.
    for (size_t i = 0; i < dic.gSequenceArray.size(); ++i)
        rowIndex[dic.gSequenceArray[i].get()] = qint64(i);
    std::unordered_map<QString, qint64> itemIndex;
    // emplace keeps the first place of a name. When two items share a name, the hits of both are
    // sorted under the earlier one.
    for (size_t i = 0; i < items.size(); ++i)
        itemIndex.emplace(items[i]->Name, qint64(i));
    struct Line {
        qint64 item, row, charNo, charNo2;
        int strand;
        const FindDic* hit;
    };
    // The lines keep bare pointers into hits, which has to outlive them until the text is made.
    std::vector<Line> lines;
    for (const auto& [array, strand] : {std::pair{&hits.F, 0}, std::pair{&hits.R, 1}})
        for (const FindDicPtr& h : *array)
            lines.push_back(
                {itemIndex[*h->Comment], rowIndex[h->Sequence.get()], h->charNo, h->charNo2, strand, h.get()});
    // The strand and the end position break ties, so hits that start at the same place come out in
    // the same order whatever order the threads found them in.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.item, a.row, a.charNo, a.strand, a.charNo2) <
               std::tie(b.item, b.row, b.charNo, b.strand, b.charNo2);
    });
    // The target is replaced only by a successful commit, so a failed run leaves an earlier result
    // as it was.
    QSaveFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    QByteArray text;
    for (const Line& l : lines)
        text += l.hit->Comment->toUtf8() + '\t' + l.hit->Sequence->gSequenceName().toUtf8() + '\t' +
                QByteArray::number(l.charNo) + '\t' + QByteArray::number(l.charNo2) + '\t' +
                l.hit->direction->toLatin1() + '\n';
    file.write(text);
    if (!file.commit()) return std::fprintf(stderr, "cannot write %s\n", out), 1;
    qint64 residues = 0;
    for (const SequencePtr& s : dic.gSequenceArray)
        residues += s->gSequence().size();
    std::fprintf(stderr,
                 "%zu items over %zu rows (%lld residues) at %.1f %%: %zu hits; read %lld ms, search %lld ms (%s)\n",
                 items.size(), dic.gSequenceArray.size(), residues, percent, lines.size(), readMs, searchMs,
                 itemByItem ? "item by item" : "shared scan");
    return 0;
}
