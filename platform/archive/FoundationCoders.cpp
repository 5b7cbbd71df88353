/*
 * Turns the bytes of one archived object into a finished one: each function takes its class's
 * fields from the Decoder strictly in stream order, since a field read too early or skipped would
 * shift all that follow. Input that breaks a rule goes to d.fail, and the code after such a check
 * uses the checked value at once, so fail must not return. The registry ties class names to these
 * functions, and an immutable class and its mutable twin share one function that differs by a
 * flag.
 */
#include "platform/archive/Decoder.h"

// Decoders of the Foundation classes that documents hold.
namespace arc {

namespace {

ObjectPtr decodeString(Decoder& d, bool isMutable) {
    return std::make_shared<String>(d.decodeUnshared(), isMutable);
}

ObjectPtr decodeNumber(Decoder& d) {
    bool nil = false;
    const QByteArray type = d.decodeCString(&nil);
    // The length test has to come before type[0] is read, here and on the next line.
    if (nil || type.size() != 1 || !Number::isNumberType(type[0])) d.fail(QStringLiteral("number of unknown type"));
    const char t = type[0];
    // The type is stored twice, as a string and as the code of the value itself. A number declared
    // "i" whose value is coded 'd' is refused.
    if (d.peekCode() != t) d.fail(QStringLiteral("number value does not match its type"));
    // Real and unsigned types are picked out first and what remains is signed. The code t goes
    // along so that the number keeps its exact type.
    if (Number::isRealType(t)) return Number::ofReal(d.decodeReal(), t);
    if (Number::isUnsignedType(t)) return Number::ofUInt(d.decodeUInt(), t);
    return Number::ofInt(d.decodeInt(), t);
}

ObjectPtr decodeArray(Decoder& d, bool isMutable) {
    const qint64 n = d.decodeInt();
    // The count comes from the stream, so it is checked before reserve, where a negative n would
    // turn into a huge size_t.
    d.checkCount(n, 2);
    auto a = std::make_shared<Array>(isMutable);
    a->items.reserve(size_t(n));
    for (qint64 k = 0; k < n; ++k) {
        ObjectPtr item = d.decodeObject();
        if (!item) d.fail(QStringLiteral("array holds nil"));
        a->items.push_back(std::move(item));
    }
    return a;
}

ObjectPtr decodeDictionary(Decoder& d, bool isMutable) {
    const qint64 n = d.decodeInt();
    d.checkCount(n, 4);
    auto dic = std::make_shared<Dictionary>(isMutable);
    dic->entries.reserve(size_t(n));
    for (qint64 k = 0; k < n; ++k) {
        // Key and value are read in separate statements because their order in the stream matters
        // and the order of function arguments is unspecified. Pairs are appended as they come, so
        // order and repeated keys are kept.
        ObjectPtr key = d.decodeObject();
        ObjectPtr value = d.decodeObject();
        if (!key || !value) d.fail(QStringLiteral("dictionary holds nil"));
        dic->entries.emplace_back(std::move(key), std::move(value));
    }
    return dic;
}

ObjectPtr decodeData(Decoder& d, bool isMutable) {
    const qint64 n = d.decodeInt();
    d.checkCount(n);
    return std::make_shared<Data>(d.decodeBytes(n), isMutable);
}

ObjectPtr decodeColor(Decoder& d) {
    const qint64 kind = d.decodeInt();
    if (!Color::isKnownKind(int(kind))) d.fail(QStringLiteral("colour of unknown kind %1").arg(kind));
    Color c;
    c.kind = int(kind);
    if (kind == Color::Named) {
        // The cast gives null both for nil and for an object of another class, so one test below
        // covers both. The fallback is different: nil is allowed there, another class is not.
        auto catalog = std::dynamic_pointer_cast<const String>(d.decodeObject());
        auto name = std::dynamic_pointer_cast<const String>(d.decodeObject());
        ObjectPtr fb = d.decodeObject();
        if (!catalog || !name) d.fail(QStringLiteral("named colour without its name"));
        c.catalog = catalog->text();
        c.name = name->text();
        if (fb) {
            auto fc = std::dynamic_pointer_cast<const ColorObject>(fb);
            if (!fc) d.fail(QStringLiteral("named colour with a fallback that is no colour"));
            c.fallback = std::make_shared<const Color>(fc->color);
        }
    } else {
        // The kind fixes how many components follow, so it must have been accepted before this
        // count is used.
        for (int k = 0; k < Color::componentCount(int(kind)); ++k)
            c.c[size_t(k)] = saturatingFloat(d.decodeReal());
    }
    return std::make_shared<ColorObject>(c);
}

ObjectPtr decodeFont(Decoder& d) {
    Font f;
    f.version = d.versionForClassName("NSFont");
    const qint64 n = d.decodeInt();
    d.checkCount(n);
    const QByteArray plist = d.decodeBytes(n);
    f.size = saturatingFloat(d.decodeReal());
    // Up to four flags follow. When the decoder is at its end sooner, the remaining ones keep
    // their defaults.
    for (int k = 0; k < 4 && !d.atEnd(); ++k)
        f.flags[size_t(k)] = quint8(d.decodeInt());
    QString name;
    if (Font::nameFromPlist(plist, &name)) {
        f.name = name;
        // The original bytes are kept only when the name alone would not reproduce them. namePlist
        // is asked after f.name is set, as it has to work from that name.
        if (f.namePlist() != plist) f.rawPlist = plist;
    } else {
        f.name.clear();
        f.rawPlist = plist;
    }
    return std::make_shared<FontObject>(f);
}

ClassRegistry makeFoundation() {
    ClassRegistry r;
    // Strings, numbers, data and dictionaries the decoder reads in place (Decoder::readInPlace) unless it is to
    // make every object as it reads; the functions do that.
    r.addInPlace(
        "NSString", [](Decoder& d) { return decodeString(d, false); }, InPlace::String, false);
    r.addInPlace(
        "NSMutableString", [](Decoder& d) { return decodeString(d, true); }, InPlace::String, true);
    r.addInPlace("NSNumber", decodeNumber, InPlace::Number, false);
    r.add("NSArray", [](Decoder& d) { return decodeArray(d, false); });
    r.add("NSMutableArray", [](Decoder& d) { return decodeArray(d, true); });
    r.addInPlace(
        "NSDictionary", [](Decoder& d) { return decodeDictionary(d, false); }, InPlace::Dictionary, false);
    r.addInPlace(
        "NSMutableDictionary", [](Decoder& d) { return decodeDictionary(d, true); }, InPlace::Dictionary, true);
    r.addInPlace(
        "NSData", [](Decoder& d) { return decodeData(d, false); }, InPlace::Data, false);
    r.addInPlace(
        "NSMutableData", [](Decoder& d) { return decodeData(d, true); }, InPlace::Data, true);
    r.add("NSColor", decodeColor);
    r.add("NSFont", decodeFont);
    return r;
}

} // namespace

// The registry is built on the first call, once even with several threads, and the reference stays
// valid until the program ends.
const ClassRegistry& ClassRegistry::foundation() {
    static const ClassRegistry registry = makeFoundation();
    return registry;
}

} // namespace arc
