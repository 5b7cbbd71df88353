#pragma once

#include "views/MyView.h"

#include <QString>

#include <functional>

// The plasmid map's feature table: the document's own boxes that the map can show, one per row, in
// the order of gBoxArray until the user sorts. Listing writes no key into a box: an absent
// "mapDisplay" reads YES, absent "->" and "<-" read NO on bands (Property 0 and 5) and "" on every
// other shape. Only the user's toggles and comment edits write, each as one undo step.
class PlasmidMapTable {
public:
    explicit PlasmidMapTable(MyView& view) : m_view(view) {}

    // setgMapBoxArray: the boxes of gBoxArray whose shape is displayed, in order.
    void setgMapBoxArray(const std::function<bool(qint64)>& boxDisplayMatrix);
    const BoxDicArray& gMapBoxArray() const { return m_gMapBoxArray; }

    // numberOfRowsInTableView:
    qint64 numberOfRows() const { return qint64(m_gMapBoxArray.size()); }
    // tableView:objectValueForTableColumn:row: the cell text; "" for a row outside the list.
    QString objectValue(const QString& identifier, qint64 row) const;
    // tableAction: without a selected row and with a selected column, sorts by it; with a selected row,
    // the clicked column's flag of that box flips. True when the list or a box changed.
    bool tableAction(qint64 selectedRow, const QString& selectedColumn, const QString& clickedColumn);
    // tableView:setObjectValue:forTableColumn:row: only "Comment" is taken; true when it changed.
    bool setObjectValue(const QString& value, const QString& identifier, qint64 row);

    // The read values of a box's map flags.
    static bool isBand(const BoxDic& box) {
        const qint64 p = box.Property.value_or(0);
        return p == 0 || p == 5;
    }
    // The gap-free position of a column of the box's row: residues up to it, no start number.
    static qint64 gapFreePosition(const Sequence& row, qint64 column) {
        return column - row.HiFnCount(column) - row.gFrontSpace();
    }
    // The column identifiers of the table, in their order.
    static const QStringList& columnIdentifiers();
    // One order flag for the whole program: the first sort after the start is ascending, each later one
    // reverses the previous.
    static void resetSortOrder();

private:
    void sortBy(const QString& identifier);
    bool toggle(qint64 row, const QString& identifier);

    MyView& m_view;
    BoxDicArray m_gMapBoxArray;
};
