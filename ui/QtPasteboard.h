#pragma once

#include "views/Pasteboard.h"

// The system clipboard: plain text, and the box data under the private type beside it, so that
// boxes travel between windows and between running programs.
class QtPasteboard final : public Pasteboard {
public:
    void setContents(const QString& text, const QByteArray& boxData) override;
    std::optional<QString> string() const override;
    std::optional<QByteArray> boxData() const override;
};
