#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class MyDocumentWindow;
class QWidget;
class UserDefaults;

// The application's documents: new, open, save, revert, close and quit, one window each.
class DocumentController : public QObject {
    Q_OBJECT
public:
    explicit DocumentController(UserDefaults& defaults, QObject* parent = nullptr);
    ~DocumentController() override;

    MyDocumentWindow* newDocument();
    // Opens each file in its own window (or raises the window that has it); null for a file that could not be opened.
    std::vector<MyDocumentWindow*> openDocuments(const QStringList& paths);
    MyDocumentWindow* openDocument(const QString& path);
    bool saveDocument(MyDocumentWindow* window);
    bool saveDocumentAs(MyDocumentWindow* window);
    bool revertDocumentToSaved(MyDocumentWindow* window);
    void insertFile(MyDocumentWindow* window);
    // Closes every window, asking for unsaved changes; false when the user cancelled.
    bool closeAll();

    const std::vector<MyDocumentWindow*>& windows() const { return m_windows; }
    // The window whose document has this file, by canonical path (links and relative paths count): the file
    // it was read from or the one it was last saved to. Null when none has.
    MyDocumentWindow* windowForFile(const QString& path) const;
    QStringList recentDocuments() const;

    // The file panels; tests answer them without a dialog.
    using OpenPanel = std::function<QStringList(QWidget* parent, const QString& folder)>;
    using SavePanel = std::function<QString(QWidget* parent, const QString& suggestedPath, const QString& extension)>;
    // The insert panel is the open panel with the insert's own filter; setPanels answers both.
    void setPanels(OpenPanel open, SavePanel save);
    // The insert panel's filter: only the files that the insert reads.
    static QString insertFilter();

Q_SIGNALS:
    void lastWindowClosed();

private:
    MyDocumentWindow* show(std::unique_ptr<class MyDocument> document);
    bool canClose(MyDocumentWindow* window);
    bool writeTo(MyDocumentWindow* window, const QString& path);
    // The window's document reads its file again (a big file on a worker, with the progress sheet) and
    // alerts say what went wrong; false when it was not read or the read was cancelled.
    bool revert(MyDocumentWindow* window);
    void addRecent(const QString& path);
    void fillRecentMenu(MyDocumentWindow* window);
    // The open windows at the end of a window's Window menu, each with its changed mark; the window's own checked.
    void fillWindowMenu(MyDocumentWindow* window);
    void connectFileCommands(MyDocumentWindow* window);
    // An allocation failed inside a command: its changes are taken back and an alert says why.
    void takeBackFailedCommand();

    UserDefaults& m_defaults;
    std::vector<MyDocumentWindow*> m_windows;
    OpenPanel m_openPanel;
    OpenPanel m_insertPanel;
    SavePanel m_savePanel;
};
