#pragma once

#include "ui/QtTextMetrics.h"
#include "views/OverViewView.h"

#include <QAbstractTableModel>
#include <QDialog>

class MyDocument;
class MyView;
class QPushButton;
class QSlider;
class QTableView;

// The overview table's cells: names (editable) and row pictures; sequence rows can be dragged
// between rows of this same table.
class OverViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPictWidth = 520;
    static constexpr int kRowHeight = 20;

    OverViewModel(OverViewView& over, QObject* parent);
    void reloadData();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Where the table is told to select after a move, and why a rename was refused.
    std::function<void(int first, int last)> movedRows;
    std::function<void(const QString& key)> alert;

private:
    QPixmap picture(int row) const;
    bool ours(const QMimeData* data) const;

    OverViewView& m_over;
    QtTextMetrics m_metrics;
};

// The overview sheet on the document window.
class OverViewWindow : public QDialog {
    Q_OBJECT
public:
    OverViewWindow(MyDocument* document, const MyView* myView, QWidget* parent);

    // overView: hands over the dictionary and opens the sheet.
    void showOverViewWindow();
    // reloadData: the table again from the document (box display changes, edits).
    void reloadData();

    OverViewView& overView() { return m_over; }
    OverViewModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QPushButton* changeDirectionButton() const { return m_changeDirection; }
    QSlider* widthSlider() const { return m_widthSlider; }
    // The whole table as one picture, for printing and export.
    DrawList picture(QSizeF* size) const;

private:
    void tableViewSelectionDidChange();
    std::vector<qint64> selectedRows() const;

    MyDocument* m_document;
    OverViewView m_over;
    OverViewModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_changeDirection = nullptr;
    QSlider* m_widthSlider = nullptr;
};
