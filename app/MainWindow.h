#pragma once

#include <QMainWindow>

// The application's window until documents have their own.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
