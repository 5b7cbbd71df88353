#pragma once

#include "library/Sortbox.h"
#include "library/SortboxTableModel.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The item library's window: the group table, the item table of the current group and their
// buttons. In mode 2 it is the window-modal sequence-selection sheet (All Yes, All No, OK, Cancel);
// in mode 0 a window over a library file. Ctrl+Z and Ctrl+Shift+Z undo and redo the library alone.
class SortboxWindow : public QDialog {
    Q_OBJECT
public:
    SortboxWindow(Sortbox& box, QWidget* parent = nullptr);

    // setMode: the controls of the mode; the tables show the library again.
    void setMode(qint64 mode);
    void reloadData();
    Sortbox& sortbox() { return m_box; }
    QTableView* groupView() const { return m_groupView; }
    QTableView* tableView() const { return m_tableView; }
    SortboxTableModel* groupModel() const { return m_groupModel; }
    SortboxTableModel* itemModel() const { return m_itemModel; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLineEdit* searchField() const { return m_searchField; }
    // The selected group row, if any.
    std::optional<qsizetype> selectedGroupRow() const;

    // Commands of the buttons, also for tests.
    void itemChange(bool groups, int tag); // tag 0 add (the input sheet), 1 remove
    void checkDuplicate();
    void showLogicWindow();
    void updateFilter();
    void performFindPanelAction(int tag); // 2 next, 3 previous
    void myUndo();
    void myRedo();
    // "Sortbox" alerts; returns the pressed button.
    int alert(const SortboxAlert& a);

    // Mode 0 over a file: where it is.
    QString filePath;

    // Escape ends the sheet, but never hides the library inside a file window.
    void reject() override {
        if (isWindow()) QDialog::reject();
    }

Q_SIGNALS:
    void libraryChanged();

private:
    void updateUI(Sortbox::Table table);
    void selectGroupRow(qsizetype row);
    void selectItemRows(int first, int count);
    void tableAction(const QModelIndex& index);
    void inputSheet(bool groups, bool keepFields);

    Sortbox& m_box;
    SortboxTableModel* m_groupModel;
    SortboxTableModel* m_itemModel;
    QTableView* m_groupView;
    QTableView* m_tableView;
    QPushButton* m_addGroup;
    QPushButton* m_removeGroup;
    QPushButton* m_addItem;
    QPushButton* m_removeItem;
    QPushButton* m_logic;
    QPushButton* m_dupli;
    QLineEdit* m_searchField;
    QComboBox* m_searchMenu;
    QCheckBox* m_ignoreCase;
    QPushButton* m_allYES;
    QPushButton* m_allNO;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QWidget* m_modeZeroRow;
    QString m_typed[3]; // the input sheet's cells, kept after an input error
};
