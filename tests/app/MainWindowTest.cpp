/*
 * Shows the main window, searches its top-level menus for the action that carries the standard
 * Quit shortcut, triggers it and checks that the window is no longer visible.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, OpensAndQuitsFromTheMenu) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Alignarix"));
    QAction* quit = nullptr;
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->shortcut() == QKeySequence(QKeySequence::Quit)) quit = a;
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_FALSE(window.isVisible());
}
