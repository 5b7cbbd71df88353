#pragma once

#include "ui/QtTextMetrics.h"
#include "views/SchemeView.h"

#include <QDialog>
#include <QWidget>

class MyDocument;
class MyView;
class QCheckBox;
class QScrollArea;

// Paints the schematic view's draw list; sized by the sheet, never while painting.
class SchemeWidget : public QWidget {
    Q_OBJECT
public:
    explicit SchemeWidget(QWidget* parent = nullptr);
    SchemeView& scheme() { return m_scheme; }
    const QtTextMetrics& metrics() const { return m_metrics; }
    // The picture of the whole bounds, for export and printing.
    DrawList picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SchemeView m_scheme;
    QtTextMetrics m_metrics;
};

// The schematic sheet on the document window, with the hide-texts switch.
class SchemeWindow : public QDialog {
    Q_OBJECT
public:
    SchemeWindow(MyDocument* document, const MyView* myView, QWidget* parent);

    // schemeView: hands the view the dictionary and opens the sheet; false ("dpNoRange") when the
    // rows hold no residues.
    bool showSchemeWindow();
    SchemeWidget* schemeWidget() const { return m_widget; }
    QCheckBox* hideCharButton() const { return m_hideChar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizeToViewport();

    MyDocument* m_document;
    const MyView* m_myView;
    QScrollArea* m_scroll = nullptr;
    SchemeWidget* m_widget = nullptr;
    QCheckBox* m_hideChar = nullptr;
};
