// The find sheet's library and repeat finds (modes 2 and 4).
#include "ui/FindWindow.h"

#include "document/MyDocument.h"
#include "formats/LibraryArchive.h"
#include "library/SortboxMessages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/find/FindViewWindow.h"
#include "ui/library/LogicWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

// Mode 2 needs a group before it can be used, so its click opens the chooser and is not noted in
// m_modeBefore. That leaves the mode to return to when the panel is cancelled.
void FindWindow::modeClicked(int tag) {
    if (tag == 2) {
        chooseLibraryGroup();
        return;
    }
    m_modeBefore = tag;
    findMatrixSelected(tag);
}

// Works in two stages. The file panel is waited for here; the group window is only opened, and its
// choice arrives later through logicDicWasCreated. Until then the sheet is in mode 0, so closing
// the group window without a choice leaves a usable mode.
void FindWindow::chooseLibraryGroup() {
    QString path;
    if (m_openPanel) {
        path = m_openPanel();
    } else {
        QFileDialog panel(this, tr("Item Library"));
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setFileMode(QFileDialog::ExistingFile);
#if defined(ALIGNARIX32)
        panel.setNameFilter(tr("Item library (*.sbxf)"));
#else
        panel.setNameFilters({tr("Item library (*.sbxf)"), tr("All files (*)")});
#endif
        panel.setWindowModality(Qt::WindowModal);
        if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty()) path = panel.selectedFiles().first();
    }
    // The click has already moved the radio button, so it is set back by hand. setChecked sends no
    // idClicked, hence the explicit call for the fields.
    auto backTo = [this](int tag) {
        if (QAbstractButton* b = m_findMatrix->button(tag)) b->setChecked(true);
        findMatrixSelected(tag);
    };
    if (path.isEmpty()) { // cancelled: the sheet as it was (the 32-bit build: the first mode)
#if defined(ALIGNARIX32)
        backTo(0);
#else
        backTo(m_gCurrentDic && m_modeBefore == 2 ? 2 : m_modeBefore);
#endif
        return;
    }
    const LibraryReadResult read = readLibraryFile(path);
    backTo(0); // until a group is chosen
    m_modeBefore = 0;
    if (!read.ok()) {
        AlertRequest r;
        r.parent = this;
        r.message = sortboxText(QStringLiteral("notLibraryFile"));
        runAlert(r);
        return;
    }
    // Replaced only after a successful read; an unreadable file leaves the earlier library in
    // place.
    m_gRootDic = read.root;
    // The group window is made at the first use and kept. The callback is set once, together with
    // it.
    if (!m_logicWindow) {
        m_myLogic.setMode(1);
        m_myLogic.logicDicWasCreated = [this] { logicDicWasCreated(); };
        m_logicWindow = new LogicWindow(m_myLogic, this);
        m_logicWindow->setWindowModality(Qt::WindowModal);
    }
    m_logicWindow->setGroups(m_gRootDic->Array);
    // Reset at each opening, in the Logic and in its combo box alike, so that an operation left
    // from last time does not carry over.
    m_myLogic.setMyLogicSelect(Logic::None); // no operation: the chosen group itself
    m_logicWindow->logicSelect()->setCurrentIndex(Logic::None);
    m_logicWindow->open();
}

// The group is taken over first; without one the sheet stays in mode 0. Otherwise the sheet moves
// to mode 2, and m_modeBefore with it, so a later cancelled panel returns to this group.
void FindWindow::logicDicWasCreated() {
    m_gCurrentDic = m_myLogic.gGroupDic();
    if (!m_gCurrentDic) return;
    if (QAbstractButton* b = m_findMatrix->button(2)) b->setChecked(true);
    m_modeBefore = 2;
    // Shows the group's Contents if it has one, else its Name.
    m_findTerm1->setText(m_gCurrentDic->Contents.value_or(m_gCurrentDic->Name));
    findMatrixSelected(2);
}

// The counterpart of startFind for lists of items. There are three ways out before anything is
// changed: an alert from the item list, an empty list, and a request that is not ok.
void FindWindow::startLibraryFind() {
    const FindSheetValues typed = values();
    const LibraryFind::ItemList list =
        LibraryFind::itemList(typed.findMatrix, m_gCurrentDic, typed.findTerm1, typed.findTerm2);
    if (!list.alert.isEmpty()) {
        alert(list.alert);
        return;
    }
    if (list.items.empty()) { // nothing to search: said, and the sheet stays ready
        alert(QStringLiteral("noSearchItems"));
        return;
    }
    MyDocument* doc = m_window->document();
    LibraryFind::Request request = LibraryFind::makeRequest(doc->factorDic(), typed, list.items);
    if (!request.ok()) {
        alert(request.find.alert);
        return;
    }
    // One beep for each item left out, so three skipped items beep three times. The find goes on
    // with the others.
    for (qint64 i = request.skipped(); i > 0; --i)
        QApplication::beep(); // an item without exactly three entries is not searched
    setValues(request.find.sheet);
    // Recorded before the workers start, so it holds even if the find is cancelled later.
    request.find.recordInto(doc->factorDic());
    // Made with the first such find and reused by later ones. Its parent is the document window,
    // not this sheet, which closes before the results are shown.
    if (!m_findView) m_findView = new FindViewWindow(m_window);
    // The items go in before the search; sortboxFindWasFinished adds their hits afterwards.
    m_findView->findView().setgAllDicArray(request.items);
    // The job takes request by move, so this copy serves the run without a thread and the call
    // that shows the results.
    m_libraryRequest = request;
    m_busy = true;
    m_cancelled = false;
    m_findOK->setEnabled(false);
    showProgress(0);
    auto finished = [this](LibraryFind::Outcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { sortboxFindWasFinished(outcome); }, Qt::QueuedConnection);
    };
    if (!m_libraryJob.start(std::move(request), workerProgress(), finished, m_threads)) {
        const std::atomic<bool> running{true};
        // Runs on the main thread with a flag that never changes, so it cannot be cancelled and
        // shows no progress.
        sortboxFindWasFinished(LibraryFind::run(m_libraryRequest, running, {}, m_threads));
    }
}

// Ends a library or repeat find on the main thread. Only a complete outcome reaches the results
// sheet; after a cancel the find sheet stays open.
void FindWindow::sortboxFindWasFinished(const LibraryFind::Outcome& outcome) {
    if (m_closed) return; // the document is closing
    // OK and the bar come back after every end, once the workers have stopped.
    m_busy = false;
    m_findOK->setEnabled(true);
    showProgress(0);
    // The second test catches a cancel pressed after the workers had finished but before this call
    // ran.
    const bool cancelled = outcome.cancelled || m_cancelled;
    m_cancelled = false;
    if (!cancelled) {
        m_findView->findView().addOArray(outcome.F, 1);
        m_findView->findView().addOArray(outcome.R, 2);
        // The find sheet blocks the document window while it is open, so it closes before the
        // results appear.
        done(0);
        m_findView->showFindView(m_libraryRequest.gFindUse3, m_libraryRequest.use3Count);
    }
    // Cleared last, because showFindView still reads two of its values.
    m_libraryRequest = LibraryFind::Request();
    Q_EMIT findEnded();
}
