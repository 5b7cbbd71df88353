#pragma once

#include <QString>

// The user's desktop folder as the desktop names it (a localized XDG desktop too), or the home
// folder when there is none.
QString desktopFolder();
