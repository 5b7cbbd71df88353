#pragma once

#include "document/Layout.h"

#include <QDialog>

#include <array>
#include <functional>

class CodonTableSheet;
class MyDocumentWindow;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QSpinBox;

// The Layout panel: a window of its own beside the document window, kept when it is closed.
class LayoutPanel : public QDialog {
    Q_OBJECT
public:
    explicit LayoutPanel(MyDocumentWindow* window);

    Layout& layout() { return m_layout; }
    // setFactorDic: the controls from the document's dictionary.
    void setFactorDic();
    // editLayout: the panel to the front.
    void showWindow();
    // editCodonTable: the codon-table sheet on the document window.
    void editCodonTable();
    CodonTableSheet* codonSheet() const { return m_codonSheet; }

    // How a colour well asks for its colour (the colour dialog unless a test answers).
    using ColorChooser = std::function<bool(const QColor& current, QColor* chosen)>;
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }

    QButtonGroup* buttonMatrix() const { return m_buttonMatrix; }
    QButtonGroup* useColorMatrix() const { return m_useColorMatrix; }
    QButtonGroup* nameLocateMatrix() const { return m_nameLocateMatrix; }
    QSpinBox* seqNum() const { return m_seqNum; }
    QSpinBox* seqPercent() const { return m_seqPercent; }
    QSpinBox* layoutForm(int cell) const { return m_layoutForm[size_t(cell)]; }
    QCheckBox* complexCode() const { return m_complexCode; }
    QCheckBox* radioPreView() const { return m_radioPreView; }
    QPushButton* well(int i) const { return m_wells[size_t(i)]; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // cancelButton: (also Escape and the close button).
    void reject() override;

private:
    QCheckBox* addCheck(const QString& title, bool Layout::Controls::*field);
    // The widgets from the controls, without their signals.
    void loadControls();
    // A widget changed: its value into the controls, then the preview.
    void controlChanged();
    // Rule 1 edits seqNum, rule 2 seqPercent (with select: focused, its text selected); rule 0 neither.
    void setIdentityEditing(qint64 rule, bool select);
    void chooseWell(int i);
    void updateWell(int i);

    MyDocumentWindow* m_window;
    Layout m_layout;
    CodonTableSheet* m_codonSheet = nullptr;
    ColorChooser m_chooseColor;
    QButtonGroup* m_buttonMatrix = nullptr;
    QButtonGroup* m_useColorMatrix = nullptr;
    QButtonGroup* m_nameLocateMatrix = nullptr;
    QSpinBox* m_seqNum = nullptr;
    QSpinBox* m_seqPercent = nullptr;
    std::array<QSpinBox*, 5> m_layoutForm{};
    std::vector<std::pair<QCheckBox*, bool Layout::Controls::*>> m_checks;
    QCheckBox* m_complexCode = nullptr;
    QCheckBox* m_radioPreView = nullptr;
    std::array<QPushButton*, 7> m_wells{};
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_checkParent = nullptr;
};
