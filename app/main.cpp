#include "app/ApplicationInstance.h"
#include "app/AlignarixApplication.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/MyDocumentWindow.h"

#include <QApplication>
#include <QStringList>

#include <unistd.h>

int main(int argc, char** argv) {
    // The web alignment's browser engine: its sandbox refuses root, and it shares GL contexts.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if QT_VERSION_MAJOR == 5
    // Qt 5's browser view is a Qt Quick widget: without OpenGL (offscreen) it draws with the software backend.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
#endif
    AlignarixApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Alignarix"));
    QApplication::setApplicationName(QStringLiteral("Alignarix"));
    const QStringList files = QApplication::arguments().mid(1);
    // A program of this user runs already: it opens the files.
    ApplicationInstance instance;
    if (instance.handOver(files)) return 0;
    instance.listen();
    MyDocument::initialize(UserDefaults::standard());
    DocumentController controller(UserDefaults::standard());
    QObject::connect(&instance, &ApplicationInstance::filesHandedOver, &controller,
                     [&controller](const QStringList& paths) {
                         bool any = false;
                         for (MyDocumentWindow* w : controller.openDocuments(paths))
                             any = any || w;
                         if (!any && paths.isEmpty()) controller.newDocument();
                     });
    bool any = false;
    for (auto* w : controller.openDocuments(files))
        any = any || w;
    if (!any) controller.newDocument();
    return app.exec();
}
