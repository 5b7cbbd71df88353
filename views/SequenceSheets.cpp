/*
 * Carries out the document's edits on whole rows: adding, renaming, deleting and renumbering them,
 * and choosing which are shown. gSuperSeqArray holds the document's rows and gSequenceArray the
 * shown ones in display order, while the records of hidden rows wait in the gDelta arrays. Typed
 * input is checked before an EditStep opens, and the step is touched before the first change and
 * then finished. The selection sheet spans several calls instead: openSelection puts a snapshot
 * into m_selection and hides the shown rows, and applySelection or cancelSelection then uses the
 * snapshot up.
 */
#include "views/SequenceSheets.h"

#include "document/MyDocument.h"
#include "views/EditStep.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

// A key without an entry comes back unchanged, and a %1 in a text is left for the caller to fill
// in.
QString sequenceSheetText(const QString& key) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("deleteInvSeq"), QStringLiteral("%1 invisible sequence was deleted.")},
        {QStringLiteral("settingYESString"), QStringLiteral("Numbering skips 0: the residue before 1 is -1.")},
        {QStringLiteral("settingNOString"), QStringLiteral("Numbering counts 0: the residue before 1 is 0.")},
        {QStringLiteral("numberNotWhole"), QStringLiteral("Type a whole number.")},
        {QStringLiteral("numberOutOfRange"), QStringLiteral("The number is too large for a residue number.")},
        {QStringLiteral("insertNotResidues"),
         QStringLiteral("The sequence holds characters that are no residues, so nothing was inserted.")},
        {QStringLiteral("All Sequences"), QStringLiteral("All Sequences")},
    };
    return texts.value(key, key);
}

// ---- insert ----

SequenceSheets::InsertFilters SequenceSheets::InsertFilters::of(const FactorDic& d) {
    // The values are matched by position, so their order must stay that of the fields in
    // InsertFilters.
    return {d.bIgnoreSpace, d.bIgnoreNumber, d.bIgnoreReturn, d.bIgnoreCReturn, d.bIgnoreTab, d.gBioProperty};
}

std::optional<QByteArray> SequenceSheets::filterInsertText(const QString& text, const InsertFilters& f) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((f.bIgnoreSpace && u == u' ') || (f.bIgnoreReturn && u == u'\r') || (f.bIgnoreCReturn && u == u'\n') ||
            (f.bIgnoreTab && u == u'\t') || (f.bIgnoreNumber && u >= u'0' && u <= u'9'))
            continue;
        // The filters run first, so a character they drop cannot cause a refusal. One other
        // character that is no residue refuses the whole text, not just itself.
        if (!isResidueOf(f.bioProperty, u)) return std::nullopt;
        out.append(char(u));
    }
    return out;
}

QString SequenceSheets::insertSequence(const QString& name, const QString& text, const InsertFilters& filters) {
    if (name.isEmpty()) return QString();
    // Filtered before the step opens, so a refused text leaves the document untouched. A text that
    // filters down to nothing is not refused and gives a row without residues.
    const std::optional<QByteArray> residues = filterInsertText(text, filters);
    if (!residues) return QStringLiteral("insertNotResidues");
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = name;
    row->gSequence() = *residues;
    row->gSequenceDic().direction = 1;
    row->gSequenceDic().date = Sequence::dateDescription();
    EditStep step(m_view);
    step.touch();
    FactorDic& d = dic();
    // The new row goes into both lists: in gSuperSeqArray alone it would count as hidden, and
    // deleteInvSeq would remove it.
    d.gSequenceArray.push_back(row);
    d.gSuperSeqArray.push_back(row);
    m_clipboard.addPastedBoxsAt(0, row);
    // The filters used are stored in the document, where InsertFilters::of reads them again;
    // bioProperty is not written back.
    d.bIgnoreSpace = filters.bIgnoreSpace;
    d.bIgnoreNumber = filters.bIgnoreNumber;
    d.bIgnoreReturn = filters.bIgnoreReturn;
    d.bIgnoreCReturn = filters.bIgnoreCReturn;
    d.bIgnoreTab = filters.bIgnoreTab;
    step.finish();
    return QString();
}

// ---- rename ----

QString SequenceSheets::renamedName(const QString& typed, const QString& old) {
    if (typed.isEmpty()) return old;
    QString name = typed;
    // Blanks are cut before the line ends go, so a blank that stands before a final CR or LF stays
    // in the name.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

void SequenceSheets::nameInput(const SequencePtr& row, const QString& typed) {
    if (!row) return;
    EditStep step(m_view);
    step.touch();
    row->gSequenceName() = renamedName(typed, row->gSequenceName());
    step.finish();
}

// ---- delete ----

void SequenceSheets::deleteRow(FactorDic& d, MyViewRecords& records, const SequencePtr& row) {
    // The row must not be a reference into either of the two lists, because erasing shifts their
    // elements while it is still compared. deleteSequence passes an element of its own copy.
    records.deleteDicsOf(row, 0);
    std::erase(d.gSuperSeqArray, row);
    std::erase(d.gSequenceArray, row);
}

bool SequenceSheets::deleteSequence() {
    EditStep step(m_view);
    FactorDic& d = dic();
    // A copy, since deleteRow changes the list during the loop; it also keeps the rows alive until
    // the end.
    const SequenceArray shown = d.gSequenceArray;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (!(*it)->bNameSelected()) continue;
        step.touch();
        deleteRow(d, m_view.records(), *it);
    }
    return step.finish();
}

qint64 SequenceSheets::deleteInvSeq() {
    EditStep step(m_view);
    FactorDic& d = dic();
    std::unordered_set<const Sequence*> shown;
    for (const auto& s : d.gSequenceArray)
        shown.insert(s.get());
    qint64 removed = 0;
    const SequenceArray all = d.gSuperSeqArray;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (shown.count(it->get())) continue;
        step.touch();
        // A hidden row's records are parked, so mode 2 brings them back first and mode 0 then
        // deletes them.
        m_view.records().deleteDicsOf(*it, 2);
        m_view.records().deleteDicsOf(*it, 0);
        std::erase(d.gSuperSeqArray, *it);
        ++removed;
    }
    step.finish();
    return removed;
}

// ---- renumber ----

qint64 SequenceSheets::currentNumber(const Sequence& row, qint64 column) const {
    return row.ResidueNumber(column, m_view.factorDic().gb0UnCount);
}

bool SequenceSheets::parseNumber(const QString& text, qint64* out) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // The upper bound is 2^31 itself, one more than a signed 32-bit number holds. Two typed
    // numbers multiply to at most 2^62, so the product in numSet fits a qint64.
    if (!ok || v < -2147483648LL || v > 2147483648LL) return false;
    *out = v;
    return true;
}

QString SequenceSheets::numSet(const SequencePtr& row, qint64 column, const QString& startText,
                               const QString& endText) {
    const auto notify = [this] {
        if (waveDataWasEdited) waveDataWasEdited();
    };
    qint64 wanted = 0, typedCurrent = 0;
    // The typed current number matters only for a single row; without a row startText is not read.
    if (!parseNumber(endText, &wanted) || (row && !parseNumber(startText, &typedCurrent))) {
        notify();
        return QStringLiteral("numberNotWhole");
    }
    const bool skipZero = dic().gb0UnCount;
    const auto shift = [&](qint64 cur) {
        qint64 d = wanted - cur;
        // With 0 skipped, -1 and 1 are neighbours, so a change across 0 is one step shorter. From
        // 1 to -1 the plain difference is -2 and the shift -1; from -1 to 1 it is 2 and becomes 1.
        if (skipZero && wanted * cur <= 0) d += cur > 0 ? 1 : (cur < 0 ? -1 : 0);
        return d;
    };
    std::vector<std::pair<SequencePtr, qint64>> starts;
    if (row) {
        starts.emplace_back(row, qint64(row->gStartNumber()) + shift(typedCurrent));
    } else {
        for (const SequencePtr& s : dic().gSequenceArray)
            starts.emplace_back(s, qint64(s->gStartNumber()) + shift(currentNumber(*s, column)));
    }
    // All the new starts are checked before the first is set, so one row out of range leaves every
    // row as it was.
    for (const auto& [s, start] : starts) {
        if (start < std::numeric_limits<SeqInt>::min() || start > std::numeric_limits<SeqInt>::max()) {
            notify();
            return QStringLiteral("numberOutOfRange");
        }
    }
    EditStep step(m_view);
    for (const auto& [s, start] : starts) {
        // Rows that already have the wanted start do not touch the step.
        if (start == s->gStartNumber()) continue;
        step.touch();
        s->setgStartNumber(SeqInt(start));
    }
    step.finish();
    notify();
    return QString();
}

// ---- the sequence-selection sheet ----

namespace {
// deleteDicsOf for many rows at once, in one pass over each array: for each row in turn, its records
// go from the end of `from` towards its start onto the end of `to`.
template <typename Array> void moveRecordsOf(Array& from, Array& to, const std::vector<const Sequence*>& rows) {
    // Maps each row to its place in rows, which decides the order on `to`. With rows b, a and
    // `from` holding a1, b1, a2, the records b1, a2, a1 are appended.
    std::unordered_map<const Sequence*, size_t> order;
    for (size_t i = 0; i < rows.size(); ++i)
        order.emplace(rows[i], i);
    std::vector<Array> byRow(rows.size());
    for (auto it = from.rbegin(); it != from.rend(); ++it)
        if (auto f = order.find((*it)->Sequence.get()); f != order.end()) byRow[f->second].push_back(*it);
    // Only after the pass above has copied the records into byRow, or they would be lost.
    std::erase_if(from, [&](const auto& r) { return order.count(r->Sequence.get()) > 0; });
    for (const Array& a : byRow)
        to.insert(to.end(), a.begin(), a.end());
}

// Parks (hide) or brings back the records of the rows, as deleteDicsOf with mode 1 or 2 row by row.
void moveRecords(FactorDic& d, std::vector<qint64>& searchArray, const std::vector<const Sequence*>& rows, bool hide) {
    // Without rows nothing changes, and the search array keeps its content too.
    if (rows.empty()) return;
    if (hide) {
        moveRecordsOf(d.gBoxArray, d.gDeltaBoxArray, rows);
        moveRecordsOf(d.gSelectedDicArray, d.gDeltaSelectedDicArray, rows);
        moveRecordsOf(d.gFindDicArrayF, d.gDeltaFindDicArrayF, rows);
        moveRecordsOf(d.gFindDicArrayR, d.gDeltaFindDicArrayR, rows);
    } else {
        moveRecordsOf(d.gDeltaBoxArray, d.gBoxArray, rows);
        moveRecordsOf(d.gDeltaSelectedDicArray, d.gSelectedDicArray, rows);
        moveRecordsOf(d.gDeltaFindDicArrayF, d.gFindDicArrayF, rows);
        moveRecordsOf(d.gDeltaFindDicArrayR, d.gFindDicArrayR, rows);
    }
    searchArray.clear();
}
} // namespace

void SequenceSheets::openSelection(Sortbox& box) {
    FactorDic& d = dic();
    MyDocument::_addSeqTogSuperSeqArray(d);
    // Taken before anything is hidden, so that it still has the shown rows and their records in
    // place. The box works on the document's own library, hence the separate copy for the
    // snapshot.
    m_selection = d; // the rows and records are the same objects; the library is copied
    m_selection->gRootDic = copyLibraryGroups(d.gRootDic);
    box.setMode(Sortbox::SequenceMode);
    if (d.gRootDic) box.setgRootDic(d.gRootDic);
    // The library's history belongs to one sheet: older states name rows of older document states.
    box.clearUndo();
    // The box must get the shown rows before the list is cleared below.
    box.setDicArray(d.gSequenceArray, d.gSuperSeqArray);
    // Every shown row leaves, from the last to the first, its records parked.
    std::vector<const Sequence*> hidden;
    for (auto it = d.gSequenceArray.rbegin(); it != d.gSequenceArray.rend(); ++it)
        hidden.push_back(it->get());
    d.gSequenceArray.clear();
    moveRecords(d, m_view.gSearchArray, hidden, true);
    m_view.noteChange();
}

void SequenceSheets::applySelection(Sortbox& box, std::optional<qsizetype> selectedGroupRow) {
    if (!m_selection) return;
    const LibraryDicArray items = box.currentGroupDicArray(selectedGroupRow);
    MyDocument* doc = m_view.myDocument();
    // The undo state comes from the snapshot, not from the document with its rows hidden. It is
    // handed over before the names change, as the snapshot shares the row objects.
    if (doc) doc->changeWillOccurFrom(*m_selection);
    m_selection.reset();
    FactorDic& d = dic();
    std::unordered_set<const Sequence*> held, shown;
    std::vector<const Sequence*> back; // the rows whose records come back, in order
    for (const auto& s : d.gSuperSeqArray)
        held.insert(s.get());
    for (const LibraryDicPtr& item : items) {
        const SequencePtr& row = item->Sequence;
        if (!row || !held.count(row.get())) continue; // a typed item, or a row the document no longer has
        // The name is taken over even when the item does not say "YES" and its row stays hidden.
        row->gSequenceName() = item->Name;
        // A row listed twice is shown once, at its first "YES"; a second entry would also double
        // it in gSequenceArray.
        if (item->Contents != QStringLiteral("YES") || !shown.insert(row.get()).second) continue;
        d.gSequenceArray.push_back(row);
        back.push_back(row.get());
    }
    moveRecords(d, m_view.gSearchArray, back, false);
    const LibraryDicPtr& root = box.gRootDic();
    // A negative group index is stored as 0.
    root->rootMemo = std::max<qsizetype>(0, box.currentGroupIndex());
    d.gRootDic = root;
    if (doc)
        doc->changeHadOccur();
    else
        m_view.finishEdit();
}

void SequenceSheets::cancelSelection() {
    if (!m_selection) return;
    // Puts back the row lists, the record arrays and the copied library together, which drops the
    // library edits made in the sheet.
    dic() = std::move(*m_selection);
    m_selection.reset();
    m_view.noteChange();
    m_view.makeBOXs();
}
