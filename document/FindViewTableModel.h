/*
 * Presents the hits held by a FindView to Qt's table views without keeping a copy. Counts, cells
 * and titles are read afresh from gFindArray() and FindView::columns() on each request, so the
 * model can't notice by itself that the rows changed. Whoever filters, sorts or adds hits has to
 * call reloadData afterwards, or attached views go on using the old row count and cells.
 */
#pragma once

#include "document/FindView.h"

#include <QAbstractTableModel>

// The find-results table: a row of gFindArray per line, a column per identifier of FindView::columns().
class FindViewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FindViewTableModel(FindView& view, QObject* parent = nullptr) : QAbstractTableModel(parent), m_view(view) {}

    // The rows changed (filter, sort, new hits).
    void reloadData() {
        beginResetModel();
        // A reset makes the views drop their selection and model indexes, so selected rows must be
        // taken before this call.
        endResetModel();
    }
    // The identifier of a column.
    static QString identifier(int column) {
        const auto& c = FindView::columns();
        return column >= 0 && size_t(column) < c.size() ? QString::fromLatin1(c[size_t(column)].identifier) : QString();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a cell, and cells have no child rows in a flat table, hence 0.
        return parent.isValid() ? 0 : int(m_view.gFindArray().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(FindView::columns().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // An index may outlast the rows it was made for, so its row is checked against the present
        // array before the access.
        if (!index.isValid() || size_t(index.row()) >= m_view.gFindArray().size()) return {};
        const FindDic& row = *m_view.gFindArray()[size_t(index.row())];
        const QString id = identifier(index.column());
        if (role == Qt::DisplayRole) {
            // Handed over as a number, while the other columns go out as text from cellText.
            if (id == QLatin1String("charNo")) return row.charNo;
            return FindView::cellText(row, id);
        }
        if (role == Qt::TextAlignmentRole && id == QLatin1String("charNo"))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        const auto& c = FindView::columns();
        return section >= 0 && size_t(section) < c.size() ? tr(c[size_t(section)].title) : QVariant();
    }

private:
    // Held by reference: the FindView has to outlive the model.
    FindView& m_view;
};
