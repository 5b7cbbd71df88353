#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
class UserDefaults;

// Help > Alignarix Help: opens the help page in the desktop's browser; an address that cannot be opened
// is said in an alert naming it. Returns whether the page was handed over. The bundled page is looked for
// from the program's folder.
bool showHelp(QWidget* parent, const UserDefaults& defaults);
bool showHelp(QWidget* parent, const UserDefaults& defaults, const QString& programDir);

// Tests hand the address to a function of their own instead of the desktop; an empty one restores it.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
