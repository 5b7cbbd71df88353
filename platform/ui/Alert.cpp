/*
 * Runs a message box without an icon, blocking until it is dismissed.
 */
#include "platform/ui/Alert.h"

#include <QMessageBox>

void showAlert(QWidget* parent, const QString& message, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, message, QMessageBox::Ok, parent);
    box.exec();
}
