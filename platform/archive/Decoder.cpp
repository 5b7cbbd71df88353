/*
 * Reads an archive in one forward pass and rebuilds its object graph. readArchive() drives it: the
 * header sets the byte order, then the root object is read and pulls in all it holds by recursion.
 * Strings, classes and objects are numbered as they first appear, and later mentions refer back by
 * number, so the tables must grow in exactly the order of the data. Simple classes can stay as
 * positions in the input until objectAt() makes real objects of them. Errors travel as exceptions
 * and become a ReadResult at the end.
 */
#include "platform/archive/Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace arc {

namespace {
// Each nested object takes several stack frames, so this limit turns very deep data into an error
// instead of a stack overflow.
constexpr int kMaxDepth = 200;      // nested objects
constexpr int kMaxChainLength = 64; // classes in one chain

// The flag sets a stop asked for by the caller apart from unreadable data.
struct ArchiveError {
    QString message;
    bool cancelled = false;
};

bool isIntegerCode(char c) {
    return Number::isIntegerType(c);
}
} // namespace

// Only pointers into the bytes are kept, so the array must outlive the decoder and stay unchanged.
Decoder::Decoder(const QByteArray& bytes, const ClassRegistry& registry)
    : m_begin(reinterpret_cast<const uchar*>(bytes.constData())), m_p(m_begin), m_end(m_begin + bytes.size()),
      m_registry(registry) {}

void Decoder::setCheckpoint(Checkpoint checkpoint, qint64 every) {
    m_checkpoint = std::move(checkpoint);
    m_checkEvery = std::max<qint64>(every, 1);
    // Starting at the current position makes the first object report at once. A null position
    // switches the checks off.
    m_nextCheck = m_checkpoint ? m_p : nullptr;
}

void Decoder::passCheckpoint() {
    const qint64 offset = qint64(m_p - m_begin);
    if (!m_checkpoint(offset)) throw ArchiveError{QStringLiteral("the read was cancelled"), true};
    // The step is cut to what remains, since a pointer beyond the end of the buffer must not even
    // be formed.
    m_nextCheck = m_p + std::min(m_checkEvery, remaining());
}

// Does not return, so callers go on as if the test had passed. The position is where reading
// stood, which may be just behind the bad byte.
void Decoder::fail(const QString& message) {
    throw ArchiveError{QStringLiteral("%1 (at byte %2)").arg(message).arg(qint64(m_p - m_begin))};
}

// Called before memory is reserved or m_p is moved by a count from the data. Dividing instead of
// multiplying avoids overflow: with 100 bytes left and 4 per item, 25 passes and 26 fails.
void Decoder::checkCount(qint64 n, qint64 minBytes) {
    if (n < 0) fail(QStringLiteral("negative count"));
    if (minBytes > 0 && n > remaining() / minBytes) fail(QStringLiteral("count %1 exceeds the data").arg(n));
}

quint8 Decoder::readByte() {
    if (m_p >= m_end) fail(QStringLiteral("unexpected end of data"));
    return *m_p++;
}

// Values lie at any offset, so they are copied out instead of being read through a cast pointer,
// which could be misaligned.
template <typename T> T Decoder::readRaw() {
    if (remaining() < qint64(sizeof(T))) fail(QStringLiteral("unexpected end of data"));
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, m_p, sizeof(T));
    m_p += sizeof(T);
    if (m_swap) std::reverse(bytes, bytes + sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

// Heads from -110 to 127 are the value itself; lower ones are tags that announce a longer form. In
// little-endian data 0x81 0x2C 0x01 is 300. Without allowWide the 8-byte form is refused, as for
// references.
qint64 Decoder::readIntegerWithHead(qint8 head, bool allowWide) {
    if (head > -111) return head;
    switch (quint8(head)) {
    case 0x81:
        return readRaw<qint16>();
    case 0x82:
        return readRaw<qint32>();
    case 0x87:
        if (allowWide) return readRaw<qint64>();
        fail(QStringLiteral("8-byte integer where a shorter one belongs"));
    default:
        fail(QStringLiteral("unexpected tag 0x%1 where an integer belongs").arg(quint8(head), 2, 16, QLatin1Char('0')));
    }
}

// The length is checked first, so the copy stays within the data. The text may contain any bytes,
// zero included.
QByteArray Decoder::readUnsharedString() {
    const qint64 n = readInteger();
    checkCount(n);
    QByteArray s(reinterpret_cast<const char*>(m_p), qsizetype(n));
    m_p += n;
    return s;
}

// Returns null for nil. New text is appended to m_shared and so gets the next number; anything
// else is a reference, where the head -110 means string 0 and -109 string 1.
const QByteArray* Decoder::readSharedString(qint64* index) {
    const qint8 head = readSigned();
    if (quint8(head) == 0x85) return nullptr;
    if (quint8(head) == 0x84) {
        m_shared.push_back(readUnsharedString());
        if (index) *index = qint64(m_shared.size()) - 1;
        return &m_shared.back();
    }
    const qint64 k = readIntegerWithHead(head, false) + 110;
    if (k < 0 || k >= qint64(m_shared.size())) fail(QStringLiteral("reference to a missing string"));
    if (index) *index = k;
    return &m_shared[size_t(k)];
}

const TypeList* Decoder::readTypes(qint64* typesIndex) {
    // Most type strings are one-byte references to one parsed before: its list is at hand, the string not needed.
    if (m_p < m_end) {
        // This only peeks: if the shortcut does not apply, readSharedString() starts again from
        // the same byte.
        const qint8 head = qint8(*m_p);
        const qint64 k = qint64(head) + 110;
        if (head > -111 && k >= 0 && size_t(k) < m_typeCache.size() && m_typeCache[size_t(k)]) {
            ++m_p;
            *typesIndex = k;
            return m_typeCache[size_t(k)].get();
        }
    }
    qint64 index = -1;
    const QByteArray* text = readSharedString(&index);
    if (!text) fail(QStringLiteral("missing type string"));
    // The cache has the numbering of m_shared, so slots of strings that are not type strings stay
    // empty. Lists sit behind pointers, which keeps those held by cursors valid when the cache is
    // resized.
    if (qint64(m_typeCache.size()) <= index) m_typeCache.resize(size_t(index) + 1);
    auto& slot = m_typeCache[size_t(index)];
    if (!slot) {
        auto parsed = std::make_unique<TypeList>();
        QString error;
        if (!parseTypes(*text, parsed.get(), &error)) fail(error);
        slot = std::move(parsed);
    }
    *typesIndex = index;
    return slot.get();
}

const ClassChain& Decoder::classChain() const {
    return *m_cursors.back().chain;
}

// Lets a class decoder choose its layout by the version of one class in the chain; -1 means the
// chain does not contain that class.
qint64 Decoder::versionForClassName(const QByteArray& name) const {
    for (const ClassRef& c : classChain())
        if (c.name == name) return c.version;
    return -1;
}

// Hands out the type of the next value and moves past it. A type string is used up before another
// is read: "ff" serves two calls. The end mark 0x86 in place of a type string means the object
// holds fewer values than its decoder asked for.
const TypeNode& Decoder::nextNode() {
    Cursor& c = m_cursors.back();
    if (c.types && c.next < c.types->size()) return (*c.types)[c.next++];
    if (m_p < m_end && *m_p == 0x86) {
        const QString cls = !c.chain || c.chain->empty() ? QString() : QString::fromUtf8(c.chain->front().name);
        fail(QStringLiteral("missing value in %1").arg(cls));
    }
    c.types = readTypes(&c.typesIndex);
    c.next = 0;
    return (*c.types)[c.next++];
}

// Tells what comes next without using it up. A new type string may be read from the data here, but
// it stays in the cursor for nextNode(). At the end of the object the result is 0 and the mark is
// left unread.
char Decoder::peekCode() {
    Cursor& c = m_cursors.back();
    if (c.types && c.next < c.types->size()) return (*c.types)[c.next].code;
    if (m_p >= m_end) fail(QStringLiteral("unexpected end of data"));
    if (*m_p == 0x86) return 0;
    c.types = readTypes(&c.typesIndex);
    c.next = 0;
    return (*c.types)[0].code;
}

// The one-byte codes are stored bare, so 0x81 under 'c' is -127 and not a tag. The wider ones use
// the tagged form.
qint64 Decoder::readIntegerOfCode(char code) {
    switch (code) {
    case 'c':
        return qint8(readByte());
    case 'C':
    case 'B':
        return readByte();
    case 's':
        return qint16(readInteger());
    case 'S':
        // Short forms are stored signed, and the cast brings back the unsigned value: -1 reads
        // 65535.
        return quint16(readInteger());
    case 'i':
    case 'l':
        return qint32(readInteger());
    case 'I':
    case 'L':
        return quint32(readInteger());
    case 'q':
        return readIntegerWithHead(readSigned(), true);
    case 'Q': {
        // An unsigned value cannot be negative: a 4-byte form holds its low 32 bits.
        const qint8 head = readSigned();
        if (quint8(head) == 0x82) return quint32(readRaw<qint32>());
        return readIntegerWithHead(head, true);
    }
    default:
        fail(QStringLiteral("not an integer type"));
    }
}

// The tag 0x83 announces the full float or double. Without it the number is a whole one stored as
// an integer, so 12.0 can take a single byte.
double Decoder::readRealOfCode(char code, qint8 head) {
    if (quint8(head) == 0x83) return code == 'f' ? double(readRaw<float>()) : readRaw<double>();
    return double(readIntegerWithHead(head, false));
}

qint64 Decoder::decodeInt() {
    const TypeNode& n = nextNode();
    if (!isIntegerCode(n.code)) fail(QStringLiteral("expected an integer"));
    return readIntegerOfCode(n.code);
}

// A 'Q' value above INT64_MAX passes through a signed integer, but the bits survive and the cast
// restores it.
quint64 Decoder::decodeUInt() {
    const TypeNode& n = nextNode();
    if (!isIntegerCode(n.code)) fail(QStringLiteral("expected an integer"));
    return quint64(readIntegerOfCode(n.code));
}

double Decoder::decodeReal() {
    const TypeNode& n = nextNode();
    if (n.code == 'f' || n.code == 'd') return readRealOfCode(n.code, readSigned());
    // Integer codes are accepted too, so a decoder asking for a real can read a field archived as
    // an integer.
    if (isIntegerCode(n.code)) return double(readIntegerOfCode(n.code));
    fail(QStringLiteral("expected a number"));
}

QByteArray Decoder::decodeUnshared() {
    const TypeNode& n = nextNode();
    if (n.code != '+') fail(QStringLiteral("expected a string"));
    return readUnsharedString();
}

ObjectPtr Decoder::decodeObject() {
    const TypeNode& n = nextNode();
    if (n.code != '@') fail(QStringLiteral("expected an object"));
    return readObjectValue();
}

// Like decodeObject(), but returns the entry number, or -1 for nil, so values read in place need
// not become objects.
qint64 Decoder::decodeObjectRef() {
    const TypeNode& n = nextNode();
    if (n.code != '@') fail(QStringLiteral("expected an object"));
    return readObjectEntry();
}

// Nil and the empty string both return empty bytes; only isNil tells them apart.
QByteArray Decoder::readCStringValue(bool* isNil) {
    if (isNil) *isNil = false;
    const qint8 head = readSigned();
    if (quint8(head) == 0x85) {
        if (isNil) *isNil = true;
        return {};
    }
    if (quint8(head) == 0x84) {
        // A C string takes a number among the objects as well as one for its text among the shared
        // strings. Without this entry, later object references would be off by one.
        Entry e;
        e.kind = Entry::CString;
        e.a = qint64(m_cStrings.size());
        m_objects.push_back(e);
        m_cStrings.emplace_back();
        const QByteArray* text = readSharedString();
        if (!text) fail(QStringLiteral("missing C string text"));
        m_cStrings.back() = *text;
        return *text;
    }
    const qint64 k = readIntegerWithHead(head, false) + 110;
    // Objects, classes and C strings share one numbering, so the kind must be checked as well as
    // the range.
    if (k < 0 || k >= qint64(m_objects.size()) || m_objects[size_t(k)].kind != Entry::CString)
        fail(QStringLiteral("reference to a missing C string"));
    return m_cStrings[size_t(m_objects[size_t(k)].a)];
}

QByteArray Decoder::decodeCString(bool* isNil) {
    const TypeNode& n = nextNode();
    if (n.code != '*') fail(QStringLiteral("expected a C string"));
    return readCStringValue(isNil);
}

// The length in the type must be the one the caller expects, usually from a count read just
// before.
QByteArray Decoder::decodeBytes(qint64 count) {
    const TypeNode& n = nextNode();
    if (n.code != '[' || n.count != count || (n.items[0].code != 'c' && n.items[0].code != 'C'))
        fail(QStringLiteral("expected %1 bytes").arg(count));
    checkCount(count);
    QByteArray out(reinterpret_cast<const char*>(m_p), qsizetype(count));
    m_p += count;
    return out;
}

// Values carry no overall length, so they must be read to be passed over. Reading them also
// registers the strings, classes and objects inside, which later references may need.
void Decoder::skipRest() {
    while (peekCode() != 0)
        readValue(nextNode());
}

// Reads the classes of an object, subclass first, linking each to the next as its superclass. The
// list ends with nil or with a reference to a class already known, whose own superclasses complete
// it. Returns the index of the first class, or -1 if the list is just nil.
qint64 Decoder::readClassChain(qint8 head) {
    qint64 first = -1, prev = -1;
    const size_t firstNew = m_classEntries.size();
    int length = 0;
    for (;;) {
        if (quint8(head) == 0x84) {
            if (++length > kMaxChainLength) fail(QStringLiteral("class chain too long"));
            const qint64 ci = qint64(m_classEntries.size());
            Entry e;
            e.kind = Entry::Class;
            e.a = ci;
            // The class takes its number before its name and superclasses are read, which matches
            // the order in which references count.
            m_objects.push_back(e);
            m_classEntries.push_back(ClassEntry{});
            const QByteArray* name = readSharedString();
            if (!name || name->isEmpty()) fail(QStringLiteral("missing class name"));
            m_classEntries[size_t(ci)].name = *name;
            m_classEntries[size_t(ci)].version = readIntegerWithHead(readSigned(), true);
            if (prev >= 0)
                m_classEntries[size_t(prev)].super = ci;
            else
                first = ci;
            prev = ci;
            head = readSigned();
            continue;
        }
        if (quint8(head) == 0x85) break;
        const qint64 k = readIntegerWithHead(head, false) + 110;
        if (k < 0 || k >= qint64(m_objects.size()) || m_objects[size_t(k)].kind != Entry::Class)
            fail(QStringLiteral("reference to a missing class"));
        const qint64 ci = m_objects[size_t(k)].a;
        // Classes of the chain being read are not complete yet; linking to one of them would close
        // a loop that chainOf() would follow round.
        if (!m_classEntries[size_t(ci)].complete) fail(QStringLiteral("class chain refers to itself"));
        if (prev >= 0)
            m_classEntries[size_t(prev)].super = ci;
        else
            first = ci;
        break;
    }
    for (size_t i = firstNew; i < m_classEntries.size(); ++i)
        m_classEntries[i].complete = true;
    // The count above covers only new classes. A short run can end in a reference to a long known
    // chain, so the total is checked too.
    if (first >= 0 && chainOf(first).size() > size_t(kMaxChainLength)) fail(QStringLiteral("class chain too long"));
    return first;
}

const ClassChain& Decoder::chainOf(qint64 classIndex) const {
    // A complete class never changes: its chain is made once and shared by every object of it.
    const ClassEntry& entry = m_classEntries[size_t(classIndex)];
    if (entry.chain) return *entry.chain;
    // The chain lives behind a shared pointer, so cursors can keep its address while
    // m_classEntries grows. The loop lets in one class more than the limit, which is how
    // readClassChain() notices a chain that is too long.
    auto chain = std::make_shared<ClassChain>();
    for (qint64 ci = classIndex; ci >= 0 && chain->size() <= size_t(kMaxChainLength);
         ci = m_classEntries[size_t(ci)].super)
        chain->push_back(ClassRef{m_classEntries[size_t(ci)].name, m_classEntries[size_t(ci)].version});
    entry.chain = std::move(chain);
    return *entry.chain;
}

ObjectPtr Decoder::readObjectValue() {
    return objectAt(readObjectEntry());
}

// Returns the entry number of a new or referenced object, or -1 for nil, without making objects of
// entries read in place.
qint64 Decoder::readObjectEntry() {
    const qint8 head = readSigned();
    if (quint8(head) == 0x85) return -1;
    if (quint8(head) == 0x84) {
        // The slot is reserved before the body is read, so an object is numbered ahead of
        // everything it contains.
        const qint64 entry = qint64(m_objects.size());
        m_objects.push_back(Entry{});
        readObjectBody(entry);
        return entry;
    }
    const qint64 k = readIntegerWithHead(head, false) + 110;
    if (k < 0 || k >= qint64(m_objects.size())) fail(QStringLiteral("reference to a missing object"));
    const Entry::Kind kind = m_objects[size_t(k)].kind;
    // An entry is filled only when its object has ended, so a reference to a pending one comes
    // from inside that very object.
    if (kind == Entry::Pending) fail(QStringLiteral("object refers to an object that contains it"));
    if (kind == Entry::Class || kind == Entry::CString)
        fail(QStringLiteral("reference to something that is not an object"));
    return k;
}

const ClassRegistry::ClassDecoder* Decoder::decoderOf(qint64 classIndex) const {
    const ClassEntry& c = m_classEntries[size_t(classIndex)];
    // A separate flag is needed because a null decoder is also a result worth keeping: it marks a
    // class to be read as Generic.
    if (!c.looked) {
        c.decoder = m_registry.find(c.name);
        c.looked = true;
    }
    return c.decoder;
}

// Reads the class chain, the contents and the end mark, then fills the reserved entry. The
// contents are read in place, by the decoder function of the class, or value by value into a
// Generic when the class has no decoder.
void Decoder::readObjectBody(qint64 entry) {
    if (++m_depth > kMaxDepth) fail(QStringLiteral("objects nest too deeply"));
    if (m_nextCheck && m_p >= m_nextCheck) passCheckpoint();
    const qint64 cls = readClassChain(readSigned());
    if (cls < 0) fail(QStringLiteral("object without a class"));
    // Each object has its own cursor, so unused codes of the surrounding object's type string are
    // untouched and continue after it.
    m_cursors.push_back(Cursor{nullptr, 0, &chainOf(cls), -1});
    const auto className = [&] { return QString::fromUtf8(m_cursors.back().chain->front().name); };
    const ClassRegistry::ClassDecoder* decoder = decoderOf(cls);
    Entry read;
    ObjectPtr object;
    if (decoder && decoder->inPlace != InPlace::None && m_readInPlace) {
        read = readInPlace(*decoder);
    } else if (decoder) {
        object = decoder->fn(*this);
        if (!object) fail(QStringLiteral("unreadable %1").arg(className()));
    } else {
        auto generic = std::make_shared<Generic>();
        generic->chain = *m_cursors.back().chain;
        while (peekCode() != 0) {
            Cursor& c = m_cursors.back();
            Group g;
            // The list and its text are copied before any value is read: nested objects push
            // cursors and can move the one that c refers to.
            g.parsed = *c.types;
            g.types = m_shared[size_t(c.typesIndex)];
            // Marks the list as used up, so that the next peekCode() reads a new type string or
            // finds the end.
            c.next = c.types->size();
            g.values.reserve(g.parsed.size());
            for (const TypeNode& t : g.parsed)
                g.values.push_back(readValue(t));
            generic->groups.push_back(std::move(g));
        }
        object = generic;
    }
    // A decoder function must consume all its values, or call skipRest() for those it does not
    // want.
    if (peekCode() != 0) fail(QStringLiteral("unexpected data in %1").arg(className()));
    readByte(); // the end-of-object mark that peekCode found
    m_cursors.pop_back();
    --m_depth;
    if (object) {
        read.kind = Entry::Obj;
        read.a = qint64(m_objectPtrs.size());
        m_objectPtrs.push_back(std::move(object));
    }
    // Stored by index at the very end, because nested objects have added to m_objects and may have
    // moved it.
    m_objects[size_t(entry)] = read;
}

// Records where a value lies instead of copying it. For strings and data, a is the offset and b
// the length; for numbers, a holds the bits; for dictionaries, b is the position of their pairs in
// m_items.
Decoder::Entry Decoder::readInPlace(const ClassRegistry::ClassDecoder& decoder) {
    Entry e;
    e.isMutable = decoder.isMutable;
    switch (decoder.inPlace) {
    case InPlace::String: {
        if (nextNode().code != '+') fail(QStringLiteral("expected a string"));
        const qint64 n = readInteger();
        checkCount(n);
        e.a = qint64(m_p - m_begin);
        e.b = n;
        m_p += n;
        e.kind = Entry::String;
        break;
    }
    case InPlace::Data: {
        const qint64 n = decodeInt();
        checkCount(n);
        const TypeNode& t = nextNode();
        if (t.code != '[' || t.count != n || (t.items[0].code != 'c' && t.items[0].code != 'C'))
            fail(QStringLiteral("expected %1 bytes").arg(n));
        checkCount(n);
        e.a = qint64(m_p - m_begin);
        e.b = n;
        m_p += n;
        e.kind = Entry::Data;
        break;
    }
    case InPlace::Number: {
        bool nil = false;
        const QByteArray type = decodeCString(&nil);
        if (nil || type.size() != 1 || !Number::isNumberType(type[0])) fail(QStringLiteral("number of unknown type"));
        const char t = type[0];
        // The value must use the code named just before it, as that code alone decides how the
        // bits in a are read later.
        if (peekCode() != t) fail(QStringLiteral("number value does not match its type"));
        if (Number::isRealType(t)) {
            const double v = decodeReal();
            // The bits of the double are kept unchanged in the integer field; numberOf() copies
            // them back the same way.
            std::memcpy(&e.a, &v, sizeof v);
        } else if (Number::isUnsignedType(t)) {
            e.a = qint64(decodeUInt());
        } else {
            e.a = decodeInt();
        }
        e.type = t;
        e.kind = Entry::Number;
        break;
    }
    case InPlace::Dictionary: {
        const qint64 n = decodeInt();
        // As Dictionary writes it, an entry takes at least four bytes: a type string and an object
        // tag each for key and value. A count beyond that is refused before the loop.
        checkCount(n, 4);
        // Entries of dictionaries inside this one are taken off the open list as those end.
        const size_t open = m_openItems.size();
        for (qint64 k = 0; k < n; ++k) {
            const qint64 key = decodeObjectRef();
            const qint64 value = decodeObjectRef();
            // With nil excluded, makeObject() can use both numbers as indexes without testing
            // them.
            if (key < 0 || value < 0) fail(QStringLiteral("dictionary holds nil"));
            m_openItems.emplace_back(key, value);
        }
        // The pairs follow a header that holds their count. With b = 7 and two entries, item 7 is
        // the header and items 8 and 9 are the pairs. They are moved over only now, so that pairs
        // of inner dictionaries do not land between them.
        e.b = qint64(m_items.size());
        m_items.emplace_back(n, 0);
        m_items.insert(m_items.end(), m_openItems.begin() + qsizetype(open), m_openItems.end());
        m_openItems.resize(open);
        e.kind = Entry::Dictionary;
        break;
    }
    case InPlace::None:
        break;
    }
    return e;
}

Number Decoder::numberOf(const Entry& e) const {
    if (Number::isRealType(e.type)) {
        double v;
        std::memcpy(&v, &e.a, sizeof v);
        return Number::realValue(v, e.type);
    }
    if (Number::isUnsignedType(e.type)) return Number::uintValue(quint64(e.a), e.type);
    return Number::intValue(e.a, e.type);
}

// Turns an entry read in place into a real object and leaves other kinds as they are. For a
// dictionary, all keys and values must have been made before, since their object pointers are
// looked up directly.
void Decoder::makeObject(qint64 ref) {
    Entry& e = m_objects[size_t(ref)];
    ObjectPtr object;
    switch (e.kind) {
    case Entry::String:
        // The bytes are copied, so the object does not depend on the archive data any more.
        object = std::make_shared<String>(QByteArray(bytesOf(e).data(), qsizetype(e.b)), bool(e.isMutable));
        break;
    case Entry::Data:
        object = std::make_shared<Data>(QByteArray(bytesOf(e).data(), qsizetype(e.b)), bool(e.isMutable));
        break;
    case Entry::Number:
        object = std::make_shared<Number>(numberOf(e));
        break;
    case Entry::Dictionary: {
        auto dic = std::make_shared<Dictionary>(bool(e.isMutable));
        const qint64 n = m_items[size_t(e.b)].first;
        dic->entries.reserve(size_t(n));
        for (qint64 k = 0; k < n; ++k) {
            const auto [key, value] = m_items[size_t(e.b + 1 + k)];
            dic->entries.emplace_back(m_objectPtrs[size_t(m_objects[size_t(key)].a)],
                                      m_objectPtrs[size_t(m_objects[size_t(value)].a)]);
        }
        object = std::move(dic);
        break;
    }
    default:
        return;
    }
    // From here on a is an index into m_objectPtrs instead of an offset or number bits, so kind
    // and a must change together. A dictionary keeps its own kind because b still leads to its
    // pairs, which dictionaryAt() goes on using.
    e.kind = e.kind == Entry::Dictionary ? Entry::MadeDictionary : Entry::Obj;
    e.a = qint64(m_objectPtrs.size());
    m_objectPtrs.push_back(std::move(object));
}

// Makes an object at most once per entry, so every reference to it gets the same pointer. Nil,
// given as -1, and numbers out of range return null.
ObjectPtr Decoder::objectAt(qint64 ref) {
    if (ref < 0 || ref >= qint64(m_objects.size())) return nullptr;
    const auto made = [&](qint64 k) {
        const Entry::Kind kind = m_objects[size_t(k)].kind;
        return kind == Entry::Obj || kind == Entry::MadeDictionary;
    };
    if (!made(ref) && m_objects[size_t(ref)].kind != Entry::Dictionary) {
        makeObject(ref);
    } else if (!made(ref)) {
        // A dictionary read in place may hold others to any depth through references: they are made from the
        // innermost out, without recursion. Each is read before the dictionaries that hold it, so none holds itself.
        std::vector<qint64> pending{ref};
        // If 9 holds 5 and 5 holds 2, the list grows to 9, 5, 2, and then 2, 5 and 9 are made in
        // that order. An entry stays on the list until a scan finds everything in it made.
        while (!pending.empty()) {
            const qint64 k = pending.back();
            const Entry& e = m_objects[size_t(k)];
            bool ready = true;
            if (e.kind == Entry::Dictionary) {
                const qint64 n = m_items[size_t(e.b)].first;
                for (qint64 i = 0; i < n; ++i) {
                    const auto [key, value] = m_items[size_t(e.b + 1 + i)];
                    for (const qint64 item : {key, value})
                        if (!made(item)) {
                            if (m_objects[size_t(item)].kind == Entry::Dictionary)
                                pending.push_back(item), ready = false;
                            else
                                makeObject(item);
                        }
                }
            }
            if (!ready) continue;
            // A dictionary referred to twice can be on the list twice; the second time it is
            // already made and makeObject() does nothing.
            makeObject(k);
            pending.pop_back();
        }
    }
    const Entry& e = m_objects[size_t(ref)];
    // Classes, C strings and objects still being read have no object to give and return null.
    return made(ref) ? m_objectPtrs[size_t(e.a)] : nullptr;
}

// The range is not checked here; the callers have done so. It never makes an object, so an entry
// still in place gives null.
const Object* Decoder::madeObject(qint64 ref) const {
    const Entry& e = m_objects[size_t(ref)];
    return e.kind == Entry::Obj || e.kind == Entry::MadeDictionary ? m_objectPtrs[size_t(e.a)].get() : nullptr;
}

// Works whether or not the string has been made into an object, and does not make one. The view
// points into the archive bytes or into the made object, so it must not outlive the bytes or the
// decoder.
bool Decoder::stringAt(qint64 ref, std::string_view* utf8) const {
    if (ref < 0 || ref >= qint64(m_objects.size())) return false;
    const Entry& e = m_objects[size_t(ref)];
    if (e.kind == Entry::String) {
        *utf8 = bytesOf(e);
        return true;
    }
    auto s = dynamic_cast<const String*>(madeObject(ref));
    if (!s) return false;
    *utf8 = std::string_view(s->utf8.constData(), size_t(s->utf8.size()));
    return true;
}

// Follows the same pattern and the same lifetime rule as stringAt().
bool Decoder::dataAt(qint64 ref, std::string_view* bytes) const {
    if (ref < 0 || ref >= qint64(m_objects.size())) return false;
    const Entry& e = m_objects[size_t(ref)];
    if (e.kind == Entry::Data) {
        *bytes = bytesOf(e);
        return true;
    }
    auto d = dynamic_cast<const Data*>(madeObject(ref));
    if (!d) return false;
    *bytes = std::string_view(d->bytes.constData(), size_t(d->bytes.size()));
    return true;
}

// The number is returned by value, so nothing ties it to the decoder.
bool Decoder::numberAt(qint64 ref, Number* number) const {
    if (ref < 0 || ref >= qint64(m_objects.size())) return false;
    const Entry& e = m_objects[size_t(ref)];
    if (e.kind == Entry::Number) {
        *number = numberOf(e);
        return true;
    }
    auto n = dynamic_cast<const Number*>(madeObject(ref));
    if (!n) return false;
    *number = *n;
    return true;
}

// Gives the pairs as entry numbers for the other lookups. The pointer leads into m_items and can
// become invalid when another dictionary is read. Dictionaries built by a decoder function have no
// pairs there and return false.
bool Decoder::dictionaryAt(qint64 ref, const std::pair<qint64, qint64>** items, qint64* count) const {
    if (ref < 0 || ref >= qint64(m_objects.size())) return false;
    const Entry& e = m_objects[size_t(ref)];
    if (e.kind != Entry::Dictionary && e.kind != Entry::MadeDictionary) return false;
    *count = m_items[size_t(e.b)].first;
    *items = m_items.data() + e.b + 1;
    return true;
}

// Reads one value of any type into the field that writeGenericValue() later takes it from. Arrays
// and structures recurse, to the depth that the type parser allows.
Value Decoder::readValue(const TypeNode& type) {
    Value v;
    v.code = type.code;
    switch (type.code) {
    case '@':
        v.object = readObjectValue();
        v.isNil = !v.object;
        break;
    case '#': {
        const qint8 head = readSigned();
        if (quint8(head) == 0x85) {
            v.isNil = true;
        } else {
            // Nil was handled above, so the chain has at least one class and the index is valid.
            v.classes = chainOf(readClassChain(head));
        }
        break;
    }
    case ':': {
        const QByteArray* s = readSharedString();
        v.isNil = !s;
        if (s) v.text = *s;
        break;
    }
    case '*':
        v.text = readCStringValue(&v.isNil);
        break;
    case '+':
        v.text = readUnsharedString();
        break;
    case 'f':
    case 'd':
        v.d = readRealOfCode(type.code, readSigned());
        break;
    case '[': {
        const TypeNode& item = type.items[0];
        // Bytes are stored without tags and can be taken as one block; other items have varying
        // lengths and must be read one by one.
        if (item.code == 'c' || item.code == 'C') {
            checkCount(type.count);
            v.text = QByteArray(reinterpret_cast<const char*>(m_p), qsizetype(type.count));
            m_p += type.count;
        } else {
            checkCount(type.count);
            v.items.reserve(size_t(type.count));
            for (qint64 k = 0; k < type.count; ++k)
                v.items.push_back(readValue(item));
        }
        break;
    }
    case '{':
        v.items.reserve(type.items.size());
        for (const TypeNode& f : type.items)
            v.items.push_back(readValue(f));
        break;
    default:
        v.i = readIntegerOfCode(type.code);
        // Both fields get the same bits, as the writer takes u for unsigned codes and i for the
        // rest.
        v.u = quint64(v.i);
        break;
    }
    return v;
}

// Checks the header, then reads the single root object. Data behind the root is not looked at.
ObjectPtr Decoder::readRoot() {
    const quint8 version = readByte();
    if (version == 3) fail(QStringLiteral("archive of streamer version 3 is not supported"));
    if (version != 4) fail(QStringLiteral("not an archive"));
    // The signature is read before the byte order is known. This works because its length, 11 for
    // both spellings, fits in one byte.
    const QByteArray signature = readUnsharedString();
    if (signature == "streamtyped")
        m_swap = Q_BYTE_ORDER == Q_BIG_ENDIAN;
    else if (signature == "typedstream")
        m_swap = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    else
        fail(QStringLiteral("not an archive"));
    (void)readInteger(); // system version
    // The root has no surrounding object, so it gets a cursor without a class chain to hold its
    // type string.
    m_cursors.push_back(Cursor{});
    const TypeNode& n = nextNode();
    if (n.code != '@' || m_cursors.back().types->size() != 1) fail(QStringLiteral("archive does not hold an object"));
    ObjectPtr root = readObjectValue();
    m_cursors.pop_back();
    return root;
}

// The boundary where exceptions end: a malformed archive, a cancelled read and exhausted memory
// all come back in the result. A nil root also counts as an error, so a result without an error
// has a root.
ReadResult readArchive(const QByteArray& bytes, const ClassRegistry& registry, const Checkpoint& checkpoint,
                       bool readInPlace) {
    ReadResult result;
    try {
        Decoder decoder(bytes, registry);
        decoder.setReadInPlace(readInPlace);
        // Asks the caller about every 4 MiB. The test is made at the start of an object, so one
        // large object can stretch the interval.
        if (checkpoint) decoder.setCheckpoint(checkpoint, qint64(4) << 20);
        result.root = decoder.readRoot();
        if (!result.root) result.error = QStringLiteral("archive holds no object");
    } catch (const ArchiveError& e) {
        result.error = e.message;
        result.cancelled = e.cancelled;
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("archive too large for memory");
    }
    return result;
}

} // namespace arc
