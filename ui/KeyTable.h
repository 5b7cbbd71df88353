#pragma once

#include "views/ViewEvent.h"

#include <QKeyEvent>

// The one table from Qt's keys and modifiers to the editing code's: Ctrl is Command, Alt is
// Option, Meta is Control, Backspace is the backward delete key, the arrows are the arrow keys.
quint32 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers, bool capsLock = false);
KeyEvent keyEventFromQt(const QKeyEvent& event, bool capsLock = false);

// Caps lock as the key events show it. Qt reports no caps-lock modifier on Linux, so the state is
// read from each letter key (its case against shift) and toggled by the caps-lock key itself.
class CapsLockState {
public:
    void note(const QKeyEvent& event);
    bool on() const { return m_on; }

private:
    bool m_on = false;
};
