#pragma once

#include "library/Logic.h"
#include "model/LibraryDic.h"
#include "model/Records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// An alert of the item library (titled "Sortbox"): its key and the text to show.
struct SortboxAlert {
    QString key;
    QString text;
    bool asksToConfirm = false; // "OK" and "Cancel"
};

// The item library of a document, without its window: the root with its groups and items, the
// current group, the library's own snapshot undo and the commands of its tables (ui/library shows
// them). In mode 2 it is the sequence-selection sheet: the items are the document's rows.
class Sortbox {
public:
    enum Mode { LibraryMode = 0, SequenceMode = 2 };
    enum Table { GroupTable, ItemTable };
    static constexpr qint64 kAllItems = 2147483647; // _checkDuplicationName: search All

    Sortbox(); // init
    static QString allItemsName();

    // ---- used by the document ----
    void setMode(qint64 mode) { gMode = mode == SequenceMode ? SequenceMode : LibraryMode; }
    // setgRootDic: adopts the root itself (no copy); null changes nothing.
    void setgRootDic(const LibraryDicPtr& root);
    // setDicArray:and: the items follow the document's rows: shown rows S in order, all rows R.
    void setDicArray(const SequenceArray& shown, const SequenceArray& all);
    // currentGroupDicArray: the items of the group at the selected row (a logic group evaluated),
    // which becomes current; with no row the current list.
    LibraryDicArray currentGroupDicArray(std::optional<qsizetype> selectedGroupRow);
    const LibraryDicPtr& gRootDic() const { return m_gRootDic; }
    const LibraryDicPtr& gCurrentDic() const { return m_gCurrentDic; }
    const LibraryDicPtr& gAllDic() const { return m_gRootDic->Array.front(); }
    LibraryDicArray& gGroupDicArray() { return m_gRootDic->Array; }
    LibraryDicArray& gItemDicArray() { return gAllDic()->Array; }
    // The list the item table shows: the current group's items, a logic group evaluated.
    LibraryDicArray& gCurrentDicArray();
    qsizetype currentGroupIndex() const;
    void setCurrentGroup(qsizetype row);

    // ---- undo ----
    const std::vector<LibraryDicPtr>& gRootDicArray() const { return m_gRootDicArray; }
    qint64 gUndoCounter() const { return m_gUndoCounter; }
    void _changeWillOccur();
    bool myUndo();
    bool myRedo();
    void clearUndo() {
        m_gRootDicArray.clear();
        m_gUndoCounter = -1;
    }
    bool canUndo() const { return m_gUndoCounter >= 0; }
    bool canRedo() const { return qint64(m_gRootDicArray.size()) > m_gUndoCounter + 2; }
    // setToNewRootDic: a restored root; the current group stays at its row when there is one.
    void setToNewRootDic(const LibraryDicPtr& root);
    // Undo snapshots share the items: an item is changed through a copy that replaces it in every group.
    LibraryDicPtr writableItem(const LibraryDicPtr& item);
    void replaceItems(const std::unordered_map<const LibraryDic*, LibraryDicPtr>& fresh);

    // ---- model operations ----
    qint64 _checkDuplicationName(const QString& name, const QString& contents, qint64 except);
    static void _setContentsOfGroup(LibraryDic& group);
    void _addDic(const LibraryDicPtr& record, const LibraryDicPtr& group);
    void _removeItemDic(const LibraryDicPtr& item);
    void _addGroupDicContainning(const LibraryDicPtr& group, LibraryDicArray& result) const;
    void _shouldRemoveObjectsContains(const LibraryDicPtr& item, LibraryDicArray& result) const;
    LibraryDicArray _shouldRemoveObjectsAtIndexes(const std::vector<qsizetype>& indexes, Table table);
    void _removeObjectsAtIndexes(const std::vector<qsizetype>& indexes, const LibraryDicArray& groups);
    LibraryDicPtr _isArray(const LibraryDicArray& list, const Sequence* row) const;
    void logicDicWasCreated(); // a new group from myLogic

    // ---- table commands (each returns the alert to show, if any) ----
    // Mode-2 toggle of an item's Contents; All-Yes (true) or All-No. No snapshot.
    void toggleShown(qsizetype itemRow);
    void allYesOrNo(bool yes);
    // In-place edit of a cell by its column key ("Name", "Contents", "Memo"). No snapshot.
    std::optional<SortboxAlert> setObjectValue(Table table, qsizetype row, const QString& key, const QString& value);
    // Header sorting of a column; the first click on a column sorts descending.
    void sortByColumn(Table table, const QString& key, bool ignoreCase);
    // Input sheet: clipboard text (lines at CR, LF or CRLF, fields at tabs), one typed item, a new group.
    std::vector<SortboxAlert> pasteItems(const QString& text);
    std::optional<SortboxAlert> addItem(const QString& name, const QString& contents, const QString& memo);
    std::optional<SortboxAlert> addGroup(const QString& name, const QString& memo);
    // Removing: first the question (or the refusal), then the removal.
    std::optional<SortboxAlert> removalQuestion(Table table, const std::vector<qsizetype>& rows);
    void removeRows(Table table, const std::vector<qsizetype>& rows);

    // ---- drag and drop ----
    // _moveObject:From:to:atIndex: -1 = the end. Returns 1 when the record left an earlier place of the list.
    int _moveObject(const LibraryDicPtr& record, LibraryDicArray& from, LibraryDicArray& to, qsizetype index);
    bool canDrag(Table table, const std::vector<qsizetype>& rows) const;
    bool validateDrop(Table source, Table target, qsizetype row, bool onRow) const;
    // Moves the dragged rows; the selection to show afterwards in *selected (first row, count).
    std::optional<SortboxAlert> acceptDrop(Table source, Table target, std::vector<qsizetype> rows, qsizetype row,
                                           bool onRow, std::pair<qsizetype, qsizetype>* selected = nullptr);

    // ---- search ----
    // The matched row of the searched list, or -1. With a list (restart) the search starts over.
    enum class SearchList { Groups, Current, Keep };
    qsizetype _searchTermIn(const QString& term, SearchList list, int step);
    static bool containsFolded(const QString& text, const QString& term);
    static QString fold(const QString& s);
    qint64 searchCategory = 0; // 2 groups, anything else items
    bool searchesGroups() const { return m_searchesGroups; }

    qint64 gMode = LibraryMode;
    bool bDupliCheck = false;
    // A change of the library marks the document changed.
    std::function<void()> documentChanged;
    Logic& myLogic() { return m_myLogic; }
    // Names this library among all libraries of all running programs (drag data).
    quint64 libraryId() const { return m_libraryId; }

private:
    LibraryDicArray& listOf(Table table) { return table == GroupTable ? gGroupDicArray() : gCurrentDicArray(); }
    void refreshCounts();

    LibraryDicPtr m_gRootDic;
    LibraryDicPtr m_gCurrentDic;
    std::vector<LibraryDicPtr> m_gRootDicArray;
    qint64 m_gUndoCounter = -1;
    QHash<QString, bool> m_gItemSortDic;
    Logic m_myLogic;
    bool m_searchesGroups = false;
    static qint64 s_searchPosition;
    quint64 m_libraryId;
};
