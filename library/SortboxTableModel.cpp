/*
 * Presents one of the box's two lists to Qt's item views. Cells are read straight from the box,
 * while edits, sorts and drops are handed to it, and a refusal comes back as an optional alert to
 * be emitted. A drag travels as bytes written by mimeData and read by readPayload; canDropMimeData
 * and dropMimeData both use that reader and then ask the box. After a change the model announces
 * the cell or resets itself, and resets its partner as well.
 */
#include "library/SortboxTableModel.h"

#include "library/SortboxMessages.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

SortboxTableModel::SortboxTableModel(Sortbox& box, Sortbox::Table table, QObject* parent)
    : QAbstractTableModel(parent), m_box(box), m_table(table) {}

// Fetched anew on each call, since the box may have switched to another group; do not keep the
// reference across a change.
const LibraryDicArray& SortboxTableModel::list() const {
    return m_table == Sortbox::GroupTable ? m_box.gGroupDicArray() : m_box.gCurrentDicArray();
}

QString SortboxTableModel::keyOf(int column) const {
    switch (column) {
    case 0:
        return QStringLiteral("Name");
    case 1:
        return QStringLiteral("Contents");
    case 2:
        return QStringLiteral("Memo");
    default:
        return QString();
    }
}

int SortboxTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(list().size());
}

int SortboxTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_table == Sortbox::GroupTable ? 2 : 3;
}

QVariant SortboxTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    const LibraryDicArray& l = list();
    if (index.row() < 0 || index.row() >= int(l.size())) return QVariant();
    const LibraryDic& r = *l[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return r.Name;
    case 1:
        return r.Contents.value_or(QString());
    case 2:
        return r.Memo.value_or(QString());
    default:
        return QVariant();
    }
}

QVariant SortboxTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return section + 1;
    if (m_table == Sortbox::ItemTable && m_box.gMode == Sortbox::SequenceMode) {
        if (section == 0) return sortboxText(QStringLiteral("sortboxName"));
        if (section == 1) return sortboxText(QStringLiteral("sortboxContents"));
    }
    if (m_table == Sortbox::GroupTable && section == 0) return tr("Group");
    return keyOf(section);
}

bool SortboxTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // An empty optional counts as accepted; an alert means that the cell kept its old value.
    if (const auto a = m_box.setObjectValue(m_table, index.row(), keyOf(index.column()), value.toString())) {
        Q_EMIT alert(*a);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    if (m_partner) m_partner->resetOnly();
    return true;
}

Qt::ItemFlags SortboxTableModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space around the rows; without the drop flag there, a view
    // would offer no drops between rows.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const bool logicList = m_table == Sortbox::ItemTable && m_box.gCurrentDic()->isLogic();
    // A group's count, the Show column of the selection sheet and a logic group's result are no text to edit.
    const bool editable = m_table == Sortbox::GroupTable
                              ? index.column() == 0
                              : !logicList && !(m_box.gMode == Sortbox::SequenceMode && index.column() == 1);
    if (editable) f |= Qt::ItemIsEditable;
    return f;
}

QStringList SortboxTableModel::mimeTypes() const {
    return {QString::fromLatin1(kRowType)};
}

// Packs the library id, the table, the count and then one 64-bit number per row. A selection holds
// one index per cell, so three cells of row 4 must become one entry. The rows are sorted because
// canDrag looks at the first one alone for row 0, and because the box inserts them in this order.
// A null result starts no drag.
QMimeData* SortboxTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<qsizetype> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && std::find(rows.begin(), rows.end(), i.row()) == rows.end()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    if (!m_box.canDrag(m_table, rows)) return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << m_box.libraryId() << qint32(m_table) << qint32(rows.size());
    for (qsizetype r : rows)
        out << qint64(r);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowType), bytes);
    return data;
}

bool SortboxTableModel::readPayload(const QMimeData* data, Payload* out) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kRowType))) return false;
    QByteArray bytes = data->data(QString::fromLatin1(kRowType));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint32 table = 0, count = 0;
    in >> out->library >> table >> count;
    // A row takes 8 bytes, which bounds the count before the loop. Three rows make 16 + 24 = 40
    // bytes, and 3 is within 40 / 8 = 5. A count of 5 on the same bytes passes here, but the
    // fourth read below fails.
    if (in.status() != QDataStream::Ok || count < 0 || count > bytes.size() / 8) return false;
    if (out->library != m_box.libraryId()) return false; // another library's rows
    if (table != Sortbox::GroupTable && table != Sortbox::ItemTable) return false;
    out->table = Sortbox::Table(table);
    out->rows.clear();
    for (qint32 i = 0; i < count; ++i) {
        qint64 r = -1;
        in >> r;
        if (in.status() != QDataStream::Ok || r < 0) return false;
        out->rows.push_back(qsizetype(r));
    }
    return !out->rows.empty();
}

bool SortboxTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                        const QModelIndex& parent) const {
    Payload p;
    if (action != Qt::CopyAction || !readPayload(data, &p)) return false;
    const bool onRow = parent.isValid();
    // A drop on a row names it through parent. Otherwise row is a gap, and -1, below the last row,
    // becomes the row count.
    const qsizetype at = onRow ? parent.row() : (row < 0 ? rowCount() : row);
    return m_box.validateDrop(p.table, m_table, at, onRow);
}

bool SortboxTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
    // Passing this means that readPayload has accepted the same data, so its result needs no test
    // below.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    Payload p;
    readPayload(data, &p);
    const bool onRow = parent.isValid();
    const qsizetype at = onRow ? parent.row() : (row < 0 ? rowCount() : row);
    std::pair<qsizetype, qsizetype> selected{0, 0};
    const auto a = m_box.acceptDrop(p.table, m_table, p.rows, at, onRow, &selected);
    // Must precede the signals: a reset clears a view's selection, so the rows to select are named
    // afterwards.
    reload();
    if (a) Q_EMIT alert(*a);
    Q_EMIT dropped(int(selected.first), int(selected.second));
    // The move is done here: the view is told of a copy, so that it removes nothing itself.
    return true;
}

void SortboxTableModel::sortColumn(int column, bool ignoreCase) {
    m_box.sortByColumn(m_table, keyOf(column), ignoreCase);
    reload();
}

// Touches this table alone. If reload called reload on the partner instead, two models partnered
// with each other would reset one another without end.
void SortboxTableModel::resetOnly() {
    beginResetModel();
    endResetModel();
}

void SortboxTableModel::reload() {
    resetOnly();
    if (m_partner) m_partner->resetOnly();
}
