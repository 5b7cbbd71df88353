/*
 * Writes an object graph as a compact tagged byte stream, to a device in pieces of about 1 MB or
 * into memory when there is no device. The encode methods put a type string before the value,
 * while the write methods below them put the value alone. Repeats become back references under two
 * numberings: m_nextShared for strings, and m_nextObject for objects, classes and C strings
 * together. Numbers must be taken in the order the items appear in the stream. encodeRootObject
 * comes first because it writes the header; finish ends a device write, and takeBytes collects a
 * memory one.
 */
#include "platform/archive/Encoder.h"

#include "platform/Numeric.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace arc {

namespace {
constexpr qsizetype kChunk = 1 << 20;

// Appends straight to the buffer without checking for a full chunk, so a chunk can run a few bytes
// over before the next put spills it.
template <typename T> void appendLittle(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    std::reverse(bytes, bytes + sizeof(T));
#endif
    out.append(bytes, sizeof(T));
}
} // namespace

Encoder::Encoder(QIODevice* device) : m_device(device) {
    m_buffer.reserve(device ? kChunk + 4096 : 4096);
}

void Encoder::put(char c) {
    m_buffer.push_back(c);
    if (m_device && qsizetype(m_buffer.size()) >= kChunk) spill();
}

// The buffer is spilled before a large block goes directly to the device, which keeps the bytes in
// order. With 1,000,000 bytes buffered, 100,000 more pass the limit of 1,048,576: the buffer is
// spilled and the new bytes are buffered.
void Encoder::put(const char* data, qsizetype n) {
    if (m_device && qsizetype(m_buffer.size()) + n >= kChunk) {
        spill();
        if (n >= kChunk) {
            if (!m_failed) writeAll(data, n);
            return;
        }
    }
    m_buffer.append(data, size_t(n));
}

// After a failure the bytes are dropped, so memory stays bounded and the first error is kept.
void Encoder::spill() {
    if (!m_device || m_buffer.empty()) return;
    if (!m_failed) writeAll(m_buffer.data(), qint64(m_buffer.size()));
    m_buffer.clear();
}

void Encoder::writeAll(const char* data, qint64 n) {
    // A short write is no failure yet (a disk that fills up takes what fits): the rest is written
    // again, and the write that takes nothing says why.
    while (n > 0) {
        const qint64 written = m_device->write(data, n);
        if (written <= 0) {
            m_failed = true;
            m_error = m_device->errorString();
            return;
        }
        data += written;
        n -= written;
    }
}

// Without this call the last partial chunk never reaches the device.
bool Encoder::finish() {
    spill();
    return !m_failed;
}

QByteArray Encoder::takeBytes() {
    QByteArray out(m_buffer.data(), qsizetype(m_buffer.size()));
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return out;
}

// One-byte values stop at -110 because the bytes just below serve as markers: 0x81 is -127 as a
// signed byte. So 127 is the single byte 7F, and 200 becomes 81 C8 00.
void Encoder::writeIntegerForm(qint64 v) {
    if (v >= -110 && v <= 127) {
        put(char(qint8(v)));
    } else if (v >= -32767 && v <= 32767) {
        put(char(0x81));
        appendLittle<qint16>(m_buffer, qint16(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        put(char(0x82));
        appendLittle<qint32>(m_buffer, qint32(v));
    } else {
        put(char(0x87));
        appendLittle<qint64>(m_buffer, v);
    }
    if (m_device && qsizetype(m_buffer.size()) >= kChunk) spill();
}

void Encoder::writeInt(char code, qint64 v) {
    switch (code) {
    case 'c':
    case 'C':
    case 'B':
        put(char(quint8(v)));
        return;
    case 's':
    case 'S':
        if (qint16(v) == INT16_MIN) { // 2-byte form: short values never take 4 bytes
            put(char(0x81));
            appendLittle<qint16>(m_buffer, INT16_MIN);
            return;
        }
        // The value is cut to the width of its code first, so 65535 under 'S' is written as -1, in
        // one byte.
        writeIntegerForm(qint16(v));
        return;
    case 'i':
    case 'I':
    case 'l':
    case 'L':
        writeIntegerForm(qint32(v));
        return;
    default:
        writeIntegerForm(v);
        return;
    }
}

// Only the bits are kept: the largest 64-bit value goes out as -1, the single byte FF, and the
// reader needs the type code to restore it.
void Encoder::writeUInt(char code, quint64 v) {
    writeInt(code, qint64(v));
}

// Whole numbers within the range take the integer form, so 3.0 is the single byte 03. The finite
// and range tests come before the cast, which would be undefined for NaN or huge values.
void Encoder::writeReal(char code, double v) {
    if (std::isfinite(v) && v == std::floor(v) && v >= -2147483646.0 && v <= 2147483645.0) {
        writeIntegerForm(qint64(v));
        return;
    }
    put(char(0x83));
    if (code == 'f')
        appendLittle<float>(m_buffer, saturatingFloat(v));
    else
        appendLittle<double>(m_buffer, v);
}

void Encoder::writeUnsharedString(const QByteArray& bytes) {
    writeIntegerForm(bytes.size());
    put(bytes.constData(), bytes.size());
}

void Encoder::writeSharedString(const QByteArray* text) {
    if (!text) {
        put(char(0x85));
        return;
    }
    // Type strings of one code ("@", "i", "+") come with every value: they are found without hashing.
    if (text->size() == 1) {
        qint64& slot = m_oneByteShared[uchar(text->front())];
        if (slot >= 0) {
            writeReference(slot);
            return;
        }
        // This is the number the insert at the end hands out, as a one-byte string without a slot
        // is not in m_shared yet.
        slot = m_nextShared;
    }
    auto it = m_shared.constFind(*text);
    if (it != m_shared.constEnd()) {
        writeReference(it.value());
        return;
    }
    put(char(0x84));
    writeUnsharedString(*text);
    m_shared.insert(*text, m_nextShared++);
}

void Encoder::writeCString(const QByteArray* text) {
    if (!text) {
        put(char(0x85));
        return;
    }
    auto it = m_cstrings.constFind(*text);
    if (it != m_cstrings.constEnd()) {
        writeReference(it.value());
        return;
    }
    put(char(0x84));
    // The C string takes an object number, while its text is numbered separately among the shared
    // strings.
    m_cstrings.insert(*text, m_nextObject++);
    writeSharedString(text);
}

void Encoder::writeTypes(const QByteArray& types) {
    writeSharedString(&types);
}

// Runs from the most derived class upwards and stops at the first class already written, since its
// superclasses went out with it. After A, Root, a chain B, Root writes B and a reference to Root.
void Encoder::writeClassChain(const ClassChain& chain) {
    for (const ClassRef& cls : chain) {
        auto it = m_classes.constFind(cls.name);
        if (it != m_classes.constEnd()) {
            writeReference(it.value());
            return;
        }
        put(char(0x84));
        m_classes.insert(cls.name, m_nextObject++);
        writeSharedString(&cls.name);
        writeIntegerForm(cls.version);
    }
    put(char(0x85));
}

void Encoder::writeClass(const ClassChain* chain) {
    if (!chain || chain->empty()) {
        put(char(0x85));
        return;
    }
    writeClassChain(*chain);
}

void Encoder::writeObject(const ObjectPtr& object) {
    if (!object) {
        put(char(0x85));
        return;
    }
    const void* id = object->identity();
    // An object held by nothing but the pointer it is written through, and known by its own address, is met only
    // once: nothing refers back to it, so it is neither listed nor kept (a million rows' names and facts are such).
    if (object.use_count() == 1 && id == static_cast<const void*>(object.get())) {
        writeObjectBody(*object, false);
        return;
    }
    auto it = m_objects.constFind(id);
    if (it != m_objects.constEnd()) {
        writeReference(it.value());
        return;
    }
    // Holding the object keeps its address from being reused by a later object, which would then
    // be taken for this one.
    m_held.push_back(object);
    writeObjectBody(*object);
}

// Immutable string keys are matched by content, so equal keys in separate objects are written
// once.
void Encoder::writeKey(const ObjectPtr& key) {
    auto s = dynamic_cast<const String*>(key.get());
    if (!s || s->isMutable) {
        writeObject(key);
        return;
    }
    auto it = m_keys.constFind(s->utf8);
    if (it != m_keys.constEnd()) {
        writeReference(it.value());
        return;
    }
    auto known = m_objects.constFind(key->identity());
    // The number is recorded before writeObject moves the counter: either the one the object
    // already has or the one it is about to get. It holds for unlisted objects too, as they also
    // use up a number.
    m_keys.insert(s->utf8, known != m_objects.constEnd() ? known.value() : m_nextObject);
    writeObject(key);
}

void Encoder::writeObjectBody(const Object& object, bool listed) {
    put(char(0x84));
    // Listed before its contents are encoded, so that a cycle back to this object becomes a
    // reference instead of endless recursion.
    if (listed) m_objects.insert(object.identity(), m_nextObject);
    ++m_nextObject;
    writeClassChain(object.classChain());
    object.encodeWithCoder(*this);
    put(char(0x86));
}

// On false a reference has been written and the caller must add neither contents nor endObject.
// Nothing is held here, so an identity must stay unique while the encoder is in use.
bool Encoder::beginObject(const void* identity, const ClassChain& chain) {
    if (identity) {
        const auto it = m_objects.constFind(identity);
        if (it != m_objects.constEnd()) {
            writeReference(it.value());
            return false;
        }
        m_objects.insert(identity, m_nextObject);
    }
    put(char(0x84));
    ++m_nextObject;
    writeClassChain(chain);
    return true;
}

void Encoder::writeRawBytes(const char* data, qsizetype n) {
    put(data, n);
}
void Encoder::writeRawByte(quint8 b) {
    put(char(b));
}

void Encoder::encodeObject(const ObjectPtr& object) {
    static const QByteArray at("@");
    writeTypes(at);
    writeObject(object);
}

void Encoder::encodeUnheldObject(const Object& object) {
    static const QByteArray at("@");
    writeTypes(at);
    // The result can be ignored, as a null identity always starts a new object.
    beginObject(nullptr, object.classChain());
    object.encodeWithCoder(*this);
    endObject();
}

void Encoder::encodeInt(char code, qint64 v) {
    writeTypes(QByteArray(1, code));
    writeInt(code, v);
}

void Encoder::encodeUInt(char code, quint64 v) {
    writeTypes(QByteArray(1, code));
    writeUInt(code, v);
}

void Encoder::encodeReal(char code, double v) {
    writeTypes(QByteArray(1, code));
    writeReal(code, v);
}

void Encoder::encodeRootObject(const Object& root) {
    static const QByteArray at("@");
    put(char(0x04));
    // Written unshared, so the header takes no shared-string number.
    writeUnsharedString(QByteArrayLiteral("streamtyped"));
    writeIntegerForm(1000);
    writeTypes(at);
    writeObjectBody(root);
}

} // namespace arc
