/*
 * Translates Qt key events into the editing code's own flags and characters, and separately works
 * out caps lock from the events it is shown. The two halves share no state: the caller passes the
 * tracked caps state in as capsLock.
 */
#include "ui/KeyTable.h"

quint32 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers, bool capsLock) {
    quint32 flags = 0;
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
    // Cursor and deletion keys are chosen by key code, because the editing code knows them by a
    // character of their own, not by Qt's text for them.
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
    case Qt::Key_Delete:
        out.characters = QString(QChar(DeleteFunctionKey));
        break;
    default:
        // The platform's Control with a letter gives the control character (Control-D is U+0004).
        if ((event.modifiers() & Qt::MetaModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
            out.characters = QString(QChar(char16_t(event.key() - Qt::Key_A + 1)));
        else
            out.characters = event.text();
        break;
    }
    return out;
}

void CapsLockState::note(const QKeyEvent& event) {
    if (event.key() == Qt::Key_CapsLock) {
        m_on = !m_on;
        return;
    }
    const QString text = event.text();
    // Digits, control characters and empty text tell nothing about case, so they leave the state
    // as it was.
    if (event.key() < Qt::Key_A || event.key() > Qt::Key_Z || text.size() != 1 || !text.at(0).isLetter()) return;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // Shift inverts the case: "A" without shift means on (true != false), "A" with shift means off
    // (true != true).
    m_on = text.at(0).isUpper() != shift;
}
