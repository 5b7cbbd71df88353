#pragma once

#include "ui/QtTextMetrics.h"
#include "views/PlotsView.h"

#include <QDialog>
#include <QWidget>

class MyDocument;
class MyView;
class QComboBox;
class QPushButton;

// Paints the plots' chart; the paths are computed by the sheet, never while painting.
class PlotsWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotsWidget(QWidget* parent = nullptr);
    PlotsView& plots() { return m_plots; }
    // The chart of the whole bounds, for printing.
    DrawList picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlotsView m_plots;
    QtTextMetrics m_metrics;
};

// The plots sheet on the document window: plot type, row, window length and the row's colour.
class PlotsWindow : public QDialog {
    Q_OBJECT
public:
    PlotsWindow(MyDocument* document, const MyView* myView, QWidget* parent);

    // plots: hands the dictionary over (setFactorDic:) and opens the sheet.
    void showPlotsWindow();
    // upDate: recomputes every path with the current choices and redraws; for the box display
    // switches while the sheet is shown.
    void upDate();

    PlotsWidget* plotsWidget() const { return m_widget; }
    QComboBox* pbType() const { return m_pbType; }
    QComboBox* pbSequences() const { return m_pbSequences; }
    QComboBox* windowLength() const { return m_windowLength; }
    // The colour well's step for the chosen row, as if the user picked the colour.
    void chooseColor(const Color& color);

private:
    enum class Sender { Self, Type, Sequences, Window, Well };
    void upDate(Sender sender);
    void showWellColor(const Color& color);
    SequencePtr chosenRow() const;

    MyDocument* m_document;
    const MyView* m_myView;
    PlotsWidget* m_widget = nullptr;
    QComboBox* m_pbType = nullptr;
    QComboBox* m_pbSequences = nullptr;
    QComboBox* m_windowLength = nullptr;
    QPushButton* m_color = nullptr;
    Color m_wellColor = Color::black();
};
