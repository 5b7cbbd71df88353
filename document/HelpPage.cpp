/*
 * Finds the help page and turns its address into a URL that can be opened. A non-blank setting
 * wins over the bundled page in address(), whose text openableUrl then checks, giving an empty URL
 * for what it can't accept.
 */
#include "document/HelpPage.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace HelpPage {

QStringList bundledCandidates(const QString& programDir) {
    const QDir dir(programDir);
    // For a program in /usr/bin the second place becomes /usr/share/alignarix/help/index.html, as
    // cleanPath resolves the "..". The order matters: address() takes the first file found and
    // falls back on the last entry.
    return {QDir::cleanPath(dir.filePath(QStringLiteral("help/index.html"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/alignarix/help/index.html")))};
}

QString address(const UserDefaults& defaults, const QString& programDir) {
    const QString set = defaults.stringForKey(addressKey).trimmed();
    if (!set.isEmpty()) return set;
    const QStringList places = bundledCandidates(programDir);
    for (const QString& p : places)
        if (QFileInfo(p).isFile()) return QUrl::fromLocalFile(p).toString();
    return QUrl::fromLocalFile(places.last()).toString(); // where an installed copy would be
}

QUrl openableUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return {};
    // A plain path (no scheme) is a file.
    QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::TolerantMode);
    // Text such as "help/index.html" parses as a relative URL without a scheme and is refused
    // here.
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile()) return QFileInfo(url.toLocalFile()).isFile() ? url : QUrl();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    if (url.host().isEmpty()) return {};
    return url;
}

} // namespace HelpPage
