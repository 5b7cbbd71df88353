#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class UserDefaults;

// Where Help > Alignarix Help goes: the setting `HelpAddress` when it is set, else the help page that ships
// with the program (beside it in a build tree, under share/alignarix/help once installed).
namespace HelpPage {
inline const QString addressKey = QStringLiteral("HelpAddress");

// The places of the bundled page for a program in `programDir`, the first that exists being the one used.
QStringList bundledCandidates(const QString& programDir);
// The address to open, as text: the setting, or the bundled page's file address.
QString address(const UserDefaults& defaults, const QString& programDir);
// The address as a URL the desktop can open: a web or file address, or a path. An empty URL when the
// text is none of these, or names a local file that is not there.
QUrl openableUrl(const QString& address);
} // namespace HelpPage
