#pragma once

#include "platform/archive/ArchiveObject.h"

#include <QByteArray>
#include <QHash>

#include <array>
#include <unordered_map>

class QIODevice;

namespace arc {

// Writes the little-endian "streamtyped" form. Output is deterministic: the same object
// graph always gives the same bytes. Shared strings are kept once by text, objects once by
// identity, classes once by name.
class Encoder {
public:
    // With a device the bytes are written to it in chunks; without one they collect in memory.
    explicit Encoder(QIODevice* device = nullptr);

    // Header plus one '@' group holding the root object.
    void encodeRootObject(const Object& root);
    bool finish();          // flushes to the device; false when a write failed
    QByteArray takeBytes(); // the collected bytes when no device is set
    QString errorString() const { return m_error; }

    // One-value groups. Objects are held until the encoder goes, so that no later object can
    // take the address, and with it the identity, of one already written.
    void encodeObject(const ObjectPtr& object);
    // A one-value group of an object that nothing references again, written without being held: a later
    // object may take its address. Its bytes are those of encodeObject.
    void encodeUnheldObject(const Object& object);
    void encodeInt(char code, qint64 v);
    void encodeUInt(char code, quint64 v);
    void encodeReal(char code, double v);

    // Primitives: a group starts with its type string, then one value per code.
    void writeTypes(const QByteArray& types);
    void writeInt(char code, qint64 v);
    void writeUInt(char code, quint64 v);
    void writeReal(char code, double v);
    void writeObject(const ObjectPtr& object);
    // A dictionary key: keys that are immutable strings are written once per text, as the
    // constant keys of a program are one object per text.
    void writeKey(const ObjectPtr& key);
    void writeUnsharedString(const QByteArray& bytes);
    void writeSharedString(const QByteArray* text); // null writes nil
    void writeCString(const QByteArray* text);      // null writes nil
    void writeClass(const ClassChain* chain);       // '#' value; null writes nil
    // An object's body written by its caller: beginObject writes the object's start and class chain,
    // or, for an identity written before, a reference to it and returns false. A null identity marks
    // an object that nothing references again. endObject closes a body that was begun.
    bool beginObject(const void* identity, const ClassChain& chain);
    void endObject() { put(char(0x86)); }
    void writeRawBytes(const char* data, qsizetype n);
    void writeRawByte(quint8 b);

    // The integer forms of the format, exposed for tests and the reader's checks.
    void writeIntegerForm(qint64 v);

private:
    void writeObjectBody(const Object& object, bool listed = true);
    void writeClassChain(const ClassChain& chain);
    void put(char c);
    void put(const char* data, qsizetype n);
    void spill();
    void writeAll(const char* data, qint64 n);
    void writeReference(qint64 index) { writeIntegerForm(index - 110); }
    static std::array<qint64, 256> filledWith(qint64 v) {
        std::array<qint64, 256> a;
        a.fill(v);
        return a;
    }

    QIODevice* m_device;
    std::string m_buffer;
    QByteArray m_collected;
    QString m_error;
    bool m_failed = false;
    qint64 m_nextObject = 0;
    qint64 m_nextShared = 0;
    QHash<QByteArray, qint64> m_shared;
    std::array<qint64, 256> m_oneByteShared = filledWith(-1); // m_shared's entries of one byte
    QHash<QByteArray, qint64> m_classes;
    QHash<QByteArray, qint64> m_cstrings;
    QHash<QByteArray, qint64> m_keys;
    QHash<const void*, qint64> m_objects; // open addressing: a million rows' objects stay quick to find
    std::vector<ObjectPtr> m_held;
};

} // namespace arc
