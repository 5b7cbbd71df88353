#pragma once

#include "document/FindEngine.h"
#include "model/LibraryDic.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

// The library and repeat finds (find modes 2 and 4): many items searched over one snapshot of the rows,
// their hits labelled with the item.
namespace LibraryFind {

constexpr qint64 kMaxItems = 10000;       // items a repeat notation may expand to
constexpr qint64 kMaxTermLength = 100000; // characters of one expanded term

// One expansion of a bracketed notation.
struct Repeat {
    QString Name;
    QString Contents;
};

// _decodeRepeat: the expansions of one notation "[m,UNIT,n]" (its Contents text, and its Name text for the
// labels), in order of the count; empty when the notation is not valid. Nothing either, with the alert key
// in *alert, when the expansions would pass kMaxItems or a unit repeated kMaxTermLength.
std::vector<Repeat> _decodeRepeat(const QString& name, const QString& contents, QString* alert = nullptr);

// addRepeatFind:to: appends the item's expansions to the list, in order. Answers the key of the alert
// ("repeatTooMany", "repeatTooLong") when the list would pass kMaxItems or a term kMaxTermLength; the list
// is then left as it was.
QString addRepeatFind(const LibraryDicPtr& item, LibraryDicArray& list);

// The items of a search: mode 2 the chosen group's (Logic.itemArrayOf:), mode 4 the expansions of both
// terms as typed. An alert key instead when the expansion passes a limit.
struct ItemList {
    LibraryDicArray items;
    QString alert;
};
ItemList itemList(qint64 mode, const LibraryDicPtr& group, const QString& term1, const QString& term2);

// Whether an item has exactly the three entries Name, Contents and Memo (a search item).
bool isSearchItem(const LibraryDic& item);

// A library or repeat find as the find button starts it: the find's settings and rows, the items and the
// 3'-end cut taken at the start.
struct Request {
    FindRequest find;
    LibraryDicArray items;
    std::vector<QString> terms; // per item, the term searched (cut to its 3' end); empty for a skipped item
    std::vector<bool> searched; // per item: false for an item without exactly three entries
    bool gFindUse3 = false;
    qint64 use3Count = 0;

    bool ok() const { return find.ok(); }
    qint64 skipped() const { return qint64(std::count(searched.begin(), searched.end(), false)); }
};
Request makeRequest(const FactorDic& dic, const FindSheetValues& sheet, LibraryDicArray items);

// The hits of all items, labelled (Comment, Contents, direction) and sorted by item, row, column and strand.
struct Outcome {
    bool cancelled = false;
    FindDicArray F; // "5'->3'"
    FindDicArray R; // "3'->5'"
};

// findSortbox: for all items at once, on any thread; workers threads (0: one per processor).
Outcome run(const Request& request, const std::atomic<bool>& gbContinue,
            const std::function<void(double)>& progress = {}, int threads = 0);

// The same item by item with the term search alone: what run must answer.
Outcome runItemByItem(const Request& request, const std::atomic<bool>& gbContinue);

} // namespace LibraryFind

// A library or repeat find on a worker thread of its own with its own running flag; the outcome is
// handed to `finished` on the worker once the flag is down. Closing the document cancels and joins.
class LibraryFindJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(LibraryFind::Outcome)>;

    bool start(LibraryFind::Request request, Progress progress, Finished finished, int threads = 0);
    void cancel() { m_worker.cancel(); }
    bool gbContinue() const { return m_worker.gbContinue(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker;
};
