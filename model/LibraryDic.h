#pragma once

#include "model/Sequence.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct LibraryDic;
using LibraryDicPtr = std::shared_ptr<LibraryDic>;
using LibraryDicArray = std::vector<LibraryDicPtr>;

// A record of the item library: the root, a plain group, a logic group or an item. Records are
// held by shared pointer: a plain group holds the very item objects of All, a logic group its two
// operand groups, a mode-2 item its row.
struct LibraryDic {
    enum class Kind { Item, Group, Logic, Root };
    Kind kind = Kind::Item;

    QString Name;
    std::optional<QString> Contents;
    std::optional<QString> Memo; // items and groups
    qint64 rootMemo = 0;         // the root: index of the selected group
    SequencePtr Sequence;        // mode-2 items: the row
    LibraryDicArray Array;       // the root: its groups; a plain group: its items
    // Logic groups: Array [operand1, operation, operand2] and the last evaluation.
    LibraryDicPtr operand1, operand2;
    qint64 operation = 0;
    LibraryDicArray RealArray;
    ExtraEntries extras;

    bool isLogic() const { return kind == Kind::Logic; }
    bool isGroup() const { return kind == Kind::Group || kind == Kind::Logic; }
    bool isItem() const { return kind == Kind::Item; }

    static LibraryDicPtr makeItem(const QString& name, const QString& contents, const QString& memo);
    static LibraryDicPtr makeSequenceItem(const SequencePtr& row, bool shown);
    static LibraryDicPtr makeGroup(const QString& name, const QString& memo = QString());
    static LibraryDicPtr makeRoot(const QString& allName);
};

// The platform's record equality for items: the same object, or every key and value equal
// (the row by identity).
bool sameItem(const LibraryDic& a, const LibraryDic& b);
inline bool sameItem(const LibraryDicPtr& a, const LibraryDicPtr& b) {
    return a == b || (a && b && sameItem(*a, *b));
}
// Duplicates: the same Name and the same Contents.
inline bool isDuplicate(const LibraryDic& a, const LibraryDic& b) {
    return a.Name == b.Name && a.Contents.value_or(QString()) == b.Contents.value_or(QString());
}

// A copy of a whole library: new root, groups and items (their strings shared), sharing and
// operands kept; each item's row goes through rowOf (the same row when none is given).
using RowMap = std::function<SequencePtr(const SequencePtr&)>;
LibraryDicPtr copyLibrary(const LibraryDicPtr& root, const RowMap& rowOf = {});

// A copy of the root and its groups (operands kept) that shares the items: what the library's own
// undo keeps. Items are then never changed in place (Sortbox replaces the ones it changes).
LibraryDicPtr copyLibraryGroups(const LibraryDicPtr& root);

// Equal libraries, rows compared by sameRow.
bool sameLibrary(const LibraryDic& a, const LibraryDic& b,
                 const std::function<bool(const SequencePtr&, const SequencePtr&)>& sameRow);
