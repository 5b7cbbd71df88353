// Makes the pictures of the help page from the real windows, drawn offscreen:
//   alx_helpshots OUTPUT_FOLDER EXAMPLE.alrx [TRACE.ab1]
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {

// Five rounds of 20 ms each, about a tenth of a second in all. Several rounds are needed because
// handling one event often posts others, such as the layout and paint that follow a show or
// resize, and a single pass could leave those waiting.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// Hidden top-level widgets are left out on purpose: a window that was created earlier and is only
// shown again by a command then still counts as newly opened when shootCommand() compares two of
// these sets.
QSet<QWidget*> shownWindows() {
    QSet<QWidget*> s;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) s.insert(w);
    return s;
}

// grab() renders the widget and its children into a pixmap, so nothing is read from a screen. The
// events are settled first so that the picture shows the finished layout.
bool save(QWidget* w, const QString& path) {
    w->raise();
    settle();
    const bool ok = w->grab().save(path, "PNG");
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}

// Runs a command of the window and saves the window it opened; then closes that one.
bool shootCommand(MyDocumentWindow* window, const QString& command, const QString& path, QSize size = {}) {
    QAction* a = window->action(command);
    if (!a) return false;
    // The menu state is brought up to date before it is read. Triggering a disabled action does
    // nothing, so without this check the failure would be reported as a command that opened no
    // window.
    window->validateMenuItems();
    if (!a->isEnabled()) {
        QTextStream(stderr) << command << " is disabled here\n";
        return false;
    }
    // The opened window is found by difference: visible after the trigger but not before. The
    // command has to return while its window is open, since a dialog run with exec() would hold
    // trigger() until it was closed.
    const QSet<QWidget*> before = shownWindows();
    a->trigger();
    settle();
    QWidget* opened = nullptr;
    for (QWidget* w : shownWindows())
        if (!before.contains(w)) opened = w;
    if (!opened) {
        QTextStream(stderr) << command << " opened no window\n";
        return false;
    }
    // The default QSize is -1 by -1 and so not valid, which leaves the window at the size it chose
    // itself.
    if (size.isValid()) {
        opened->resize(size);
        settle();
    }
    const bool ok = save(opened, path);
    if (auto* d = qobject_cast<QDialog*>(opened))
        d->reject();
    else
        opened->close();
    // The closing is carried through before the next command takes its own set of shown windows.
    settle();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // The program's own name counts as args[0], so 3 means that both required arguments are there.
    // The exit code is 2 for wrong usage, 1 for a failure and 0 when all pictures were written.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: alx_helpshots OUTPUT_FOLDER EXAMPLE.alrx [TRACE.ab1]\n");
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QDir out(args[1]);
    // Declared before the defaults and the controller, so it is destroyed after them and the
    // folder with the settings and the copy outlives their use.
    QTemporaryDir settingsDir;
    UserDefaults defaults(settingsDir.filePath(QStringLiteral("helpshots.conf")));
    MyDocument::initialize(defaults);
    // A modal alert would wait for a click that never comes offscreen. The hook prints the message
    // and answers 0, the first button.
    setAlertHook([](const AlertRequest& r) {
        QTextStream(stderr) << "alert: " << r.message << '\n';
        return 0;
    });
    DocumentController controller(defaults);
    // A copy, so that nothing done here can reach the example.
    const QString copy = settingsDir.filePath(QFileInfo(args[2]).fileName());
    if (!QFile::copy(args[2], copy)) return 1;
    MyDocumentWindow* window = controller.openDocument(copy);
    if (!window) return 1;
    window->resize(960, 560);
    settle();

    bool ok = save(window, out.filePath(QStringLiteral("alignment.png")));
    // The call stands left of && so that it runs even after an earlier picture failed, while ok
    // still remembers that failure.
    ok = shootCommand(window, QStringLiteral("showFindWindow:"), out.filePath(QStringLiteral("find.png"))) && ok;
    ok = shootCommand(window, QStringLiteral("treeView:"), out.filePath(QStringLiteral("tree.png"))) && ok;
    ok = shootCommand(window, QStringLiteral("overView:"), out.filePath(QStringLiteral("overview.png"))) && ok;
    ok = shootCommand(window, QStringLiteral("aminoView:"), out.filePath(QStringLiteral("translation.png"))) && ok;
    ok = shootCommand(window, QStringLiteral("printView:"), out.filePath(QStringLiteral("preview.png"))) && ok;
    if (args.size() > 3) {
        std::vector<Diagnostic> notes;
        window->document()->insertFiles({args[3]}, &notes);
        settle();
        ok = shootCommand(window, QStringLiteral("waveView:"), out.filePath(QStringLiteral("trace.png")),
                          QSize(900, 420)) &&
             ok;
    }
    // Done after the earlier pictures, so that they show the mode the document opened in.
    window->action(QStringLiteral("modeChange:"))->trigger();
    settle();
    ok = save(window, out.filePath(QStringLiteral("boxmode.png"))) && ok;
    // The plasmid map is the scheme of a circular document.
    for (QAction* a : window->findChildren<QAction*>(QStringLiteral("setProperty:")))
        if (a->data().toInt() == 3) a->trigger();
    settle();
    ok = shootCommand(window, QStringLiteral("schemeView:"), out.filePath(QStringLiteral("plasmidmap.png"))) && ok;

    // The hook is still set here, so an alert raised while closing is answered too.
    controller.closeAll();
    setAlertHook({});
    return ok ? 0 : 1;
}
