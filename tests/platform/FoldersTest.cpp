/*
 * Points HOME and XDG_CONFIG_HOME at a temporary folder and checks that the desktop folder comes
 * from user-dirs.dirs, or is the home folder while the named one does not exist.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Folders, DesktopFollowsTheUsersDirectories) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    // Not there yet: the home folder.
    EXPECT_EQ(QDir(desktopFolder()).canonicalPath(), QDir(home.path()).canonicalPath());
    QDir(home.path()).mkpath(QStringLiteral("Schreibtisch"));
    EXPECT_EQ(QDir(desktopFolder()).canonicalPath(),
              QDir(home.filePath(QStringLiteral("Schreibtisch"))).canonicalPath());
    qputenv("HOME", oldHome);
    // qgetenv gives an empty array for a variable that is not set, so an empty old value is
    // restored by removing the variable.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
