#include "app/AlignarixApplication.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    AlignarixApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Alignarix"));
    QApplication::setApplicationName(QStringLiteral("Alignarix"));
    MyDocument::initialize(UserDefaults::standard());
    DocumentController controller(UserDefaults::standard());
    const QStringList files = QApplication::arguments().mid(1);
    bool any = false;
    for (auto* w : controller.openDocuments(files))
        any = any || w;
    if (!any) controller.newDocument();
    return app.exec();
}
