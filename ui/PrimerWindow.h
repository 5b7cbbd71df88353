#pragma once

#include "document/PrimerJob.h"
#include "views/PrimerView.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>

#include <functional>

class BioFunctions;
class MyDocument;
class MyView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableView;

// The primer table over gArray: one column per key of the primer records.
class PrimerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PrimerTableModel(PrimerView& view, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_view(view) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reloadData();

private:
    PrimerView& m_view;
};

// The primer map; a click selects the primers under it (hit tests on the map's geometry, not in paint).
class PrimerMapWidget : public QWidget {
    Q_OBJECT
public:
    PrimerMapWidget(PrimerView& view, QWidget* parent = nullptr);
    DrawList picture() const;
    void setSelected(std::set<qint64> rows);
    std::function<void(const std::set<qint64>&)> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PrimerView& m_view;
    std::set<qint64> m_selected;
};

// The degenerate-primer sheet on the document window.
class PrimerWindow : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(double)> setMyProgressBar; // thread-safe
        std::function<void()> deleteFindResults;
        std::function<void()> redrawAlignment;
    };
    PrimerWindow(MyDocument* document, const MyView* myView, const BioFunctions* bio, Hooks hooks, QWidget* parent);
    ~PrimerWindow() override;

    // showDegenerateWindow: hands the dictionary over and opens the sheet.
    void showDegenerateWindow();
    // Redraws the map with the current box display; for the box display switches while shown.
    void redrawMap();

    // dpFind: the checks of the fields, then the search on its worker; false when nothing started.
    bool dpFind();
    // endDegenerateWindow: cancels a running search, else closes the sheet.
    void endDegenerateWindow();
    bool isSearching() const { return m_job.isRunning(); }
    void waitForSearch();

    PrimerView& primerView() { return m_view; }
    QTableView* dpTable() const { return m_table; }
    PrimerMapWidget* map() const { return m_map; }
    QLineEdit* field(const QString& name) const;
    QCheckBox* checkBox(const QString& name) const;
    QPushButton* button(const QString& name) const;
    QString dpText() const;
    QString dpPrimerText() const;

protected:
    void reject() override { endDegenerateWindow(); }

private:
    bool readSettings(PrimerSettings& s);
    void searchEnded(PrimerResult result, PrimerSettings settings);
    void rowClicked(qint64 row);
    void upDate();
    void setResultButtons(bool enabled);

    MyDocument* m_document;
    const MyView* m_myView;
    const BioFunctions* m_bio;
    Hooks m_hooks;
    PrimerView m_view;
    PrimerJob m_job;
    PrimerTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    PrimerMapWidget* m_map = nullptr;
    QLabel* m_dpText = nullptr;
    QLabel* m_dpPrimerText = nullptr;
    QSlider* m_gcMinSlider = nullptr;
    QSlider* m_gcMaxSlider = nullptr;
    QRadioButton* m_skipGaps = nullptr;
};
