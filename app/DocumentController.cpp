/*
 * Keeps the list of open document windows and carries out the file commands on them, from opening
 * and saving to closing and quitting. openDocument reads a document first and only then hands it
 * to show, which wires up its window, places it and adds it to m_windows. Big files are read on a
 * worker under a progress sheet and applied afterwards, smaller ones directly. m_windows also
 * serves the search for files already open, the window menu and the handling of failed
 * allocations, and a window leaves it on closing.
 */
#include "app/DocumentController.h"

#include "ui/CommandGuard.h"

#include "document/MyDocument.h"
#include "ui/MyDocumentWindow.h"
#include "platform/Messages.h"
#include "platform/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/ReadProgressSheet.h"
#include "document/WindowTiling.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>

namespace {
constexpr int kMaxRecent = 10;

void showDiagnostics(QWidget* parent, const std::vector<Diagnostic>& alerts) {
    for (const Diagnostic& d : alerts)
        showAlert(parent, Messages::text(d.key), d.detail, d.technical);
}

QString openFilter() {
    return QObject::tr(
        "Sequence files (*.alrx *.alra *.alro *.alrp *.scf *.ab1 *.abi *.fsa *.aln *.alcq *.txt *.fas *.fasta *.fa);;"
        "Alignarix documents (*.alrx *.alra *.alro *.alrp);;All files (*)");
}

// A big file read on a worker under the progress sheet, from base (readBase() of the document it is for).
// False when it was cancelled; the caller applies what was read.
bool readWithSheet(QWidget* parent, const QString& message, const QString& path, const QString& type,
                   const FactorDic& base, DocumentFileRead* read) {
    ReadProgressSheet sheet(parent, message);
    return sheet.run([&](const ReadProgress& progress) { *read = readDocumentFile(path, type, base, progress); });
}
} // namespace

DocumentController::DocumentController(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    // The panels are held as functions, so setPanels can put others in place of these file
    // dialogs.
    m_openPanel = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileNames(parent, tr("Open"), folder, openFilter());
    };
    m_insertPanel = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileNames(parent, tr("Insert File"), folder, insertFilter());
    };
    m_savePanel = [](QWidget* parent, const QString& suggested, const QString& extension) {
        const QString filter = tr("Alignarix document (*.%1)").arg(extension);
        return QFileDialog::getSaveFileName(parent, tr("Save As"), suggested, filter);
    };
    setOutOfMemoryHandler([this] { takeBackFailedCommand(); });
}

void DocumentController::takeBackFailedCommand() {
    // Every document whose change was under way goes back to where it began.
    for (MyDocumentWindow* w : m_windows)
        w->document()->takeBackFailedChange();
    showAlert(QApplication::activeWindow(), Messages::text(QStringLiteral("notEnoughMemory")));
}

DocumentController::~DocumentController() {
    // The handler captures this and walks m_windows, so it is taken off before the windows are
    // deleted.
    setOutOfMemoryHandler({});
    for (MyDocumentWindow* w : m_windows) {
        // The guard calls canClose on this controller, which must not happen while it is being
        // destroyed.
        w->setCloseGuard({});
        delete w; // and its document with it
    }
}

QString DocumentController::insertFilter() {
    return tr("Insertable files (%1)").arg(MyDocument::insertFilePatterns().join(QLatin1Char(' ')));
}

void DocumentController::setPanels(OpenPanel open, SavePanel save) {
    // open is copied here before it is moved below; the other way round the insert panel would get
    // a moved-from function.
    m_insertPanel = open;
    m_openPanel = std::move(open);
    m_savePanel = std::move(save);
}

MyDocumentWindow* DocumentController::show(std::unique_ptr<MyDocument> document) {
    auto* window = new MyDocumentWindow(std::move(document));
    window->setCloseGuard([this, window] { return canClose(window); });
    connectFileCommands(window);
    connect(window, &MyDocumentWindow::windowWillClose, this, [this](MyDocumentWindow* w) {
        // The window leaves the list before the emptiness test, so closing the last one emits
        // lastWindowClosed.
        m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), w), m_windows.end());
        // Deleted later, because the window is still in the middle of emitting this signal.
        w->deleteLater();
        if (m_windows.empty()) Q_EMIT lastWindowClosed();
    });
    window->windowControllerDidLoadNib();
    if (!m_windows.empty()) {
        // Each new window cascades from the last one.
        const MyDocumentWindow* last = m_windows.back();
        if (const QScreen* screen = last->screen())
            window->move(
                cascadeTopLeft(screen->availableGeometry(), last->pos(), window->frameGeometry().size()).toPoint());
    }
    // Added only after it has been placed: any earlier, back() above would be the new window
    // itself and it would cascade from its own position.
    m_windows.push_back(window);
    window->show();
    return window;
}

MyDocumentWindow* DocumentController::newDocument() {
    return show(std::make_unique<MyDocument>(m_defaults));
}

MyDocumentWindow* DocumentController::openDocument(const QString& path) {
    if (MyDocumentWindow* open = windowForFile(path)) {
        // A file is open once: its window comes forward.
        open->raise();
        open->activateWindow();
        return open;
    }
    const QString type = MyDocument::typeForFile(path);
    std::vector<Diagnostic> alerts;
    if (type.isEmpty()) {
        showAlert(nullptr, Messages::text(QStringLiteral("unknownFileType")), path);
        return nullptr;
    }
    auto document = std::make_unique<MyDocument>(m_defaults);
    bool opened = false;
    if (ReadProgressSheet::isBigFile(path)) {
        // A big file is read on a worker; its window appears once the read has succeeded.
        DocumentFileRead read;
        // A cancelled read leaves before anything is applied; the new document is dropped, no
        // window appears and the recent list stays as it was.
        if (!readWithSheet(nullptr, tr("Opening \"%1\"...").arg(QFileInfo(path).fileName()), path, type,
                           document->readBase(), &read))
            return nullptr;
        opened = document->applyRead(std::move(read), &alerts);
    } else {
        opened = document->readFromFile(path, type, &alerts);
    }
    // Shown before the result is looked at, so remarks on a file that did open are reported as
    // well as the reasons for a failure.
    showDiagnostics(nullptr, alerts);
    if (!opened) return nullptr;
    addRecent(path);
    return show(std::move(document));
}

MyDocumentWindow* DocumentController::windowForFile(const QString& path) const {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path of a file that does not exist is empty. Without this test it would equal
    // the empty canonical path of any document whose own file is gone.
    if (canonical.isEmpty()) return nullptr;
    for (MyDocumentWindow* w : m_windows) {
        const MyDocument* doc = w->document();
        // An imported file stays the document's while the document keeps the native name made from it.
        const QFileInfo source(doc->MyFilePath());
        // After an import of reads.fasta the window answers for that file while fileName() is
        // still reads.fasta, or reads.alrx in the same folder; under any other name it no longer
        // does. completeBaseName drops only the last suffix, so a.b.fasta gives a.b.alrx.
        const bool holdsSource =
            !doc->MyFilePath().isEmpty() &&
            (doc->fileName() == doc->MyFilePath() ||
             doc->fileName() == source.dir().filePath(source.completeBaseName() + QStringLiteral(".alrx")));
        if (holdsSource && source.canonicalFilePath() == canonical) return w;
        if (!doc->fileName().isEmpty() && QFileInfo(doc->fileName()).canonicalFilePath() == canonical) return w;
    }
    return nullptr;
}

// Gives one entry per path in the same order, null where openDocument returned no window.
std::vector<MyDocumentWindow*> DocumentController::openDocuments(const QStringList& paths) {
    std::vector<MyDocumentWindow*> out;
    for (const QString& p : paths)
        out.push_back(openDocument(p));
    return out;
}

// Only writes and reports. The callers set the file name and the recent list after it succeeds, so
// a failed write does not change either.
bool DocumentController::writeTo(MyDocumentWindow* window, const QString& path) {
    QString error;
    if (!window->document()->writeToURL(path, &error)) {
        showAlert(window, Messages::text(QStringLiteral("cannotSave")), error);
        return false;
    }
    return true;
}

bool DocumentController::saveDocument(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    if (doc->fileName().isEmpty()) return saveDocumentAs(window);
    if (doc->saveNeedsConfirmation()) {
        // The imported file's native name is taken by a file this document did not write.
        AlertRequest r;
        r.parent = window;
        r.message = Messages::text(QStringLiteral("replaceExisting"));
        r.detail = doc->fileName();
        r.buttons = QStringList{tr("Save As..."), tr("Replace"), tr("Cancel")};
        const int answer = runAlert(r);
        if (answer == 0) return saveDocumentAs(window);
        // The answer is an index into r.buttons. Whatever is neither Save As nor Replace counts as
        // Cancel and writes nothing.
        if (answer != 1) return false;
    }
    if (doc->fileChangedOnDisk()) {
        // Saving now would overwrite what the other program wrote.
        AlertRequest r;
        r.parent = window;
        r.message = Messages::text(QStringLiteral("changedOnDisk"));
        r.detail = doc->fileName();
        r.buttons = QStringList{tr("Save Anyway"), tr("Revert"), tr("Cancel")};
        const int answer = runAlert(r);
        if (answer == 1) {
            // False even when the revert works, because nothing was saved; a close that is waiting
            // on this save in canClose is then called off.
            revert(window);
            return false;
        }
        if (answer != 0) return false;
    }
    if (!writeTo(window, doc->fileName())) return false;
    doc->setFileName(doc->fileName());
    addRecent(doc->fileName());
    return true;
}

bool DocumentController::saveDocumentAs(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    const QString extension = doc->saveExtension();
    // The panel starts in the folder of the document's own file, else in that of its source, and
    // in the home folder when it has neither.
    QString folder = QFileInfo(doc->fileName().isEmpty() ? doc->MyFilePath() : doc->fileName()).absolutePath();
    if (doc->fileName().isEmpty() && doc->MyFilePath().isEmpty()) folder = QDir::homePath();
    const QString suggested =
        QDir(folder).filePath(QFileInfo(doc->displayName()).completeBaseName() + QLatin1Char('.') + extension);
    QString path = m_savePanel(window, suggested, extension);
    if (path.isEmpty()) return false;
    // The extension is added, not swapped in: for alrx, tree.txt becomes tree.txt.alrx, while
    // tree.ALRX stays as it is.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + extension;
    if (!writeTo(window, path)) return false;
    doc->setFileName(path);
    addRecent(path);
    return true;
}

// Asks first and then calls revert. saveDocument goes to revert directly, as its own alert has
// already offered that choice.
bool DocumentController::revertDocumentToSaved(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    AlertRequest r;
    r.parent = window;
    r.message = tr("Do you want to revert to the most recently saved version of \"%1\"?").arg(doc->displayName());
    r.detail = tr("Your current changes will be lost.");
    r.buttons = QStringList{tr("Revert"), tr("Cancel")};
    if (runAlert(r) != 0) return false;
    return revert(window);
}

bool DocumentController::revert(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    const QString path = doc->revertPath();
    std::vector<Diagnostic> alerts;
    bool ok = false;
    if (!path.isEmpty() && ReadProgressSheet::isBigFile(path)) {
        // As an open: the file is read on a worker, and the document takes it only once it has been read whole.
        DocumentFileRead read;
        // A cancelled read returns before applyRevert, so the document keeps its current changes.
        if (!readWithSheet(window, tr("Reverting to \"%1\"...").arg(QFileInfo(path).fileName()), path,
                           MyDocument::typeForFile(path), doc->readBase(), &read))
            return false;
        ok = doc->applyRevert(std::move(read), &alerts);
    } else {
        ok = doc->revertToSaved(&alerts);
    }
    showDiagnostics(window, alerts);
    return ok;
}

void DocumentController::insertFile(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    const QFileInfo source(doc->MyFilePath());
    // An empty or relative source path gives an empty folder, which leaves the starting place to
    // the panel.
    const QString folder = source.isAbsolute() ? source.absolutePath() : QString();
    const QStringList paths = m_insertPanel(window, folder);
    if (paths.isEmpty()) return;
    std::vector<Diagnostic> alerts;
    // One big file is enough to send the whole list this way, so that all the files go in
    // together.
    if (std::any_of(paths.begin(), paths.end(), &ReadProgressSheet::isBigFile)) {
        // Big files are read on a worker into a copy; the document takes it once every file has been read.
        const QString name = paths.size() == 1 ? QFileInfo(paths[0]).fileName() : tr("%1 files").arg(paths.size());
        ReadProgressSheet sheet(window, tr("Inserting \"%1\"...").arg(name));
        FactorDic staged = doc->factorDic();
        bool read = false;
        // Two results count here: run() is false when the sheet was cancelled, and read is false
        // when readInsertion did not succeed. Either way the staged copy is dropped.
        if (!sheet.run([&](const ReadProgress& progress) {
                read = MyDocument::readInsertion(staged, paths, &alerts, progress);
            }) ||
            !read)
            return;
        doc->applyInsertion(std::move(staged));
    } else {
        doc->insertFiles(paths, &alerts);
    }
    showDiagnostics(window, alerts);
}

bool DocumentController::canClose(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    if (!doc->isDocumentEdited()) return true;
    AlertRequest r;
    r.parent = window;
    r.message = tr("Do you want to save the changes made to the document \"%1\"?").arg(doc->displayName());
    r.detail = tr("Your changes will be lost if you don't save them.");
    r.buttons = QStringList{tr("Save"), tr("Don't Save"), tr("Cancel")};
    switch (runAlert(r)) {
    case 0:
        // The window closes only if the save went through; a cancelled panel or a failed write
        // keeps it open with its changes.
        return saveDocument(window);
    case 1:
        return true;
    default:
        return false;
    }
}

bool DocumentController::closeAll() {
    // Walks a copy, since each close erases its window from m_windows through windowWillClose. The
    // first refusal ends the loop, and windows closed before it stay closed.
    const std::vector<MyDocumentWindow*> windows = m_windows;
    for (MyDocumentWindow* w : windows)
        if (!w->close()) return false;
    return true;
}

QStringList DocumentController::recentDocuments() const {
    return QSettings().value(QStringLiteral("RecentDocuments")).toStringList();
}

void DocumentController::addRecent(const QString& path) {
    QStringList list = recentDocuments();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing the path before prepending it moves a reopened file to the top instead of listing
    // it twice. Entries are compared as absolute path text, without resolving links.
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kMaxRecent)
        list.removeLast();
    QSettings().setValue(QStringLiteral("RecentDocuments"), list);
}

void DocumentController::fillRecentMenu(MyDocumentWindow* window) {
    QMenu* menu = window->recentMenu();
    // The menu is rebuilt at each showing. clear() also deletes the actions the menu owns, and
    // their connections with them.
    menu->clear();
    for (const QString& path : recentDocuments()) {
        QAction* a = menu->addAction(QFileInfo(path).fileName());
        a->setToolTip(path);
        // The path is captured by value, because the list it comes from is gone by the time the
        // action is triggered.
        connect(a, &QAction::triggered, this, [this, path] { openDocument(path); });
    }
    if (!menu->isEmpty()) menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"));
    clear->setEnabled(!recentDocuments().isEmpty());
    connect(clear, &QAction::triggered, this, [] { QSettings().remove(QStringLiteral("RecentDocuments")); });
}

void DocumentController::fillWindowMenu(MyDocumentWindow* window) {
    QMenu* menu = window->windowMenu();
    // Takes out only the entries marked by an earlier call, so the menu's other commands stay.
    // actions() returns a list of its own, which makes it possible to remove actions inside the
    // loop.
    for (QAction* a : menu->actions())
        if (a->property("documentWindow").isValid()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    QAction* separator = menu->addSeparator();
    // The separator is marked as well; otherwise each showing of the menu would leave one more
    // behind.
    separator->setProperty("documentWindow", true);
    for (MyDocumentWindow* w : m_windows) {
        const MyDocument* doc = w->document();
        QAction* a = menu->addAction(doc->displayName() + (doc->isDocumentEdited() ? QStringLiteral(" *") : QString()));
        a->setProperty("documentWindow", true);
        a->setCheckable(true);
        a->setChecked(w == window);
        // An entry can outlive its window until the menu is next filled. The QPointer turns null
        // when the window is deleted, and the entry then does nothing.
        const QPointer<MyDocumentWindow> target(w);
        connect(a, &QAction::triggered, this, [target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

void DocumentController::connectFileCommands(MyDocumentWindow* window) {
    // Ties a named action of the window to a function. Each trigger goes through runCommand, so a
    // new file command belongs here rather than in a connection of its own.
    auto on = [&](const char* name, std::function<void()> f) {
        connect(window->action(QLatin1String(name)), &QAction::triggered, this, [f = std::move(f)] { runCommand(f); });
    };
    on("newDocument:", [this] { newDocument(); });
    // A cancelled panel gives an empty list, and openDocuments then does nothing.
    on("openDocument:", [this, window] { openDocuments(m_openPanel(window, QString())); });
    on("saveDocument:", [this, window] { saveDocument(window); });
    on("saveDocumentAs:", [this, window] { saveDocumentAs(window); });
    on("revertDocumentToSaved:", [this, window] { revertDocumentToSaved(window); });
    on("insertFile:", [this, window] { insertFile(window); });
    on("terminate:", [this] {
        // One window that refuses to close keeps the program running.
        if (closeAll()) QApplication::quit();
    });
    // Both menus are filled just before they appear, so recent files, window titles and edit marks
    // are current without being tracked in between.
    connect(window->recentMenu(), &QMenu::aboutToShow, this, [this, window] { fillRecentMenu(window); });
    connect(window->windowMenu(), &QMenu::aboutToShow, this, [this, window] { fillWindowMenu(window); });
}
