#pragma once

#include "platform/archive/ArchiveObject.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace arc {

class Decoder;
using DecodeFn = std::function<ObjectPtr(Decoder&)>;

// Decoders by class name (the most derived class of an object's chain). Classes without
// a decoder are read as Generic objects.
class ClassRegistry {
public:
    static const ClassRegistry& foundation();
    void add(const QByteArray& className, DecodeFn fn) { m_decoders.insert(className, std::move(fn)); }
    const DecodeFn* find(const QByteArray& className) const {
        auto it = m_decoders.constFind(className);
        return it == m_decoders.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QByteArray, DecodeFn> m_decoders;
};

struct ReadResult {
    ObjectPtr root;
    QString error;          // empty on success
    bool cancelled = false; // the checkpoint stopped the read (error says so too)
    bool ok() const { return error.isEmpty(); }
};

// Called as the read moves on with the offset reached; the bytes before it are not read again.
// Answers false to stop the read.
using Checkpoint = std::function<bool(qint64 offset)>;

// Reads a whole archive of one root object. Any byte string is safe: counts, lengths,
// references and type strings are checked against what is there.
ReadResult readArchive(const QByteArray& bytes, const ClassRegistry& registry = ClassRegistry::foundation(),
                       const Checkpoint& checkpoint = {});

// The reading state handed to decoders. Values are read one at a time across group
// boundaries, so either grouping of the same codes reads alike.
class Decoder {
public:
    Decoder(const QByteArray& bytes, const ClassRegistry& registry);
    // checkpoint is called at the start of an object once every `every` bytes.
    void setCheckpoint(Checkpoint checkpoint, qint64 every);

    ObjectPtr readRoot();

    // For decoders of one object's contents.
    const ClassChain& classChain() const;
    qint64 versionForClassName(const QByteArray& name) const; // -1 when not in the chain
    ObjectPtr decodeObject();                                 // the next value must be '@'
    qint64 decodeInt();                                       // any integer code, sign-extended
    quint64 decodeUInt();                            // any integer code, without sign extension for unsigned codes
    double decodeReal();                             // 'f' or 'd'
    QByteArray decodeUnshared();                     // '+'
    QByteArray decodeCString(bool* isNil = nullptr); // '*'
    QByteArray decodeBytes(qint64 n);                // '[nc]'
    char peekCode();                                 // code of the next value, 0 at the end of the object
    bool atEnd() { return peekCode() == 0; }
    void skipRest(); // reads and drops the remaining values of the object
    qint64 remaining() const { return qint64(m_end - m_p); }
    // Checks that n items of at least minBytes each can still be in the stream.
    void checkCount(qint64 n, qint64 minBytes = 1);
    [[noreturn]] void fail(const QString& message);

private:
    struct ClassEntry {
        QByteArray name;
        qint64 version;
        qint64 super = -1;
        bool complete = false;
        mutable std::shared_ptr<const ClassChain> chain; // made once, when first asked for
    };
    // One per object, class and C string, so kept small: a million rows make millions.
    struct Entry {
        enum Kind { Pending, Obj, Class, CString } kind = Pending;
        ObjectPtr object;
        qint64 index = -1; // classes: into m_classEntries; C strings: into m_cStrings
    };
    struct Cursor {
        const TypeList* types = nullptr;
        size_t next = 0;
        const ClassChain* chain = nullptr;
        qint64 typesIndex = -1;
    };

    quint8 readByte();
    qint8 readSigned() { return qint8(readByte()); }
    qint64 readIntegerWithHead(qint8 head, bool allowWide);
    qint64 readInteger() { return readIntegerWithHead(readSigned(), false); }
    template <typename T> T readRaw();
    QByteArray readUnsharedString();
    const QByteArray* readSharedString(qint64* index = nullptr); // null for nil
    const TypeList* readTypes(qint64* typesIndex);
    QByteArray readCStringValue(bool* isNil);
    qint64 readClassChain(qint8 head); // index of the first class entry
    const ClassChain& chainOf(qint64 classIndex) const;
    ObjectPtr readObjectValue();
    ObjectPtr readObjectBody(qint64 entry);
    void passCheckpoint();
    Value readValue(const TypeNode& type);
    const TypeNode& nextNode();
    qint64 readIntegerOfCode(char code);
    double readRealOfCode(char code, qint8 head);

    const uchar* m_begin;
    const uchar* m_p;
    const uchar* m_end;
    bool m_swap = false;
    Checkpoint m_checkpoint;
    qint64 m_checkEvery = 0;
    const uchar* m_nextCheck = nullptr; // null: no checkpoint
    const ClassRegistry& m_registry;
    std::deque<QByteArray> m_shared;
    std::vector<std::unique_ptr<TypeList>> m_typeCache; // by shared-string index
    std::vector<Entry> m_objects;
    std::vector<QByteArray> m_cStrings;
    std::vector<ClassEntry> m_classEntries;
    std::vector<Cursor> m_cursors;
    int m_depth = 0;
};

} // namespace arc
