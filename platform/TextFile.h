#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

// The encodings of text files written for the user.
enum class TextEncoding { ShiftJIS, UTF8 };

// The Shift JIS bytes of a text (code page 932, so "\" and "~" stay as they are), or nothing when a
// character has no Shift JIS form.
std::optional<QByteArray> toShiftJIS(const QString& text);

// Where text goes: a file or memory. Text is encoded; ASCII bytes (residues) go as they are.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual bool text(const QString& s) = 0;
    virtual bool ascii(const char* bytes, qint64 length) = 0;
    bool ascii(const QByteArray& bytes) { return ascii(bytes.constData(), bytes.size()); }
};

// Text in memory, for the commands that send it on.
class StringSink final : public TextSink {
public:
    using TextSink::ascii;
    bool text(const QString& s) override {
        result += s;
        return true;
    }
    bool ascii(const char* bytes, qint64 length) override {
        result += QString::fromLatin1(bytes, qsizetype(length));
        return true;
    }
    QString result;
};

// A text file written atomically: nothing reaches the path unless commit() succeeds.
class TextFileWriter final : public TextSink {
public:
    using TextSink::ascii;
    TextFileWriter(const QString& path, TextEncoding encoding);
    ~TextFileWriter() override;

    bool open();
    bool text(const QString& s) override;
    bool ascii(const char* bytes, qint64 length) override;
    // Flushes and renames into place; false (and the old file untouched) on any failure.
    bool commit();
    // Drops what was written.
    void cancel();
    qint64 bytesWritten() const { return m_written; }
    // The system's reason for the first failure, or why a text could not be encoded.
    QString errorString() const { return m_error; }

private:
    bool put(const char* bytes, qint64 length);

    QSaveFile m_file;
    TextEncoding m_encoding;
    QString m_error;
    qint64 m_written = 0;
    bool m_failed = false;
};
