#pragma once

#include <QString>

// Localized message texts, looked up by the system's keys.
namespace Messages {
// The text of a key; a key without a text is its own text.
QString text(const QString& key);
} // namespace Messages
