#pragma once

#include <QString>

// The item library's message texts by their keys (other keys: platform/Messages).
QString sortboxText(const QString& key);
