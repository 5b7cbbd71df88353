/*
 * Checks how the help command picks an address and what happens when that address cannot be
 * opened. The fixture puts a recording opener in place of the desktop's and builds a program
 * folder with a small help page, so no browser starts. showHelp() is called directly for the
 * bundled page, a set address and two failures, then once through the window's menu action.
 * Addresses that reach the opener gather in opened, and failures show up in the inherited alerts.
 */
#include "ui/HelpCommand.h"

#include "document/HelpPage.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HelpCommand : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The opener captures this, so TearDown() has to reset it before the fixture is destroyed.
        // It records the address even when it reports failure.
        setUrlOpener([this](const QUrl& url) {
            opened << url;
            return openerWorks;
        });
        QDir().mkpath(program.filePath(QStringLiteral("help")));
        QFile page(program.filePath(QStringLiteral("help/index.html")));
        page.open(QIODevice::WriteOnly);
        page.write("<html></html>");
    }
    void TearDown() override {
        setUrlOpener({});
        WindowFixture::TearDown();
    }
    QTemporaryDir program;
    QList<QUrl> opened;
    bool openerWorks = true;
};

TEST_F(HelpCommand, OpensTheBundledPageOrTheSetAddress) {
    EXPECT_TRUE(showHelp(nullptr, *defaults, program.path()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link, which makes two spellings of one file differ.
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(program.filePath(QStringLiteral("help/index.html"))).canonicalFilePath());

    defaults->setObject(QStringLiteral("https://help.example.org/alignarix/"), HelpPage::addressKey);
    EXPECT_TRUE(showHelp(nullptr, *defaults, program.path()));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://help.example.org/alignarix/")));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(HelpCommand, AnAddressThatCannotBeOpenedIsNamedInAnAlert) {
    // A bad setting never reaches the desktop.
    defaults->setObject(QStringLiteral("no such page"), HelpPage::addressKey);
    EXPECT_FALSE(showHelp(nullptr, *defaults, program.path()));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("no such page"))) << alerts[0].toStdString();

    // No browser: the desktop refuses a good address.
    openerWorks = false;
    defaults->setObject(QStringLiteral("https://help.example.org/"), HelpPage::addressKey);
    EXPECT_FALSE(showHelp(nullptr, *defaults, program.path()));
    // The opener was asked this time and refused, unlike the bad setting above, which left opened
    // empty.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts[1].contains(QStringLiteral("https://help.example.org/"))) << alerts[1].toStdString();
}

TEST_F(HelpCommand, MenuCommandOpensThePageAndLeavesTheDocumentAlone) {
    MyDocumentWindow* w = open(">a\nACGT\n>b\nACGA\n");
    ASSERT_NE(w, nullptr);
    defaults->setObject(QStringLiteral("https://help.example.org/"), HelpPage::addressKey);
    w->validateMenuItems();
    QAction* help = w->action(QStringLiteral("showHelp:"));
    ASSERT_TRUE(help->isEnabled());
    help->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://help.example.org/")));
    EXPECT_FALSE(w->document()->isDocumentEdited());
}

} // namespace
