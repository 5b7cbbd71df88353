#include "ui/library/LibraryFileWindow.h"

#include "formats/LibraryArchive.h"
#include "library/SortboxMessages.h"
#include "library/SortboxTableModel.h"
#include "ui/Alert.h"
#include "ui/library/SortboxWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const kFilter = QT_TRANSLATE_NOOP("LibraryFileWindow", "Item libraries (*.sbxf)");
}

LibraryFileWindow::LibraryFileWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("libraryFileWindow"));
    m_window = new SortboxWindow(m_box, this);
    m_window->setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    auto* files = new QHBoxLayout;
    const std::pair<QString, std::function<void()>> buttons[] = {
        {tr("New"), [this] { newLibrary(); }},
        {tr("Open..."),
         [this] {
             if (!maySwitch()) return;
             const QString path = QFileDialog::getOpenFileName(this, tr("Open Item Library"), QString(), tr(kFilter));
             if (!path.isEmpty()) openFile(path);
         }},
        {tr("Save"), [this] { save(); }},
        {tr("Save As..."),
         [this] {
             QString path =
                 QFileDialog::getSaveFileName(this, tr("Save Item Library"), m_window->filePath, tr(kFilter));
             if (path.isEmpty()) return;
             if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".sbxf");
             saveTo(path);
         }},
    };
    for (const auto& [title, run] : buttons) {
        auto* b = new QPushButton(title, this);
        connect(b, &QPushButton::clicked, this, run);
        files->addWidget(b);
    }
    files->addStretch(1);
    layout->addLayout(files);
    layout->addWidget(m_window, 1);
    // Every library change takes an undo snapshot; in-place edits take none and mark it themselves.
    m_box.documentChanged = [this] { setChanged(true); };
    for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(m_window->groupModel()),
                                  static_cast<QAbstractItemModel*>(m_window->itemModel())})
        connect(m, &QAbstractItemModel::dataChanged, this, [this] { setChanged(true); });
    m_window->show();
    resize(780, 520);
    updateTitle();
}

void LibraryFileWindow::updateTitle() {
    const QString name =
        m_window->filePath.isEmpty() ? tr("Untitled Library") : QFileInfo(m_window->filePath).fileName();
    setWindowTitle(name + QStringLiteral("[*]"));
    setWindowModified(m_changed);
}

void LibraryFileWindow::setChanged(bool changed) {
    m_changed = changed;
    updateTitle();
}

void LibraryFileWindow::newLibrary() {
    if (!maySwitch()) return;
    Sortbox fresh;
    m_box.setgRootDic(fresh.gRootDic());
    m_box.clearUndo();
    m_window->filePath.clear();
    m_window->reloadData();
    setChanged(false);
}

bool LibraryFileWindow::openFile(const QString& path) {
    const LibraryReadResult r = readLibraryFile(path);
    if (!r.ok()) {
        m_window->alert({QStringLiteral("notLibraryFile"), sortboxText(QStringLiteral("notLibraryFile"))});
        return false;
    }
    m_box.setgRootDic(r.root);
    m_box.clearUndo();
    m_window->filePath = path;
    m_window->reloadData();
    setChanged(false);
    return true;
}

bool LibraryFileWindow::saveTo(const QString& path) {
    QString error;
    if (!writeLibraryFile(path, m_box.gRootDic(), &error)) {
        m_window->alert({QStringLiteral("libraryNotSaved"), sortboxText(QStringLiteral("libraryNotSaved")).arg(error)});
        return false;
    }
    m_window->filePath = path;
    setChanged(false);
    return true;
}

bool LibraryFileWindow::save() {
    if (m_window->filePath.isEmpty()) {
        QString path = QFileDialog::getSaveFileName(this, tr("Save Item Library"), QString(), tr(kFilter));
        if (path.isEmpty()) return false;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".sbxf");
        return saveTo(path);
    }
    return saveTo(m_window->filePath);
}

bool LibraryFileWindow::maySwitch() {
    if (!m_changed) return true;
    AlertRequest r;
    r.parent = this;
    r.title = sortboxText(QStringLiteral("Sortbox"));
    r.message = sortboxText(QStringLiteral("saveLibrary"));
    r.buttons = QStringList{tr("Save"), tr("Don't Save"), tr("Cancel")};
    switch (runAlert(r)) {
    case 0:
        return save();
    case 1:
        return true;
    default:
        return false;
    }
}

void LibraryFileWindow::closeEvent(QCloseEvent* event) {
    if (maySwitch())
        event->accept();
    else
        event->ignore();
}
