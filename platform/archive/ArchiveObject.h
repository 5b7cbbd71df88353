#pragma once

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Numeric.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// The object graph of a non-keyed archive. Every object knows its class chain and how it
// writes its contents; the reader builds them through the decoders of a ClassRegistry.
namespace arc {

class Encoder;

struct ClassRef {
    QByteArray name;
    qint64 version = 0;
    bool operator==(const ClassRef& o) const { return name == o.name && version == o.version; }
};
using ClassChain = std::vector<ClassRef>; // subclass first, root class last

class Object {
public:
    virtual ~Object() = default;
    virtual ClassChain classChain() const = 0;
    virtual void encodeWithCoder(Encoder& coder) const = 0;
    // Objects that stand for one model object return it here, so that the writer
    // writes that model object once however many wrappers point at it.
    virtual const void* identity() const { return this; }
    QByteArray className() const { return classChain().front().name; }
};
using ObjectPtr = std::shared_ptr<const Object>;

// NSString / NSMutableString, held as the UTF-8 bytes the archive stores.
class String final : public Object {
public:
    explicit String(QByteArray utf8, bool isMutable = true) : utf8(std::move(utf8)), isMutable(isMutable) {}
    static std::shared_ptr<String> make(const QString& s, bool isMutable = true) {
        return std::make_shared<String>(s.toUtf8(), isMutable);
    }
    QString text() const { return QString::fromUtf8(utf8); }
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    QByteArray utf8;
    bool isMutable;
};

// NSNumber with the type code it was made with.
class Number final : public Object {
public:
    static std::shared_ptr<Number> ofInt(qint64 v, char type = 'i');
    static std::shared_ptr<Number> ofUInt(quint64 v, char type = 'Q');
    static std::shared_ptr<Number> ofReal(double v, char type = 'd');
    static std::shared_ptr<Number> ofBool(bool v) { return ofInt(v ? 1 : 0, 'c'); }
    static Number intValue(qint64 v, char type);
    static Number uintValue(quint64 v, char type);
    static Number realValue(double v, char type);

    static bool isIntegerType(char t);
    static bool isUnsignedType(char t);
    static bool isRealType(char t) { return t == 'f' || t == 'd'; }
    static bool isNumberType(char t) { return isIntegerType(t) || isRealType(t); }

    qint64 toInt64() const;
    double toDouble() const;
    bool toBool() const { return isRealType(type) ? d != 0.0 : (u != 0); }
    bool isReal() const { return isRealType(type); }

    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;

    char type = 'i';
    qint64 i = 0;  // signed integer types
    quint64 u = 0; // unsigned integer types (and the bits of the signed ones)
    double d = 0;  // 'f' and 'd'
};

class Array final : public Object {
public:
    explicit Array(bool isMutable = true) : isMutable(isMutable) {}
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    std::vector<ObjectPtr> items;
    bool isMutable;
};

class Dictionary final : public Object {
public:
    explicit Dictionary(bool isMutable = true) : isMutable(isMutable) {}
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    // The value of the string key, or null.
    ObjectPtr value(const QByteArray& key) const;
    std::vector<std::pair<ObjectPtr, ObjectPtr>> entries; // in stored order
    bool isMutable;
};

class Data final : public Object {
public:
    explicit Data(QByteArray bytes, bool isMutable = false) : bytes(std::move(bytes)), isMutable(isMutable) {}
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    QByteArray bytes;
    bool isMutable;
};

class ColorObject final : public Object {
public:
    explicit ColorObject(Color c) : color(std::move(c)) {}
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    Color color;
};

class FontObject final : public Object {
public:
    explicit FontObject(Font f) : font(std::move(f)) {}
    ClassChain classChain() const override;
    void encodeWithCoder(Encoder& coder) const override;
    Font font;
};

// A parsed type string: one code, or an array / structure of codes.
struct TypeNode {
    char code = 0;    // '[' for arrays, '{' for structures, else the code itself
    qint64 count = 0; // arrays
    QByteArray name;  // structures: the name before '='
    std::vector<TypeNode> items;
};
using TypeList = std::vector<TypeNode>;

// One value of a generic object, as read.
struct Value {
    char code = 0;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0;
    QByteArray text;          // strings, selectors, raw bytes of [Nc]
    bool isNil = false;       // nil object, class, string or selector
    ObjectPtr object;         // '@'
    ClassChain classes;       // '#'
    std::vector<Value> items; // arrays and structures
};

struct Group {
    QByteArray types;
    TypeList parsed;
    std::vector<Value> values;
};

// An object of a class that has no decoder: its chain and groups are kept as read and written back.
class Generic final : public Object {
public:
    ClassChain classChain() const override { return chain; }
    void encodeWithCoder(Encoder& coder) const override;
    ClassChain chain;
    std::vector<Group> groups;
};

// Deep equality of two object graphs (compared by what they archive to).
bool sameValue(const ObjectPtr& a, const ObjectPtr& b);

// One process-wide NSString object per key text, so that a key written in many
// dictionaries is archived once and referenced after, as constant keys are.
ObjectPtr keyObject(const QByteArray& key);

// Type string parsing shared by reader and writer. Returns false on a malformed or unsupported string.
bool parseTypes(const QByteArray& types, TypeList* out, QString* error);

} // namespace arc
