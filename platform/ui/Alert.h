#pragma once

#include <QString>

class QWidget;

// The system's alert: a modal panel titled "Alignarix" with the message and an "OK" button.
void showAlert(QWidget* parent, const QString& message, const QString& title = QStringLiteral("Alignarix"));
