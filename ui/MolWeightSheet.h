#pragma once

#include <QDialog>

class MyDocumentWindow;
class QPlainTextEdit;

// The molecular-weight sheet: the report of the selected ranges, or of every shown row, as read-only text.
class MolWeightSheet : public QDialog {
    Q_OBJECT
public:
    explicit MolWeightSheet(MyDocumentWindow* window);

    // molWeight: the report into the text view, then the sheet.
    void molWeight();
    QPlainTextEdit* resultView() const { return m_result; }

private:
    MyDocumentWindow* m_window;
    QPlainTextEdit* m_result = nullptr;
};
