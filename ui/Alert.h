#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The system's alert: a modal panel titled "Alignarix" with the message and its buttons
// ("OK" unless others are given). Returns the index of the pressed button.
struct AlertRequest {
    QWidget* parent = nullptr;
    QString title = QStringLiteral("Alignarix");
    QString message;
    QString detail;
    QString technical; // behind the panel's details button
    QStringList buttons{QStringLiteral("OK")};
    int defaultButton = 0;
};
int runAlert(const AlertRequest& request);
int showAlert(QWidget* parent, const QString& message, const QString& detail = QString(),
              const QString& technical = QString());

// Tests answer alerts here instead of a modal panel; an empty function restores the panel.
using AlertHook = std::function<int(const AlertRequest&)>;
void setAlertHook(AlertHook hook);
