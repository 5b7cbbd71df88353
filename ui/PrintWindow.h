#pragma once

#include "views/PrintView.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPageLayout>

#include <functional>

class AlignmentOutputJob;
class MyView;
class QButtonGroup;
class QLineEdit;
class QPrinter;

// The pages of the print layout side by side, as thumbnails; only the visible ones are drawn.
class PrintPreviewArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    PrintPreviewArea(const MyView& view, const PrintView& pv, QWidget* parent);
    void setPaper(const PaperSettings& paper);
    void relayout();
    // The thumbnails' scale: the paper's height fits the area less 40 points.
    double thumbScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const MyView& m_view;
    const PrintView& m_pv;
    PaperSettings m_paper;
};

// The print layout sheet: orientation, scale method, percentage and the preview; Print prints at the
// preview's scale. The sheet keeps the document's print settings between openings.
class PrintWindow : public QDialog {
    Q_OBJECT
public:
    PrintWindow(const MyView& view, QWidget* parent);

    // printView: the sheet over the current layout.
    void printView();
    // printDocument: the current layout paginated with the kept settings, the print panel, then the pages
    // printed on a worker under a progress sheet. False when nothing was started.
    bool printDocument();
    AlignmentOutputJob* printJob() const { return m_job; }
    // The document closes: a print under way stops and is joined.
    void cancelAndWait();

    // upDatePrintView: the scale and pages again from the controls.
    void upDatePrintView();
    const PrintView& printViewState() const { return m_pv; }
    QLineEdit* scaleField() const { return m_scaleField; }
    QButtonGroup* methodGroup() const { return m_method; }
    QButtonGroup* orientationGroup() const { return m_orientation; }
    const QPageLayout& pageLayout() const { return m_layout; }
    void setPageLayout(const QPageLayout& layout) { m_layout = layout; }

    // The print panel; tests answer it here (true prints, the printer as the panel left it).
    using PrintPanel = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void setPrintPanelHook(PrintPanel panel);
    static bool runPrintPanel(QPrinter& printer, QWidget* parent);

    // The picture and line blocks of the view as laid out now.
    void paginate();

private:
    bool print(); // endPrintWindow: with tag 0

    const MyView& m_view;
    PrintView m_pv;
    QPageLayout m_layout;
    QButtonGroup* m_method = nullptr;
    QButtonGroup* m_orientation = nullptr;
    QLineEdit* m_scaleField = nullptr;
    PrintPreviewArea* m_preview = nullptr;
    AlignmentOutputJob* m_job = nullptr;
};
