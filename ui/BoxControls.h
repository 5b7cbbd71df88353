#pragma once

#include <QObject>
#include <QPointer>

class BoxWindow;
class MyDocumentWindow;
class QColorDialog;
class QComboBox;
class QDialog;
class QPushButton;

// The document window's BOX-mode controls: the bulk action (action popup, filter popup, apply
// button), the box display drawer with one switch per shape, the box sheet and the document's one
// colour panel. The window makes it once and hands it its controls.
class BoxControls : public QObject {
    Q_OBJECT
public:
    BoxControls(MyDocumentWindow* window, QComboBox* boxSelectPopUp, QComboBox* palindromePopUp,
                QPushButton* deleteAllBOXsButton, QPushButton* boxDisplayButton);

    QColorDialog* colorPanel() const { return m_colorPanel; }
    BoxWindow* boxWindow() const { return m_boxWindow; }
    QDialog* boxDisplayDrawer() const { return m_drawer; }

    // deleteAllBOXs: from the action popup only the colour panel follows; from the apply button the action runs.
    void deleteAllBOXs(bool fromApplyButton);
    // toggleDrawer: opens the drawer over a window (the document window, or a sheet on it), or closes it.
    void toggleDrawer(QWidget* over);
    void closeBoxDrawer();
    // The filter items for palindromes are offered in nucleotide documents only.
    void validateFilters(bool nucleotide);
    // The apply button is enabled while the alignment view draws boxes.
    void updateApplyButton();

private:
    void buildDrawer();
    // The colour panel shown over a window: a window-modal sheet blocks the panel's own parent otherwise.
    void showColorPanel(QWidget* over);

    MyDocumentWindow* m_window;
    QComboBox* m_boxSelectPopUp;
    QComboBox* m_palindromePopUp;
    QPushButton* m_deleteAllBOXsButton;
    QColorDialog* m_colorPanel = nullptr;
    BoxWindow* m_boxWindow = nullptr;
    QDialog* m_drawer = nullptr;
};
