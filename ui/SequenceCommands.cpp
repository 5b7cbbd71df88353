/*
 * Puts dialogs in front of SequenceSheets, which does the work on the sequences. Insert, rename
 * and renumber each build a dialog on the stack, wait for it, pass the entered text on and then
 * refresh the view. Choosing sequences works differently: its library window is made once, opened
 * without waiting, and handled when its finished signal arrives. Refusals come back as message
 * keys, with an empty key meaning success, and are shown through one alert method.
 */
#include "ui/SequenceCommands.h"

#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyViewWidget.h"
#include "ui/library/SortboxWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SequenceCommands::SequenceCommands(QWidget* window, MyViewWidget* view, MyDocument* document)
    : QObject(window), m_window(window), m_view(view), m_document(document),
      m_sheets(std::make_unique<SequenceSheets>(view->view(), view->clipboard())) {
    // Passes the callback of the sheets on as this object's signal, so listeners need to know only
    // SequenceCommands.
    m_sheets->waveDataWasEdited = [this] { Q_EMIT waveDataWasEdited(); };
}

SequenceCommands::~SequenceCommands() = default;

void SequenceCommands::alertKey(const QString& key, const QString& argument) {
    AlertRequest r;
    r.parent = m_window;
    r.message = sequenceSheetText(key);
    // sequenceSheetText giving the key back is taken as having no text for it, and the general
    // messages are asked instead.
    if (r.message == key) r.message = Messages::text(key);
    // The argument fills the message's %1; without an argument the message is shown as it stands.
    if (!argument.isEmpty()) r.message = r.message.arg(argument);
    runAlert(r);
}

void SequenceCommands::refresh() {
    // The view is told of the change before its widget refreshes, so that the refresh works from
    // the new state.
    m_view->view().noteChange();
    m_view->refresh();
}

bool SequenceCommands::sortboxVisible() const {
    return m_sortboxWindow && m_sortboxWindow->isVisible();
}

void SequenceCommands::insertSequence() {
    QDialog sheet(m_window);
    sheet.setObjectName(QStringLiteral("insertWindow"));
    sheet.setWindowTitle(tr("Insert Sequence"));
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    auto* form = new QFormLayout;
    // Name and text are empty unless the last insert was refused; then they come back for
    // correction.
    auto* name = new QLineEdit(m_insertName, &sheet);
    auto* text = new QPlainTextEdit(&sheet);
    text->setPlainText(m_insertText);
    form->addRow(tr("Name"), name);
    form->addRow(tr("Sequence"), text);
    layout->addLayout(form);
    // The boxes start from the filters of the document's dictionary. What the user ticks goes to
    // this insert as a value of its own.
    const SequenceSheets::InsertFilters now = SequenceSheets::InsertFilters::of(m_document->factorDic());
    auto box = [&](const QString& title, bool on) {
        auto* c = new QCheckBox(title, &sheet);
        c->setChecked(on);
        layout->addWidget(c);
        return c;
    };
    QCheckBox* space = box(tr("Ignore spaces"), now.bIgnoreSpace);
    QCheckBox* number = box(tr("Ignore numbers"), now.bIgnoreNumber);
    QCheckBox* ret = box(tr("Ignore carriage returns"), now.bIgnoreReturn);
    QCheckBox* lf = box(tr("Ignore line feeds"), now.bIgnoreCReturn);
    QCheckBox* tab = box(tr("Ignore tabs"), now.bIgnoreTab);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &sheet);
    QPushButton* insert = buttons->addButton(tr("Insert"), QDialogButtonBox::AcceptRole);
    insert->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    name->setFocus();
    name->selectAll();
    const bool ok = sheet.exec() == QDialog::Accepted;
    // Cleared before the result is looked at, so a cancelled sheet forgets the text of an earlier
    // refusal as well. Only a new refusal fills them again.
    m_insertName.clear();
    m_insertText.clear();
    if (!ok) return;
    // The values are matched by position, so their order must follow the fields of InsertFilters.
    const SequenceSheets::InsertFilters filters{space->isChecked(), number->isChecked(), ret->isChecked(),
                                                lf->isChecked(), tab->isChecked()};
    const QString alert = m_sheets->insertSequence(name->text(), text->toPlainText(), filters);
    if (!alert.isEmpty()) {
        // The text stays for the next try; nothing was inserted.
        m_insertName = name->text();
        m_insertText = text->toPlainText();
        alertKey(alert);
    }
    refresh();
}

void SequenceCommands::nameInput(const SequencePtr& row) {
    // Without a row there is nothing to rename, and no sheet appears.
    if (!row) return;
    QDialog sheet(m_window);
    sheet.setObjectName(QStringLiteral("nameInputWindow"));
    sheet.setWindowTitle(tr("Rename Sequence"));
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    auto* field = new QLineEdit(row->gSequenceName(), &sheet);
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (sheet.exec() != QDialog::Accepted) return;
    // The text goes on as typed, an empty one too; any rule about names has to be kept by
    // SequenceSheets.
    m_sheets->nameInput(row, field->text());
    refresh();
}

void SequenceCommands::deleteSequence() {
    m_sheets->deleteSequence();
    refresh();
}

void SequenceCommands::deleteInvSeq() {
    const qint64 n = m_sheets->deleteInvSeq();
    // The view is refreshed first, so the window behind the alert already shows the rows that are
    // left. The alert comes for a count of 0 as well.
    refresh();
    alertKey(QStringLiteral("deleteInvSeq"), QString::number(n));
}

// A null row means all sequences: the sheet then shows a general title in place of a name and
// hides the current number.
void SequenceCommands::numSetWindow(const SequencePtr& row, qint64 column) {
    QDialog sheet(m_window);
    sheet.setObjectName(QStringLiteral("numSetWindow"));
    sheet.setWindowTitle(tr("Renumber"));
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QFormLayout(&sheet);
    auto* seqNameText =
        new QLabel(row ? row->gSequenceName() : sequenceSheetText(QStringLiteral("All Sequences")), &sheet);
    auto* startText = new QLineEdit(&sheet);
    // For one row this is the number it now has at the column, for all rows the column itself. It
    // is read-only, but its text is handed to numSet in both cases, also while the field is
    // hidden.
    startText->setText(QString::number(row ? m_sheets->currentNumber(*row, column) : column));
    startText->setReadOnly(true);
    auto* endText = new QLineEdit(QStringLiteral("1"), &sheet);
    endText->selectAll();
    auto* settingText =
        new QLabel(sequenceSheetText(m_document->factorDic().gb0UnCount ? QStringLiteral("settingYESString")
                                                                        : QStringLiteral("settingNOString")),
                   &sheet);
    layout->addRow(seqNameText);
    if (row)
        layout->addRow(tr("Current number"), startText);
    else
        startText->hide();
    layout->addRow(tr("New number"), endText);
    layout->addRow(settingText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    endText->setFocus();
    if (sheet.exec() != QDialog::Accepted) {
        // A cancelled sheet still emits the signal, though nothing was renumbered, so listeners
        // also hear of this end.
        Q_EMIT waveDataWasEdited();
        return;
    }
    const QString alert = m_sheets->numSet(row, column, startText->text(), endText->text());
    // Refreshed before the alert is shown, and after a refusal too.
    refresh();
    if (!alert.isEmpty()) alertKey(alert);
}

void SequenceCommands::selectSequence() {
    // A selection already under way is left alone; opening a second one would start over on the
    // same m_sortbox.
    if (m_sheets->selectionOpen()) return;
    if (!m_sortboxWindow) {
        m_sortboxWindow = new SortboxWindow(m_sortbox, m_window);
        // Connected only when the window is made. The window is reused, and a connection per
        // opening would call selectSheetDidEnd several times for one end.
        connect(m_sortboxWindow, &QDialog::finished, this, &SequenceCommands::selectSheetDidEnd);
    }
    // A change inside the sheet is no change of the document until OK.
    m_sortbox.documentChanged = nullptr;
    // The selection is opened before the window is shown, and selectionOpen then stays the mark of
    // a running selection until the sheet ends.
    m_sheets->openSelection(m_sortbox);
    refresh();
    m_sortboxWindow->setMode(Sortbox::SequenceMode);
    // open returns at once; the rest happens in selectSheetDidEnd.
    m_sortboxWindow->open();
}

void SequenceCommands::selectSheetDidEnd(int returnCode) {
    // Ignores a finished signal that belongs to no open selection, so nothing is applied or
    // cancelled twice.
    if (!m_sheets->selectionOpen()) return;
    if (returnCode == QDialog::Accepted)
        m_sheets->applySelection(m_sortbox, m_sortboxWindow->selectedGroupRow());
    else
        m_sheets->cancelSelection();
    // Sent after OK and Cancel alike, before the refresh, so that listeners take up the dictionary
    // again in either case.
    Q_EMIT m_document->factorDicReplaced();
    refresh();
}
