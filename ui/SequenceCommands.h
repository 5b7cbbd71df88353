#pragma once

#include "library/Sortbox.h"
#include "views/SequenceSheets.h"

#include <QObject>

#include <memory>

class MyDocument;
class MyViewWidget;
class QWidget;
class SortboxWindow;

// The document's sequence sheets on its window: insert, rename, delete, show and order through
// the item library (a window-modal sheet), renumber. The work is SequenceSheets'.
class SequenceCommands : public QObject {
    Q_OBJECT
public:
    SequenceCommands(QWidget* window, MyViewWidget* view, MyDocument* document);
    ~SequenceCommands() override;

    void insertSequence();
    void nameInput(const SequencePtr& row);
    void deleteSequence();
    void deleteInvSeq();
    // selectSequence: opens the selection sheet; its end applies (OK) or cancels.
    void selectSequence();
    void numSetWindow(const SequencePtr& row, qint64 column);

    bool sortboxVisible() const;
    SortboxWindow* sortboxWindow() const { return m_sortboxWindow; }
    Sortbox& sortbox() { return m_sortbox; }
    SequenceSheets& sheets() { return *m_sheets; }

Q_SIGNALS:
    // QDWaveDataWasEdited
    void waveDataWasEdited();

private:
    void selectSheetDidEnd(int returnCode);
    void alertKey(const QString& key, const QString& argument = QString());
    void refresh();

    QWidget* m_window;
    MyViewWidget* m_view;
    MyDocument* m_document;
    Sortbox m_sortbox;
    std::unique_ptr<SequenceSheets> m_sheets;
    SortboxWindow* m_sortboxWindow = nullptr;
    QString m_insertName, m_insertText; // kept when an insert was refused
};
