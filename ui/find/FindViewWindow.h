#pragma once

#include "document/FindView.h"
#include "document/FindViewTableModel.h"

#include <QDialog>

#include <functional>

class MyDocumentWindow;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The overview of the find-results sheet: a bar per row, its boxes and a triangle per hit, painted from the
// geometry of FindView with one flip; a click flips the selection of the triangles under it.
class FindViewOverview : public QWidget {
    Q_OBJECT
public:
    FindViewOverview(MyDocumentWindow* window, FindView& view, QWidget* parent);
    std::vector<bool> selected;
    std::function<void(const std::vector<size_t>& rows)> clicked;
    FindView::OverviewGeometry geometry() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MyDocumentWindow* m_window;
    FindView& m_view;
};

// The find-results sheet "FindView": the hits of a library or repeat find, window-modal on the document.
class FindViewWindow : public QDialog {
    Q_OBJECT
public:
    explicit FindViewWindow(MyDocumentWindow* window);

    FindView& findView() { return m_view; }
    // sortboxFindWasFinished: the rows under the filter, the document's rows, and the sheet opens.
    void showFindView(bool findUse3, qint64 use3Count);
    // endFindView: forgets the hits, closes the sheet and the box display drawer.
    void endFindView();
    // saveCSV: the table as comma-separated text into a chosen file, Shift JIS (CP932), or UTF-8 when asked.
    void saveCSV();
    // Writes the table; false, with an alert, when it could not be written.
    bool writeCSV(const QString& path);
    // setFindDic:, setBOX: the selected hits as recorded hits or boxes, one undo step.
    void setFindDic();
    void setBOX();
    // groupFindMatrixChanged:
    void groupFindMatrixChanged();
    // Tests: the save panel (a path, or empty for cancel).
    void setSavePanel(std::function<QString()> panel) { m_savePanel = std::move(panel); }

    QTableView* dpTable() const { return m_table; }
    FindViewTableModel* model() const { return m_model; }
    QButtonGroup* groupFindMatrix() const { return m_filter; }
    QCheckBox* hideEq2BOX() const { return m_hide; }
    QLabel* nameText() const { return m_nameText; }
    QLabel* dpText() const { return m_dpText; }
    QLabel* dpText2() const { return m_dpText2; }
    QLabel* dpText3() const { return m_dpText3; }
    QPushButton* makeBOXButton() const { return m_makeBox; }
    QPushButton* dpFindResultButton() const { return m_findResult; }
    QPushButton* dpButtonDelete() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    FindViewOverview* overview() const { return m_overview; }

public Q_SLOTS:
    void reject() override; // Escape: as the close button

private:
    void buildControls();
    void _upDateUI();
    void reloadTable();
    void showMatch(int row);
    void overviewClicked(const std::vector<size_t>& rows);
    std::vector<size_t> selectedRows() const;
    void redrawAlignment();
    int alert(const QString& key, const QStringList& buttons = {}, const QString& detail = {});

    MyDocumentWindow* m_window;
    FindView m_view;
    FindViewTableModel* m_model = nullptr;
    FindViewOverview* m_overview = nullptr;
    QTableView* m_table = nullptr;
    QButtonGroup* m_filter = nullptr;
    QCheckBox* m_hide = nullptr;
    QLabel *m_nameText = nullptr, *m_dpText = nullptr, *m_dpText2 = nullptr, *m_dpText3 = nullptr;
    QPushButton *m_makeBox = nullptr, *m_findResult = nullptr, *m_delete = nullptr, *m_save = nullptr,
                *m_close = nullptr;
    std::function<QString()> m_savePanel;
};
