#pragma once

#include "library/Sortbox.h"

#include <QAbstractTableModel>

// One of the item library's two tables (the groups, or the items of the current group) as a model:
// cells by the record keys, in-place edits with their checks, rows dragged as
// "application/x-alignarix-row" naming their library and table, drops between rows or onto one.
// The library's commands change both tables: each model resets itself and its partner after one.
class SortboxTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kRowType = "application/x-alignarix-row";

    SortboxTableModel(Sortbox& box, Sortbox::Table table, QObject* parent = nullptr);
    void setPartner(SortboxTableModel* partner) { m_partner = partner; }
    Sortbox::Table table() const { return m_table; }
    // The column keys: Name, Contents (and Memo in the item table).
    QString keyOf(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // Header sorting of a column (the library's own direction per key), one undo step.
    void sortColumn(int column, bool ignoreCase);
    // After a command of the library: both tables show it again.
    void reload();

Q_SIGNALS:
    void alert(const SortboxAlert& alert);
    // The rows to select after a drop, in this table.
    void dropped(int first, int count);

private:
    struct Payload {
        quint64 library = 0;
        Sortbox::Table table = Sortbox::ItemTable;
        std::vector<qsizetype> rows;
    };
    bool readPayload(const QMimeData* data, Payload* out) const;
    void resetOnly();
    const LibraryDicArray& list() const;

    Sortbox& m_box;
    Sortbox::Table m_table;
    SortboxTableModel* m_partner = nullptr;
};
