/*
 * Checks that the reported desktop path exists, since Qt can name a folder nobody created.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>

QString desktopFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) return QDir::homePath();
    return folder;
}
