#pragma once

#include "library/Sortbox.h"

#include <QWidget>

class SortboxWindow;

// The item library over a library file (".sbxf"): New, Open, Save and Save As, the changed mark
// in the title, and a prompt before unsaved changes are lost.
class LibraryFileWindow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryFileWindow(QWidget* parent = nullptr);
    SortboxWindow* library() const { return m_window; }
    bool openFile(const QString& path);
    bool saveTo(const QString& path);
    bool save();
    void newLibrary();
    bool isChanged() const { return m_changed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool maySwitch(); // asks to save changes; false: the user stays
    void updateTitle();
    void setChanged(bool changed);

    Sortbox m_box;
    SortboxWindow* m_window;
    bool m_changed = false; // since the file was read or written
};
