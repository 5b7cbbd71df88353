#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>

class Layout;
class MyDocumentWindow;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The codon table as 16 rows of four column groups (codon, amino acid, count, per mille).
class CodonTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CodonTableModel(Layout& layout, QObject* parent = nullptr);
    // The column identifiers: "Seq", "AA", "Count", "Freq", then the same with "2", "3", "4".
    static const QStringList& columnIdentifiers();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();

Q_SIGNALS:
    // A refused edit, by its alert key; an edit that changed the table.
    void refused(const QString& key);
    void edited();

private:
    Layout& m_layout;
};

// The codon-table editor, a sheet on the document window.
class CodonTableSheet : public QDialog {
    Q_OBJECT
public:
    CodonTableSheet(Layout& layout, MyDocumentWindow* window);

    // The editor on the tables as the panel's last setFactorDic left them.
    void showSheet();
    // endCodonWindow: tag 0 applies the edits; every tag closes the sheet and hands the dictionary out.
    void endCodonWindow(int tag);

    QComboBox* codonComboBox() const { return m_combo; }
    QTableView* codonTable() const { return m_table; }
    CodonTableModel* model() const { return m_model; }
    QPushButton* codonSaveButton() const { return m_saveButton; }
    QPushButton* codonDeleteButton() const { return m_deleteButton; }
    QLabel* codonTotalText() const { return m_total; }
    QLineEdit* codonStartText() const { return m_start; }
    QPlainTextEdit* codonMemoText() const { return m_memo; }

    void reject() override;

private:
    // The widgets from the editor's state.
    void loadState();
    void alert(const QString& key);
    void nameTyped();

    Layout& m_layout;
    MyDocumentWindow* m_window;
    CodonTableModel* m_model = nullptr;
    QComboBox* m_combo = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_start = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};
