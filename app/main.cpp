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
