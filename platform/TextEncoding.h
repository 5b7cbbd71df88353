#pragma once

#include <QByteArray>
#include <QString>

// Shift JIS as the text files for the user are written: code page 932 through glibc's iconv
// ("CP932": strict SHIFT_JIS would turn "\" and "~" into other characters). *encodable turns false
// when a character has no code there (it is then left out of the bytes).
QByteArray toCP932(const QString& text, bool* encodable = nullptr);
QString fromCP932(const QByteArray& bytes, bool* ok = nullptr);
