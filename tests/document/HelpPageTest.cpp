/*
 * Checks where the help page is looked for, which addresses may be opened, and whether the bundled
 * pages hold together. The first two tests build small folder trees in temporary folders and ask
 * HelpPage about them, so they need no installed program. The last reads the real help folder in
 * the source tree and follows its links without using HelpPage.
 */
#include "document/HelpPage.h"

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The canonical path is returned because the temporary folder may be reached through a symbolic
// link, and the expected address must match the resolved one. It is taken after the file is
// created, since it is empty for a file that does not exist.
QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<html></html>");
    return QFileInfo(path).canonicalFilePath();
}

// Sources are added from the weakest to the strongest and none is removed, so each new answer
// shows that the later source wins over those already there.
TEST(HelpPage, AddressIsTheSettingElseTheBundledPageFoundFromTheProgram) {
    alxtest::PrivateDefaults defaults;
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);

    // Installed: <prefix>/bin/program and <prefix>/share/alignarix/help.
    const QString installed = touch(root.filePath(QStringLiteral("share/alignarix/help/index.html")));
    EXPECT_EQ(HelpPage::address(*defaults, bin), QUrl::fromLocalFile(installed).toString());
    // A build tree: help/ beside the program comes first.
    const QString beside = touch(root.filePath(QStringLiteral("bin/help/index.html")));
    EXPECT_EQ(HelpPage::address(*defaults, bin), QUrl::fromLocalFile(beside).toString());

    // The blanks around the address are part of the check: the setting comes back trimmed.
    defaults->setObject(QStringLiteral(" https://help.example.org/alignarix "), HelpPage::addressKey);
    EXPECT_EQ(HelpPage::address(*defaults, bin), QStringLiteral("https://help.example.org/alignarix"));
}

TEST(HelpPage, OnlyWebAndExistingFileAddressesCanBeOpened) {
    QTemporaryDir dir;
    const QString page = touch(dir.filePath(QStringLiteral("index.html")));
    struct Case {
        QString address;
        bool openable;
    } cases[] = {
        {QStringLiteral("https://help.example.org/a b"), true},
        {QStringLiteral("http://127.0.0.1:8080/help"), true},
        {QUrl::fromLocalFile(page).toString(), true},
        {page, true}, // a plain path
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.html"))).toString(), false},
        {dir.filePath(QStringLiteral("gone.html")), false},
        {dir.path(), false}, // a folder
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("help page"), false},
        {QStringLiteral("http://"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("mailto:someone@example.org"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!HelpPage::openableUrl(c.address).isEmpty(), c.openable) << c.address.toStdString();
}

// Every link and picture of the bundled help page resolves: files exist, anchors are defined.
TEST(HelpPage, BundledPageLinksAllResolve) {
    const QDir help(QStringLiteral(ALX_TEST_DATA_DIR "/../../resources/help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    // Without this check an empty or misplaced folder would let the loop pass with nothing tested.
    ASSERT_FALSE(pages.isEmpty());
    ASSERT_TRUE(pages.contains(QStringLiteral("index.html")));
    // Capture 2 is the target. The pattern sees double-quoted values, so links written with single
    // quotes would go unchecked.
    const QRegularExpression attr(QStringLiteral("\\b(href|src)=\"([^\"]*)\""));
    const QRegularExpression ids(QStringLiteral("\\bid=\"([^\"]+)\""));
    int links = 0;
    for (const QString& name : pages) {
        QFile f(help.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto m = attr.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(2);
            ++links;
            ASSERT_FALSE(target.isEmpty()) << name.toStdString();
            EXPECT_FALSE(target.contains(QStringLiteral("://"))) << "outside link " << target.toStdString();
            // "page.html#top" splits into file "page.html" and anchor "top". "#top" gives an empty
            // file name, which stands for the page being read.
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString inFile = file.isEmpty() ? name : file;
            ASSERT_TRUE(QFileInfo(help.filePath(inFile)).isFile())
                << name.toStdString() << ": " << target.toStdString();
            if (anchor.isEmpty()) continue;
            QFile g(help.filePath(inFile));
            ASSERT_TRUE(g.open(QIODevice::ReadOnly));
            QStringList defined;
            const QString other = QString::fromUtf8(g.readAll());
            for (auto i = ids.globalMatch(other); i.hasNext();)
                defined << i.next().captured(1);
            EXPECT_TRUE(defined.contains(anchor)) << name.toStdString() << ": " << target.toStdString();
        }
    }
    // Guards against a pattern that no longer matches the pages, which would otherwise pass
    // without a link being checked.
    EXPECT_GT(links, 10);
}

} // namespace
