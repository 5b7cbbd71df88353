#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The bytes of a text file as the text readers take them, handed on in chunks of any size.
// A byte-order mark picks the encoding: UTF-8 loses its mark, UTF-16 and UTF-32 (either byte order)
// become UTF-8. A file that begins with the signature of a compressed file, or that holds NUL bytes
// without a mark, is no text: nothing more is handed on, and seemsToBe() names what it looks like.
class TextDecoder {
public:
    using Body = std::function<void(const char*, qsizetype)>;
    void feed(const char* p, qsizetype n, const Body& body);
    void finish(const Body& body);

    bool refused() const { return m_state == State::Refused; }
    bool plain() const { return m_state == State::Plain; } // bytes handed on as they are
    QString seemsToBe() const { return m_seemsToBe; }

private:
    enum class State { Sniffing, Plain, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Refused };
    void decide(const Body& body);
    void plain(const char* p, qsizetype n, const Body& body);
    void wide(const char* p, qsizetype n, const Body& body);
    void put(char32_t c);
    void refuse(const QString& what);

    State m_state = State::Sniffing;
    QByteArray m_head;    // the first bytes, until the encoding is known
    QByteArray m_partial; // a code unit cut by the end of a chunk
    char16_t m_high = 0;  // a high surrogate waiting for its low one
    QByteArray m_out;
    QString m_seemsToBe;
};
