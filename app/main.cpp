#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Alignarix"));
    QApplication::setApplicationName(QStringLiteral("Alignarix"));
    MainWindow window;
    window.show();
    return app.exec();
}
