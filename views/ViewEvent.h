#pragma once

#include <QPointF>
#include <QString>

// Keyboard and mouse events as the editing code reads them: keys by their characters,
// modifiers by these flags. The widget builds them from Qt's events through its key table.
enum ModifierFlag : quint32 {
    AlphaShiftKeyMask = 1u << 16, // caps lock
    ShiftKeyMask = 1u << 17,
    ControlKeyMask = 1u << 18,
    AlternateKeyMask = 1u << 19, // option
    CommandKeyMask = 1u << 20,
};

// Characters of the keys that have no character of their own.
constexpr char16_t UpArrowFunctionKey = 0xF700;
constexpr char16_t DownArrowFunctionKey = 0xF701;
constexpr char16_t LeftArrowFunctionKey = 0xF702;
constexpr char16_t RightArrowFunctionKey = 0xF703;
constexpr char16_t DeleteCharacter = 0x007F; // the backward delete key
constexpr char16_t DeleteFunctionKey = 0xF728; // the forward delete key

struct KeyEvent {
    QString characters;
    quint32 modifierFlags = 0;
};

struct MouseEvent {
    QPointF point; // in the view's coordinates (points, y up)
    quint32 modifierFlags = 0;
    int clickCount = 1;
};
