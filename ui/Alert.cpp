/*
 * Asks the user something and answers with the index of the chosen button. runAlert() gives the
 * request to the installed hook if there is one and otherwise builds a QMessageBox; showAlert()
 * only fills in a request for it.
 */
#include "ui/Alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// Built on first use, so a hook can be set even during static initialisation.
AlertHook& hook() {
    static AlertHook h;
    return h;
}
} // namespace

void setAlertHook(AlertHook h) {
    hook() = std::move(h);
}

int runAlert(const AlertRequest& request) {
    if (hook()) return hook()(request);
    QMessageBox box(request.parent);
    box.setWindowTitle(request.title);
    box.setText(request.message);
    if (!request.detail.isEmpty()) box.setInformativeText(request.detail);
    if (!request.technical.isEmpty()) box.setDetailedText(request.technical);
    std::vector<QPushButton*> buttons;
    for (const QString& b : request.buttons)
        buttons.push_back(box.addButton(b, QMessageBox::AcceptRole));
    if (request.defaultButton >= 0 && request.defaultButton < int(buttons.size()))
        box.setDefaultButton(buttons[size_t(request.defaultButton)]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return int(i);
    // Reached when clickedButton() matches none of them, for example null after Escape.
    return request.defaultButton;
}

int showAlert(QWidget* parent, const QString& message, const QString& detail, const QString& technical) {
    AlertRequest r;
    r.parent = parent;
    r.message = message;
    r.detail = detail;
    r.technical = technical;
    return runAlert(r);
}
