#pragma once

#include "views/ViewEvent.h"

#include <QKeyEvent>

// The one table from Qt's keys and modifiers to the editing code's: Ctrl is Command, Alt is
// Option, Meta is Control, Backspace is the backward delete key, the arrows are the arrow keys.
quint32 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers, bool capsLock = false);
KeyEvent keyEventFromQt(const QKeyEvent& event, bool capsLock = false);
