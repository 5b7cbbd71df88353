#pragma once

#include "platform/archive/ArchiveObject.h"
#include "platform/archive/ChunkedVector.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace arc {

class Decoder;
using DecodeFn = std::function<ObjectPtr(Decoder&)>;

// The Foundation classes the decoder reads itself, in place: their values can be taken from the
// bytes without an object made of them (see Decoder::decodeObjectRef).
enum class InPlace : quint8 { None, String, Number, Data, Dictionary };

// Decoders by class name (the most derived class of an object's chain). Classes without
// a decoder are read as Generic objects.
class ClassRegistry {
public:
    struct ClassDecoder {
        DecodeFn fn;
        InPlace inPlace = InPlace::None; // classes the decoder can also read in place, as fn reads them
        bool isMutable = false;
    };
    static const ClassRegistry& foundation();
    void add(const QByteArray& className, DecodeFn fn) { m_decoders.insert(className, ClassDecoder{std::move(fn)}); }
    void addInPlace(const QByteArray& className, DecodeFn fn, InPlace kind, bool isMutable) {
        m_decoders.insert(className, ClassDecoder{std::move(fn), kind, isMutable});
    }
    const ClassDecoder* find(const QByteArray& className) const {
        auto it = m_decoders.constFind(className);
        return it == m_decoders.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QByteArray, ClassDecoder> m_decoders;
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
// references and type strings are checked against what is there. readInPlace false makes an object of
// every value as it is read (see Decoder::setReadInPlace).
ReadResult readArchive(const QByteArray& bytes, const ClassRegistry& registry = ClassRegistry::foundation(),
                       const Checkpoint& checkpoint = {}, bool readInPlace = true);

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
    // The next value, which must be '@', as its entry in the object table (-1 for nil). A new string, number, data
    // or dictionary is read in place: no object is made of it unless objectAt asks for one, so that a million
    // rows' names and facts cost no million objects. The views below read such an entry, or an object that is one.
    qint64 decodeObjectRef();
    ObjectPtr objectAt(qint64 ref); // null for -1
    bool stringAt(qint64 ref, std::string_view* utf8) const;
    bool dataAt(qint64 ref, std::string_view* bytes) const;
    bool numberAt(qint64 ref, Number* number) const;
    // A dictionary's key and value entries, in stored order.
    bool dictionaryAt(qint64 ref, const std::pair<qint64, qint64>** items, qint64* count) const;
    // Every object made as it is read, by the registry's functions; tests compare the two ways.
    void setReadInPlace(bool inPlace) { m_readInPlace = inPlace; }
    qint64 decodeInt();                              // any integer code, sign-extended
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
        mutable const ClassRegistry::ClassDecoder* decoder = nullptr;
        mutable bool looked = false; // decoder holds the registry's answer
    };
    // One per object, class and C string, so kept to 16 bytes and without a heap block: a million rows make millions.
    struct Entry {
        // Strings, numbers, data and dictionaries are read in place; asked for their object, they become Obj or
        // MadeDictionary (which keeps its entries).
        enum Kind : quint8 { Pending, Obj, Class, CString, String, Number, Data, Dictionary, MadeDictionary };
        // Obj and MadeDictionary: into m_objectPtrs; classes: into m_classEntries; C strings: into
        // m_cStrings; strings and data: the offset of their bytes; numbers: the value's bits
        qint64 a = -1;
        // Strings and data: the byte count (a 32-bit count, as read); dictionaries: into m_items, where the count
        // comes first
        qint64 b : 48 = 0;
        Kind kind : 7 = Pending;
        bool isMutable : 1 = false; // strings, data, dictionaries
        char type = 0;              // numbers: the type code
    };
    static_assert(sizeof(Entry) == 16);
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
    qint64 readObjectEntry();
    void readObjectBody(qint64 entry);
    Entry readInPlace(const ClassRegistry::ClassDecoder& decoder);
    void makeObject(qint64 ref); // of an entry read in place whose entries, if any, are made
    Number numberOf(const Entry& e) const;
    const ClassRegistry::ClassDecoder* decoderOf(qint64 classIndex) const;
    std::string_view bytesOf(const Entry& e) const {
        return std::string_view(reinterpret_cast<const char*>(m_begin + e.a), size_t(e.b));
    }
    const Object* madeObject(qint64 ref) const; // the object of an Obj entry, else null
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
    ChunkedVector<Entry, 21> m_objects;                 // blocks of 32 MB: the memory system takes them back once read
    ChunkedVector<ObjectPtr, 21> m_objectPtrs;
    std::vector<std::pair<qint64, qint64>> m_items;     // dictionaries read in place: {count, 0}, then key and value
    std::vector<std::pair<qint64, qint64>> m_openItems; // of the dictionaries being read
    bool m_readInPlace = true;
    std::vector<QByteArray> m_cStrings;
    std::vector<ClassEntry> m_classEntries;
    std::vector<Cursor> m_cursors;
    int m_depth = 0;
};

} // namespace arc
