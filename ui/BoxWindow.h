#pragma once

#include "views/BoxSheet.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The box sheet "boxWindow" on the document window (window-modal): the boxes under a double-click
// in BOX mode, one at a time. The work is BoxSheet's; this routes the controls to it.
class BoxWindow : public QDialog {
    Q_OBJECT
public:
    // colorPanel: the document's shared colour panel; redraw: repaints the alignment view.
    BoxWindow(QWidget* documentWindow, MyView& view, QColorDialog* colorPanel, std::function<void()> redraw);

    // showBoxWindow:boxs:
    void showBoxWindow(const SequenceArray& rows, const BoxDicArray& boxes);
    BoxSheet& sheet() { return m_sheet; }

    // The controls, for tests.
    QComboBox* boxSeqSelector() const { return m_boxSeqSelector; }
    QLineEdit* boxSeqNum() const { return m_boxSeqNum; }
    QLineEdit* boxSequence() const { return m_boxSequence; }
    QPlainTextEdit* boxComment() const { return m_boxComment; }
    QPlainTextEdit* boxIdentity() const { return m_boxIdentity; }
    QPushButton* boxUpButton() const { return m_boxUpButton; }
    QPushButton* boxDownButton() const { return m_boxDownButton; }
    QComboBox* propertyButton() const { return m_propertyButton; }
    QButtonGroup* commentMatrix() const { return m_commentMatrix; }
    QPushButton* gEachBoxColor() const { return m_gEachBoxColor; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // endBoxWindow: with a sender the comment is stored (return code 1), without one not (2).
    void endBoxWindow(bool withSender);

protected:
    void reject() override; // Escape and the title bar's close: no sender

private:
    void _drawBoxWindow();
    void afterChange();

    BoxSheet m_sheet;
    QColorDialog* m_colorPanel;
    std::function<void()> m_redraw;
    bool m_filling = false;
    QComboBox* m_boxSeqSelector = nullptr;
    QLineEdit* m_boxSeqNum = nullptr;
    QLineEdit* m_boxSequence = nullptr;
    QPlainTextEdit* m_boxComment = nullptr;
    QPlainTextEdit* m_boxIdentity = nullptr;
    QLabel* m_boxSelectText = nullptr;
    QPushButton* m_boxUpButton = nullptr;
    QPushButton* m_boxDownButton = nullptr;
    QComboBox* m_propertyButton = nullptr;
    QButtonGroup* m_commentMatrix = nullptr;
    QPushButton* m_gEachBoxColor = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
