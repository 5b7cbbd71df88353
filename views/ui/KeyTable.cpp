/*
 * Translates Qt key events into the editing code's characters and modifier flags; keyEventFromQt
 * gets its flags from modifierFlagsFromQt.
 */
#include "views/ui/KeyTable.h"

quint32 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers, bool capsLock) {
    quint32 flags = 0;
    // Caps lock comes in separately because Qt's keyboard modifiers have no flag for it.
    if (capsLock) flags |= AlphaShiftKeyMask;
    if (modifiers & Qt::ShiftModifier) flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier) flags |= CommandKeyMask;
    if (modifiers & Qt::AltModifier) flags |= AlternateKeyMask;
    if (modifiers & Qt::MetaModifier) flags |= ControlKeyMask;
    return flags;
}

KeyEvent keyEventFromQt(const QKeyEvent& event, bool capsLock) {
    KeyEvent out;
    out.modifierFlags = modifierFlagsFromQt(event.modifiers(), capsLock);
    // The key code is tested before the text, since arrow keys carry no text of their own. Other
    // keys pass their text on, which may be empty, as for a modifier pressed alone.
    switch (event.key()) {
    case Qt::Key_Up:
        out.characters = QString(QChar(UpArrowFunctionKey));
        break;
    case Qt::Key_Down:
        out.characters = QString(QChar(DownArrowFunctionKey));
        break;
    case Qt::Key_Left:
        out.characters = QString(QChar(LeftArrowFunctionKey));
        break;
    case Qt::Key_Right:
        out.characters = QString(QChar(RightArrowFunctionKey));
        break;
    case Qt::Key_Backspace:
        out.characters = QString(QChar(DeleteCharacter));
        break;
    default:
        out.characters = event.text();
        break;
    }
    return out;
}
