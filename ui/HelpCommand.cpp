/*
 * Resolves one help address from the defaults and a folder, then hands its URL to the replaceable
 * opener or the desktop. An empty URL skips both and counts as not opened.
 */
#include "ui/HelpCommand.h"

#include "document/HelpPage.h"
#include "platform/Messages.h"
#include "ui/Alert.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {
// An empty function here means the desktop opens the page; the local static is built on first use.
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
} // namespace

void setUrlOpener(UrlOpener o) {
    opener() = std::move(o);
}

bool showHelp(QWidget* parent, const UserDefaults& defaults) {
    return showHelp(parent, defaults, QCoreApplication::applicationDirPath());
}

bool showHelp(QWidget* parent, const UserDefaults& defaults, const QString& programDir) {
    const QString address = HelpPage::address(defaults, programDir);
    const QUrl url = HelpPage::openableUrl(address);
    bool opened = false;
    if (!url.isEmpty()) opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) showAlert(parent, Messages::text(QStringLiteral("helpUnavailable")).arg(address));
    return opened;
}
