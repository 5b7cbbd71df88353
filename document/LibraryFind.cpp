/*
 * Turns a library group or typed repeat terms into a list of items and searches all their terms
 * over the same rows. itemList gathers the items, expanding notations such as [1,AT,3] through
 * addRepeatFind, expandOnce and _decodeRepeat. makeRequest then fixes the settings, rows and
 * terms, and run or runItemByItem searches them and labels the hits. Limits are tested during the
 * expansion and reported as alert keys. LibraryFindJob moves a request to its worker and calls run
 * there.
 */
#include "document/LibraryFind.h"

#include "analysis/MultiTermSearch.h"
#include "library/Logic.h"

namespace LibraryFind {

namespace {

const QString kTooMany = QStringLiteral("repeatTooMany");
const QString kTooLong = QStringLiteral("repeatTooLong");

// The notation of a text: the last "[" with at least six characters after it, and the first "]" after that.
bool notationIn(const QString& text, qsizetype* open, qsizetype* close) {
    *open = text.lastIndexOf(QLatin1Char('['));
    if (*open < 0 || *open + 6 >= text.size()) return false;
    *close = text.indexOf(QLatin1Char(']'), *open);
    return *close >= 0;
}

// The expansions of one item, or none when it holds no valid notation.
std::vector<LibraryDicPtr> expandOnce(const LibraryDic& item, QString* alert) {
    const QString contents = item.Contents.value_or(QString());
    qsizetype open = 0, close = 0, nameOpen = 0, nameClose = 0;
    // Name and Contents each need a notation, found at its own place. The last opening bracket is
    // taken, so the unit holds no further one and each expansion leaves one fewer in Contents,
    // which is what ends the loop in addRepeatFind.
    if (!notationIn(contents, &open, &close) || !notationIn(item.Name, &nameOpen, &nameClose)) return {};
    const std::vector<Repeat> repeats =
        _decodeRepeat(item.Name.mid(nameOpen, nameClose - nameOpen + 1), contents.mid(open, close - open + 1), alert);
    std::vector<LibraryDicPtr> out;
    const qint64 rest = contents.size() - (close - open + 1);
    for (const Repeat& r : repeats) {
        // Contents GG[1,AT,3]CC leaves 4 characters outside the notation, so its longest term has
        // 4 + 6 = 10. One term over the limit drops all expansions of the item.
        if (rest + r.Contents.size() > kMaxTermLength) {
            *alert = kTooLong;
            return {};
        }
        QString name = item.Name, term = contents;
        name.replace(nameOpen, nameClose - nameOpen + 1, r.Name);
        term.replace(open, close - open + 1, r.Contents);
        out.push_back(LibraryDic::makeItem(name, term, QString()));
    }
    return out;
}

} // namespace

std::vector<Repeat> _decodeRepeat(const QString& name, const QString& contents, QString* alert) {
    const qsizetype first = contents.indexOf(QLatin1Char(',')), last = contents.lastIndexOf(QLatin1Char(','));
    if (first < 0 || last - first < 2) return {};
    const QString unit = contents.mid(first + 1, last - first - 1);
    const qsizetype nameFirst = name.indexOf(QLatin1Char(',')), nameLast = name.lastIndexOf(QLatin1Char(','));
    const QString label =
        nameFirst >= 0 && nameLast - nameFirst >= 2 ? name.mid(nameFirst + 1, nameLast - nameFirst - 1) : unit;
    const qint64 m = readIntegerValue(contents.mid(1, first - 1));
    const qint64 n = readIntegerValue(contents.mid(last + 1, contents.size() - last - 2));
    // The counts may come in either order, so 4 and 2 give 2 to 4. A negative lower count is
    // raised to 0, and if both are negative nothing is left to expand.
    const qint64 lo = std::max<qint64>(std::min(m, n), 0), hi = std::max(m, n);
    if (hi < 0) return {};
    // Both ends count: 0 to 9999 makes 10000 items and passes, 0 to 10000 is refused.
    if (hi - lo >= kMaxItems) {
        if (alert) *alert = kTooMany;
        return {};
    }
    // Only the highest count needs testing: a unit of 100 characters may be repeated 1000 times,
    // but not 1001.
    if (qint64(unit.size()) * hi > kMaxTermLength) {
        if (alert) *alert = kTooLong;
        return {};
    }
    std::vector<Repeat> out;
    // A count of 0 yields an empty text: [0,AT,2] gives (AT)0, (AT)1 and (AT)2 with nothing, AT
    // and ATAT.
    for (qint64 k = lo; k <= hi; ++k)
        out.push_back({QLatin1Char('(') + label + QLatin1Char(')') + QString::number(k), unit.repeated(qsizetype(k))});
    return out;
}

QString addRepeatFind(const LibraryDicPtr& item, LibraryDicArray& list) {
    LibraryDicArray out;
    std::vector<LibraryDicPtr> todo{item}; // depth first: the first expansion on top
    const qint64 room = kMaxItems - qint64(list.size());
    while (!todo.empty()) {
        const LibraryDicPtr current = todo.back();
        todo.pop_back();
        QString alert;
        std::vector<LibraryDicPtr> expanded = expandOnce(*current, &alert);
        if (!alert.isEmpty()) return alert;
        // No expansions and no alert means that the last notation is missing or not valid, so the
        // item is kept as it stands.
        if (expanded.empty()) {
            out.push_back(current);
        } else {
            // The reversed insert puts the first expansion at the back, where it is taken next.
            // [1,A,2]C[1,G,2] therefore comes out as ACG, AACG, ACGG, AACGG.
            todo.insert(todo.end(), expanded.rbegin(), expanded.rend());
        }
        // Every item waiting gives at least one item of the list.
        if (qint64(out.size() + todo.size()) > room) return kTooMany;
    }
    list.insert(list.end(), out.begin(), out.end());
    return QString();
}

ItemList itemList(qint64 mode, const LibraryDicPtr& group, const QString& term1, const QString& term2) {
    ItemList r;
    if (mode == 2) {
        if (group) r.items = Logic::itemArrayOf(group);
        return r;
    }
    for (const QString& term : {term1, term2}) {
        if (term.isEmpty()) continue;
        r.alert = addRepeatFind(LibraryDic::makeItem(term, term, QString()), r.items);
        if (!r.alert.isEmpty()) {
            // An alert from the second term also drops the items of the first, so the caller gets
            // the full list or none.
            r.items.clear();
            return r;
        }
    }
    return r;
}

bool isSearchItem(const LibraryDic& item) {
    return item.isItem() && item.Contents && item.Memo && !item.Sequence && item.extras.empty();
}

Request makeRequest(const FactorDic& dic, const FindSheetValues& sheet, LibraryDicArray items) {
    Request r;
    r.find = FindEngine::makeFindRequest(dic, sheet);
    if (!r.find.ok()) return r;
    r.gFindUse3 = r.find.sheet.findUse3;
    r.use3Count = readIntegerValue(r.find.sheet.use3Text);
    r.items = std::move(items);
    for (const LibraryDicPtr& item : r.items) {
        const bool searched = item && isSearchItem(*item);
        QString term = searched ? *item->Contents : QString();
        // With a count of 4, ATGCCA is searched as GCCA; a count below 1 or a shorter term leaves
        // the term whole.
        if (r.gFindUse3 && r.use3Count > 0 && term.size() > r.use3Count) term = term.right(qsizetype(r.use3Count));
        // Skipped items get an entry too, so items, terms and searched keep the same indexes.
        r.searched.push_back(searched);
        r.terms.push_back(term);
    }
    return r;
}

namespace {

void label(const LibraryDic& item, const QString& term, const FindResult& hits, Outcome& out) {
    for (const auto& [from, to, direction] : {std::tuple{&hits.F, &out.F, "5'->3'"}, {&hits.R, &out.R, "3'->5'"}})
        for (const FindDicPtr& h : *from) {
            h->Comment = item.Name;
            h->Contents = term;
            h->direction = QString::fromLatin1(direction);
            to->push_back(h);
        }
}

} // namespace

Outcome run(const Request& request, const std::atomic<bool>& gbContinue, const std::function<void(double)>& progress,
            int threads) {
    Outcome out;
    std::vector<QString> terms;
    // Skipped items are left out of terms, so itemOf leads from a place in terms back to the item
    // whose name labels the hits.
    std::vector<size_t> itemOf;
    for (size_t i = 0; i < request.items.size(); ++i)
        if (request.searched[i]) {
            terms.push_back(request.terms[i]);
            itemOf.push_back(i);
        }
    SearchControl control;
    control.gbContinue = &gbContinue;
    control.progress = progress;
    control.threads = threads;
    const std::vector<FindResult> hits = MultiTermSearch(request.find.settings, terms).run(request.find.rows, control);
    // If the flag is down the search was cancelled, and the hits found so far are dropped.
    if (!gbContinue.load()) return Outcome{true, {}, {}};
    for (size_t j = 0; j < hits.size(); ++j)
        label(*request.items[itemOf[j]], terms[j], hits[j], out);
    return out;
}

Outcome runItemByItem(const Request& request, const std::atomic<bool>& gbContinue) {
    Outcome out;
    const TermSearch search(request.find.settings);
    SearchControl control;
    control.gbContinue = &gbContinue;
    control.threads = 1;
    for (size_t i = 0; i < request.items.size(); ++i) {
        if (!request.searched[i]) continue;
        if (const std::optional<FindResult> hits =
                search.FindTerm(request.find.rows, request.terms[i], QString(), control))
            label(*request.items[i], request.terms[i], *hits, out);
    }
    if (!gbContinue.load()) return Outcome{true, {}, {}};
    return out;
}

} // namespace LibraryFind

bool LibraryFindJob::start(LibraryFind::Request request, Progress progress, Finished finished, int threads) {
    if (!request.ok()) return false;
    // The lambda owns the request and the progress callback, so neither depends on the caller's
    // objects while the worker runs.
    return m_worker.start<LibraryFind::Outcome>(
        [request = std::move(request), progress = std::move(progress), threads](const std::atomic<bool>& running) {
            return LibraryFind::run(request, running, progress, threads);
        },
        std::move(finished));
}
