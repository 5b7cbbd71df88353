/*
 * Edits the boxes of a selection one at a time in a dialog. Each control passes its value to
 * m_sheet, which holds the state, and afterChange then refills the fields from the sheet and
 * redraws the alignment view. showBoxWindow must load the sheet before the fields are filled.
 * Every way out goes through endBoxWindow, which tells the sheet whether the dialog was confirmed.
 * m_filling marks the times when the code itself, not the user, changes the sequence selector.
 */
#include "ui/BoxWindow.h"

#include "ui/ColorConversion.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The colour panel is shared, not owned by this class, and may be moved under this dialog while a
// colour is chosen.
BoxWindow::BoxWindow(QWidget* documentWindow, MyView& view, QColorDialog* colorPanel, std::function<void()> redraw)
    : QDialog(documentWindow), m_sheet(view), m_colorPanel(colorPanel), m_redraw(std::move(redraw)) {
    setObjectName(QStringLiteral("boxWindow"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Box"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_boxSeqSelector = new QComboBox(this);
    m_boxSeqNum = new QLineEdit(this);
    m_boxSeqNum->setReadOnly(true);
    m_boxSequence = new QLineEdit(this);
    m_boxSequence->setReadOnly(true);
    m_boxComment = new QPlainTextEdit(this);
    m_boxComment->setMaximumHeight(60);
    m_boxIdentity = new QPlainTextEdit(this);
    m_boxIdentity->setReadOnly(true);
    m_boxIdentity->setMaximumHeight(90);
    form->addRow(tr("Sequence"), m_boxSeqSelector);
    form->addRow(tr("Range"), m_boxSeqNum);
    form->addRow(tr("Residues"), m_boxSequence);
    form->addRow(tr("Comment"), m_boxComment);
    form->addRow(tr("Identity"), m_boxIdentity);

    m_propertyButton = new QComboBox(this);
    for (qint64 tag : boxShapeTags())
        m_propertyButton->addItem(boxShapeText(tag), tag);
    form->addRow(tr("Shape"), m_propertyButton);

    auto* fits = new QHBoxLayout;
    m_commentMatrix = new QButtonGroup(this);
    const QString fitTitles[] = {tr("Centre"), tr("Left"), tr("Right"), tr("Spread")};
    // The button ids 0 to 3 are the values that commentFit takes and that _drawBoxWindow looks up
    // again.
    for (int row = 0; row < 4; ++row) {
        auto* b = new QRadioButton(fitTitles[row], this);
        m_commentMatrix->addButton(b, row);
        fits->addWidget(b);
    }
    form->addRow(tr("Comment at"), fits);
    m_gEachBoxColor = new QPushButton(this);
    m_gEachBoxColor->setMinimumWidth(60);
    form->addRow(tr("Colour"), m_gEachBoxColor);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    m_boxSelectText = new QLabel(this);
    m_boxUpButton = new QPushButton(tr("Previous"), this);
    m_boxDownButton = new QPushButton(tr("Next"), this);
    m_deleteButton = new QPushButton(tr("Delete"), this);
    m_closeButton = new QPushButton(tr("OK"), this);
    m_closeButton->setDefault(true);
    buttons->addWidget(m_boxSelectText);
    buttons->addWidget(m_boxUpButton);
    buttons->addWidget(m_boxDownButton);
    buttons->addStretch(1);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    // The comment goes to the sheet before afterChange, which overwrites the field with the
    // sheet's contents.
    connect(m_boxDownButton, &QPushButton::clicked, this, [this] {
        m_sheet.nextButton(m_boxComment->toPlainText());
        afterChange();
    });
    connect(m_boxUpButton, &QPushButton::clicked, this, [this] {
        m_sheet.preButton(m_boxComment->toPlainText());
        afterChange();
    });
    // activated is not emitted by setCurrentIndex, so refilling the fields does not come back here
    // as a change of shape.
    connect(m_propertyButton, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        m_sheet.propertyButton(m_propertyButton->itemData(index).toLongLong(), m_boxComment->toPlainText());
        afterChange();
    });
    connect(m_commentMatrix, &QButtonGroup::idClicked, this, [this](int row) {
        m_sheet.commentFit(row);
        afterChange();
    });
    // currentIndexChanged also fires for changes made by code, hence the m_filling test. When the
    // sheet answers false, the dialog closes instead of being refilled.
    connect(m_boxSeqSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_filling) return;
        if (!m_sheet.comboBoxSelectionDidChange(index)) {
            endBoxWindow(false);
            return;
        }
        afterChange();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (!m_sheet.deleteBox()) {
            endBoxWindow(false);
            return;
        }
        afterChange();
    });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { endBoxWindow(true); });
    connect(m_gEachBoxColor, &QPushButton::clicked, this, [this] {
        const BoxSheetContents c = m_sheet._drawBoxWindow();
        // The dialog is window-modal and would block a panel that belongs to the document window.
        // setParent also hides the panel, so show() has to follow.
        m_colorPanel->setParent(this, Qt::Dialog);
        m_colorPanel->setCurrentColor(qColorFromColor(c.color));
        m_colorPanel->show();
        m_colorPanel->raise();
    });
    // One undo step for each colour the user chooses in the panel.
    connect(m_colorPanel, &QColorDialog::colorSelected, this, [this](const QColor& chosen) {
        // The panel also serves the bulk action of BoxControls; a colour chosen while this dialog
        // is hidden is not meant for a box.
        if (!isVisible()) return;
        m_sheet.boxColorChanged(colorFromQColor(chosen));
        afterChange();
    });
}

void BoxWindow::showBoxWindow(const SequenceArray& rows, const BoxDicArray& boxes) {
    // With no boxes, the sheet and the dialog stay as they were.
    if (boxes.empty()) return;
    m_sheet.showBoxWindow(rows, boxes);
    // clear, the first addItem and setCurrentIndex can all change the index; the flag keeps these
    // changes from reaching the sheet as user choices.
    m_filling = true;
    m_boxSeqSelector->clear();
    for (const SequencePtr& row : rows)
        m_boxSeqSelector->addItem(row->gSequenceName());
    m_boxSeqSelector->setCurrentIndex(int(m_sheet.gTag()));
    m_filling = false;
    m_propertyButton->setCurrentIndex(0);
    _drawBoxWindow();
    show();
    raise();
}

// Reads everything from the sheet afresh, so it can run after any change.
void BoxWindow::_drawBoxWindow() {
    const BoxSheetContents c = m_sheet._drawBoxWindow();
    m_filling = true;
    if (m_boxSeqSelector->currentIndex() != int(m_sheet.gTag())) m_boxSeqSelector->setCurrentIndex(int(m_sheet.gTag()));
    m_filling = false;
    m_boxSeqNum->setText(c.range);
    m_boxSequence->setText(c.residues);
    m_boxComment->setPlainText(c.comment);
    m_boxIdentity->setPlainText(c.identity);
    for (QWidget* w : {static_cast<QWidget*>(m_boxSelectText), static_cast<QWidget*>(m_boxUpButton),
                       static_cast<QWidget*>(m_boxDownButton)})
        w->setVisible(c.stepping);
    // gNum counts from 0: with 3 boxes, gNum 0 reads "1 of 3" and gNum 2 reads "3 of 3".
    m_boxSelectText->setText(tr("%1 of %2").arg(m_sheet.gNum() + 1).arg(m_sheet.gBoxsArray().size()));
    const int shape = m_propertyButton->findData(c.property);
    // findData gives -1 for an unknown shape, which then shows as the first entry.
    m_propertyButton->setCurrentIndex(shape >= 0 ? shape : 0);
    // A fit without a button of its own is shown as centred.
    if (QAbstractButton* b = m_commentMatrix->button(int(c.commentFit)))
        b->setChecked(true);
    else if (QAbstractButton* centred = m_commentMatrix->button(0))
        centred->setChecked(true);
    const QColor well = qColorFromColor(c.color);
    m_gEachBoxColor->setStyleSheet(QStringLiteral("background-color: %1").arg(well.name(QColor::HexArgb)));
    // A box without its own colour leaves the panel's current colour alone, though the button
    // still shows the colour the sheet supplies.
    if (c.hasColor) m_colorPanel->setCurrentColor(well);
}

void BoxWindow::afterChange() {
    _drawBoxWindow();
    if (m_redraw) m_redraw();
}

void BoxWindow::endBoxWindow(bool withSender) {
    // The sheet gets the comment text on both ways out; withSender tells it whether to store it.
    m_sheet.endBoxWindow(withSender, m_boxComment->toPlainText());
    // The panel may stay a child of this dialog; BoxControls::showColorPanel moves it back when it
    // is next needed there.
    m_colorPanel->hide();
    hide();
    setResult(withSender ? 1 : 2);
    if (m_redraw) m_redraw();
}

// The base version is not called, because endBoxWindow hides the dialog and sets the result
// itself.
void BoxWindow::reject() {
    endBoxWindow(false);
}
