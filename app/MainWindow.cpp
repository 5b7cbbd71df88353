/*
 * Builds a plain 800 by 600 window whose one menu entry, Quit, closes this window instead of
 * ending the application directly.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Alignarix"));
    resize(800, 600);
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}
