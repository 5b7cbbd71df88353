#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The private clipboard type that carries the boxes of copied residues.
inline constexpr char BOXPasteType[] = "QDAlignarixBOXPasteType";

// The general pasteboard as the view uses it: plain text, and beside it the private box data.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Declares both types and writes both.
    virtual void setContents(const QString& text, const QByteArray& boxData) = 0;
    // The plain text, when the pasteboard offers it.
    virtual std::optional<QString> string() const = 0;
    // The private type's data, when the pasteboard offers it.
    virtual std::optional<QByteArray> boxData() const = 0;
};

// A pasteboard of this process only.
class MemoryPasteboard final : public Pasteboard {
public:
    void setContents(const QString& text, const QByteArray& boxData) override {
        m_text = text;
        m_data = boxData;
    }
    std::optional<QString> string() const override { return m_text; }
    std::optional<QByteArray> boxData() const override { return m_data; }
    // What another program puts there: text only.
    void setString(const QString& text) {
        m_text = text;
        m_data.reset();
    }

private:
    std::optional<QString> m_text;
    std::optional<QByteArray> m_data;
};
