/*
 * Gives each archived object its class chain and writes its contents through an Encoder, as type
 * strings each followed by the values they announce. Generic objects replay the groups they were
 * read with, guided by parsed type trees. The type string parser at the end builds those trees for
 * reader and writer, and limits nesting and array lengths on the way. Comparing two graphs reuses
 * the encoding, and dictionary keys come from a process-wide table guarded by a mutex.
 */
#include "platform/archive/ArchiveObject.h"

#include "platform/archive/Encoder.h"

#include <QMutex>

#include <algorithm>

namespace arc {

namespace {
const ClassRef kNSObject{"NSObject", 0};
const QByteArray kPlus("+");
const QByteArray kI("i");
const QByteArray kAt("@");
const QByteArray kStar("*");
const QByteArray kC("c");
const QByteArray kF("f");
} // namespace

ClassChain String::classChain() const {
    // The mutable class comes before the immutable one it derives from, so className() names the
    // mutable class.
    if (isMutable) return {{"NSMutableString", 1}, {"NSString", 1}, kNSObject};
    return {{"NSString", 1}, kNSObject};
}

void String::encodeWithCoder(Encoder& coder) const {
    coder.writeTypes(kPlus);
    coder.writeUnsharedString(utf8);
}

bool Number::isIntegerType(char t) {
    switch (t) {
    case 'c':
    case 'C':
    case 'B':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
        return true;
    default:
        return false;
    }
}

// 'B' counts as unsigned, so booleans under that code are written from u, while ofBool() uses the
// signed 'c'.
bool Number::isUnsignedType(char t) {
    return t == 'C' || t == 'B' || t == 'S' || t == 'I' || t == 'L' || t == 'Q';
}

// All three fields are filled so that readers can pick by type: -1 gives i = -1, u with all bits
// set and d = -1.0. toBool() relies on this, as it tests u for signed codes too.
Number Number::intValue(qint64 v, char type) {
    Number n;
    n.type = type;
    n.i = v;
    n.u = quint64(v);
    n.d = double(v);
    return n;
}

Number Number::uintValue(quint64 v, char type) {
    Number n;
    n.type = type;
    n.i = qint64(v);
    n.u = v;
    n.d = double(v);
    return n;
}

Number Number::realValue(double v, char type) {
    Number n;
    n.type = type;
    n.d = v;
    // A plain cast of an out-of-range double is undefined, so the value saturates. u is taken from
    // i because casting a negative double to an unsigned type is undefined as well.
    n.i = saturatingInt64(v);
    n.u = quint64(n.i);
    return n;
}

std::shared_ptr<Number> Number::ofInt(qint64 v, char type) {
    return std::make_shared<Number>(intValue(v, type));
}

std::shared_ptr<Number> Number::ofUInt(quint64 v, char type) {
    return std::make_shared<Number>(uintValue(v, type));
}

std::shared_ptr<Number> Number::ofReal(double v, char type) {
    return std::make_shared<Number>(realValue(v, type));
}

qint64 Number::toInt64() const {
    return isRealType(type) ? saturatingInt64(d) : i;
}

double Number::toDouble() const {
    if (isRealType(type)) return d;
    return isUnsignedType(type) ? double(u) : double(i);
}

ClassChain Number::classChain() const {
    return {{"NSNumber", 0}, {"NSValue", 0}, kNSObject};
}

// The type code is written twice: first as a C string, then as the type string of the value. The
// integer 5 becomes "*", the C string "i", "i", 5. The decoder refuses a number whose two codes
// differ.
void Number::encodeWithCoder(Encoder& coder) const {
    const QByteArray t(1, type);
    coder.writeTypes(kStar);
    coder.writeCString(&t);
    coder.writeTypes(t);
    if (isRealType(type))
        coder.writeReal(type, d);
    else if (isUnsignedType(type))
        coder.writeUInt(type, u);
    else
        coder.writeInt(type, i);
}

ClassChain Array::classChain() const {
    if (isMutable) return {{"NSMutableArray", 0}, {"NSArray", 0}, kNSObject};
    return {{"NSArray", 0}, kNSObject};
}

// The count comes first because the reader has no other way to know how many items follow. Each
// item gets its own "@" type string.
void Array::encodeWithCoder(Encoder& coder) const {
    coder.writeTypes(kI);
    coder.writeInt('i', qint64(items.size()));
    for (const ObjectPtr& item : items) {
        coder.writeTypes(kAt);
        coder.writeObject(item);
    }
}

ClassChain Dictionary::classChain() const {
    if (isMutable) return {{"NSMutableDictionary", 0}, {"NSDictionary", 0}, kNSObject};
    return {{"NSDictionary", 0}, kNSObject};
}

// Has the layout of an array, with key and value alternating: two entries give the count 2 and
// four "@" values, in stored order.
void Dictionary::encodeWithCoder(Encoder& coder) const {
    coder.writeTypes(kI);
    coder.writeInt('i', qint64(entries.size()));
    for (const auto& [key, value] : entries) {
        coder.writeTypes(kAt);
        coder.writeKey(key);
        coder.writeTypes(kAt);
        coder.writeObject(value);
    }
}

// A linear search, so the first of two equal keys wins. Keys that are not String objects are
// passed over.
ObjectPtr Dictionary::value(const QByteArray& key) const {
    for (const auto& [k, v] : entries) {
        auto* s = dynamic_cast<const String*>(k.get());
        if (s && s->utf8 == key) return v;
    }
    return nullptr;
}

ClassChain Data::classChain() const {
    if (isMutable) return {{"NSMutableData", 0}, {"NSData", 0}, kNSObject};
    return {{"NSData", 0}, kNSObject};
}

// The length appears as a value and again inside the array type: five bytes are written as "i", 5,
// "[5c]" and the bytes themselves. The reader checks that both agree.
void Data::encodeWithCoder(Encoder& coder) const {
    coder.writeTypes(kI);
    coder.writeInt('i', bytes.size());
    coder.writeTypes("[" + QByteArray::number(bytes.size()) + "c]");
    coder.writeRawBytes(bytes.constData(), bytes.size());
}

ClassChain ColorObject::classChain() const {
    return {{"NSColor", 0}, kNSObject};
}

// The kind goes first because it decides what follows: three objects for a named colour, or a run
// of floats for the others.
void ColorObject::encodeWithCoder(Encoder& coder) const {
    coder.writeTypes(kC);
    coder.writeInt('c', color.kind);
    if (color.kind == Color::Named) {
        coder.writeTypes("@@@");
        coder.writeObject(String::make(color.catalog, false));
        coder.writeObject(String::make(color.name, false));
        // The fallback is itself a colour object and is encoded the same way; without one, nil
        // keeps the third place filled.
        coder.writeObject(color.fallback ? std::make_shared<ColorObject>(*color.fallback) : nullptr);
        return;
    }
    const int n = Color::componentCount(color.kind);
    // One type string covers all components, so three of them are announced as "fff".
    coder.writeTypes(QByteArray(n, 'f'));
    for (int i = 0; i < n; ++i)
        coder.writeReal('f', color.c[i]);
}

ClassChain FontObject::classChain() const {
    return {{"NSFont", font.version}, kNSObject};
}

// The order is fixed: the name as counted bytes, as in Data, then the size, then the flags.
void FontObject::encodeWithCoder(Encoder& coder) const {
    const QByteArray plist = font.namePlist();
    coder.writeTypes(kI);
    coder.writeInt('i', plist.size());
    coder.writeTypes("[" + QByteArray::number(plist.size()) + "c]");
    coder.writeRawBytes(plist.constData(), plist.size());
    coder.writeTypes(kF);
    coder.writeReal('f', font.size);
    for (quint8 b : font.flags) {
        coder.writeTypes(kC);
        // 'c' is a signed code, so a flag byte of 0xFF goes out as -1 with the same bits.
        coder.writeInt('c', qint8(b));
    }
}

namespace {
// The counterpart of Decoder::readValue(): each case takes the field of Value that the reader
// filled for that code. The shape of v must match the type tree, as neither count is checked here.
void writeGenericValue(Encoder& coder, const TypeNode& type, const Value& v) {
    switch (type.code) {
    case '@':
        coder.writeObject(v.object);
        break;
    case '#':
        coder.writeClass(v.isNil ? nullptr : &v.classes);
        break;
    case ':':
        coder.writeSharedString(v.isNil ? nullptr : &v.text);
        break;
    case '*':
        coder.writeCString(v.isNil ? nullptr : &v.text);
        break;
    case '+':
        coder.writeUnsharedString(v.text);
        break;
    case 'f':
    case 'd':
        coder.writeReal(type.code, v.d);
        break;
    case '[':
        // Arrays of bytes were read as one block into text, not as separate items, and go back as
        // one block.
        if (type.items[0].code == 'c' || type.items[0].code == 'C') {
            coder.writeRawBytes(v.text.constData(), v.text.size());
        } else {
            for (const Value& item : v.items)
                writeGenericValue(coder, type.items[0], item);
        }
        break;
    case '{':
        for (size_t k = 0; k < type.items.size(); ++k)
            writeGenericValue(coder, type.items[k], v.items[k]);
        break;
    default:
        if (Number::isUnsignedType(type.code))
            coder.writeUInt(type.code, v.u);
        else
            coder.writeInt(type.code, v.i);
        break;
    }
}
} // namespace

// The type string goes out exactly as it was read, while its parsed form only steers the values.
// parsed and values run in parallel.
void Generic::encodeWithCoder(Encoder& coder) const {
    for (const Group& g : groups) {
        coder.writeTypes(g.types);
        for (size_t k = 0; k < g.parsed.size(); ++k)
            writeGenericValue(coder, g.parsed[k], g.values[k]);
    }
}

namespace {
// Bounds the recursion of the parser, and through it that of minSize() and of the code that reads
// and writes values by type.
constexpr int kMaxTypeDepth = 16;

bool parseOne(const char*& p, const char* end, TypeNode* node, int depth, QString* error);

// Stops in front of the closer or at the end of the text without consuming either; the caller
// checks which of them it was.
bool parseList(const char*& p, const char* end, char closer, TypeList* out, int depth, QString* error) {
    while (p < end && *p != closer) {
        TypeNode node;
        if (!parseOne(p, end, &node, depth, error)) return false;
        out->push_back(std::move(node));
    }
    return true;
}

// A lower bound for the bytes a value of this type takes, counting one for each single code:
// "[3{si}]" gives 3 * 2 = 6. An array of length 0 and a structure without fields give 0, which
// parseOne() refuses as array items.
qint64 minSize(const TypeNode& t) {
    switch (t.code) {
    case '[': {
        // Saturating, so that nested arrays cannot overflow.
        constexpr qint64 kCap = qint64(1) << 40;
        const qint64 m = minSize(t.items[0]);
        if (m == 0 || t.count == 0) return 0;
        // The division tests for the cap before multiplying, so the product is formed only when it
        // fits.
        return m > kCap / t.count ? kCap : t.count * m;
    }
    case '{': {
        qint64 s = 0;
        for (const auto& f : t.items)
            s = std::min<qint64>(s + minSize(f), qint64(1) << 40);
        return s;
    }
    default:
        return 1;
    }
}

// Consumes one complete type and leaves p just behind it. The caller must make sure that p is
// before end, since the first character is read unchecked. On failure the error is set, and p and
// node are left part-way.
bool parseOne(const char*& p, const char* end, TypeNode* node, int depth, QString* error) {
    if (depth > kMaxTypeDepth) {
        *error = QStringLiteral("type string nests too deeply");
        return false;
    }
    const char c = *p++;
    switch (c) {
    case 'c':
    case 'C':
    case 'B':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
    case 'f':
    case 'd':
    case '@':
    case '#':
    case ':':
    case '*':
    case '+':
        node->code = c;
        return true;
    case '[': {
        qint64 n = 0;
        bool digits = false;
        while (p < end && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p++ - '0');
            digits = true;
            // Testing after every digit keeps n small enough that the next multiplication by ten
            // cannot overflow.
            if (n > INT32_MAX) {
                *error = QStringLiteral("array type too long");
                return false;
            }
        }
        if (!digits || p >= end) {
            *error = QStringLiteral("malformed array type");
            return false;
        }
        TypeNode item;
        if (!parseOne(p, end, &item, depth + 1, error)) return false;
        if (p >= end || *p != ']') {
            *error = QStringLiteral("malformed array type");
            return false;
        }
        ++p;
        // Items that take no bytes would let a short string such as "[1000000{x}]" claim any
        // number of values without data to back them.
        if (minSize(item) < 1) {
            *error = QStringLiteral("array of empty items");
            return false;
        }
        node->code = '[';
        node->count = n;
        node->items.push_back(std::move(item));
        return true;
    }
    case '{': {
        // "{pt=ff}" gives the name "pt" and two fields; "{pt}" gives the name alone. Both the name
        // and the field list may be empty.
        const char* nameStart = p;
        while (p < end && *p != '=' && *p != '}')
            ++p;
        if (p >= end) {
            *error = QStringLiteral("malformed structure type");
            return false;
        }
        node->code = '{';
        node->name = QByteArray(nameStart, int(p - nameStart));
        if (*p == '=') {
            ++p;
            if (!parseList(p, end, '}', &node->items, depth + 1, error)) return false;
        }
        if (p >= end || *p != '}') {
            *error = QStringLiteral("malformed structure type");
            return false;
        }
        ++p;
        return true;
    }
    default:
        *error = QStringLiteral("unsupported type code '%1'").arg(QChar::fromLatin1(c));
        return false;
    }
}
} // namespace

// Two nulls are equal, and null differs from any object. Since entries are written in stored
// order, dictionaries with the same pairs in another order compare as different.
bool sameValue(const ObjectPtr& a, const ObjectPtr& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    Encoder ea, eb;
    ea.writeObject(a);
    eb.writeObject(b);
    return ea.takeBytes() == eb.takeBytes();
}

ObjectPtr keyObject(const QByteArray& key) {
    static QMutex mutex;
    static QHash<QByteArray, ObjectPtr> keys;
    // The lock spans both lookup and insertion, or two threads could each make an object for the
    // same key. Entries are not removed, so the table grows with the number of distinct keys.
    QMutexLocker lock(&mutex);
    auto it = keys.constFind(key);
    if (it != keys.constEnd()) return it.value();
    ObjectPtr s = std::make_shared<String>(key, false);
    keys.insert(key, s);
    return s;
}

// Codes simply follow each other: "i@" gives two nodes. A successful parse leaves at least one
// node, which the decoder relies on when it takes the first without checking.
bool parseTypes(const QByteArray& types, TypeList* out, QString* error) {
    out->clear();
    if (types.isEmpty()) {
        *error = QStringLiteral("empty type string");
        return false;
    }
    const char* p = types.constData();
    const char* end = p + types.size();
    while (p < end) {
        TypeNode node;
        if (!parseOne(p, end, &node, 0, error)) return false;
        out->push_back(std::move(node));
    }
    return true;
}

} // namespace arc
