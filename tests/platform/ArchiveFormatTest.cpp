// The byte forms of the non-keyed archive, against worked examples decoded by independent readers.
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace arc;
using alxtest::hex;
using alxtest::toHex;

namespace {

const char* kHeader = "04 0b 73 74 72 65 61 6d 74 79 70 65 64 81 e8 03";

// encodeRootObject puts the header in front, so the result compares with whole archives. The root
// is only borrowed, which lets tests pass objects on the stack.
QByteArray writeRoot(const Object* root) {
    Encoder e;
    e.encodeRootObject(*root);
    return e.takeBytes();
}

// Gives null for another class as well as for a null object, so the callers' ASSERT_TRUE checks
// the type too.
template <typename T> std::shared_ptr<const T> as(const ObjectPtr& o) {
    return std::dynamic_pointer_cast<const T>(o);
}

// A custom class of two objects and two 64-bit numbers, written one value per call or as one group.
class Row final : public Object {
public:
    // The object's own class comes first and its superclass after it, each with the version number
    // that is written behind its name.
    ClassChain classChain() const override { return {{"Row", 2}, {"NSObject", 0}}; }
    void encodeWithCoder(Encoder& c) const override {
        auto n = std::make_shared<String>(name, true), r = std::make_shared<String>(residues, true);
        if (oneGroup) {
            // One type string covers all four values, so the writes below must follow it in order
            // and number: two objects, then two 'q' integers.
            c.writeTypes("@@qq");
            c.writeObject(n);
            c.writeObject(r);
            c.writeInt('q', a);
            c.writeInt('q', b);
        } else {
            // Each call puts a type string before its own value; a type already written becomes a
            // one-byte reference.
            c.encodeObject(n);
            c.encodeObject(r);
            c.encodeInt('q', a);
            c.encodeInt('q', b);
        }
    }
    QByteArray name, residues;
    qint64 a = 0, b = 0;
    bool oneGroup = false;
};

ClassRegistry rowRegistry() {
    // Starts from the foundation classes because the strings inside a Row need their own decoders.
    ClassRegistry r = ClassRegistry::foundation();
    r.add("Row", [](Decoder& d) -> ObjectPtr {
        // Reads in the order encodeWithCoder writes, without asking about the grouping, so one
        // decoder serves both layouts.
        auto row = std::make_shared<Row>();
        row->name = as<String>(d.decodeObject())->utf8;
        row->residues = as<String>(d.decodeObject())->utf8;
        row->a = d.decodeInt();
        row->b = d.decodeInt();
        return row;
    });
    return r;
}

} // namespace

TEST(ArchiveFormat, StringExample) {
    // Reads as: type "@"; new object of new class NSString, version 1; superclass NSObject,
    // version 0; nil (85) to end the chain; type "+" for counted bytes; length 07 and GATTACA; 86
    // to end the object. That is 41 bytes after the 16 of the header.
    const QByteArray bytes = hex(kHeader) + hex("84 01 40 84 84 84 08 4e 53 53 74 72 69 6e 67 01"
                                                "84 84 08 4e 53 4f 62 6a 65 63 74 00 85 84 01 2b"
                                                "07 47 41 54 54 41 43 41 86");
    ASSERT_EQ(bytes.size(), 57);
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto s = as<String>(r.root);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->utf8, "GATTACA");
    EXPECT_FALSE(s->isMutable);
    const String again("GATTACA", false);
    EXPECT_EQ(toHex(writeRoot(&again)), toHex(bytes));
}

TEST(ArchiveFormat, ArrayWithOneObjectTwice) {
    // Objects and classes are numbered from 92 as they begin: the array 92, NSArray 93, NSObject
    // 94, the string 95. The string's superclass is therefore written as 94, and the second item
    // as 92 95: type "@" from the string numbering, then object 95.
    const QByteArray bytes = hex(kHeader) + hex("84 01 40 84 84 84 07 4e 53 41 72 72 61 79 00 84"
                                                "84 08 4e 53 4f 62 6a 65 63 74 00 85 84 01 69 02"
                                                "92 84 84 84 08 4e 53 53 74 72 69 6e 67 01 94 84"
                                                "01 2b 04 41 43 47 54 86 92 95 86");
    ASSERT_EQ(bytes.size(), 75);
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto a = as<Array>(r.root);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->items.size(), 2u);
    EXPECT_EQ(a->items[0], a->items[1]) << "a reference returns the same object";
    EXPECT_EQ(as<String>(a->items[0])->utf8, "ACGT");

    Array again(false);
    auto s = std::make_shared<String>("ACGT", false);
    again.items = {s, s};
    EXPECT_EQ(toHex(writeRoot(&again)), toHex(bytes));
}

// Objects held only by the one pointer they are written through are written whole where they stand; the ones
// held twice are written once and referred back to, wherever they stand among the others.
TEST(ArchiveFormat, OnlyObjectsHeldTwiceAreReferredBack) {
    auto shared = std::make_shared<String>("ACGT", false);
    auto inner = std::make_shared<Array>(false);
    inner->items = {std::make_shared<String>("ACGT", false), shared, Number::ofInt(7, 'i')};
    Array outer(false);
    // inner is moved in, so outer ends up as its only holder, while shared has its local pointer,
    // two places in outer and one in inner.
    outer.items = {shared, std::move(inner), std::make_shared<String>("ACGT", false), shared};
    const ReadResult r = readArchive(writeRoot(&outer));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto a = as<Array>(r.root);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->items.size(), 4u);
    auto in = as<Array>(a->items[1]);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->items.size(), 3u);
    EXPECT_EQ(a->items[0], a->items[3]);
    EXPECT_EQ(a->items[0], in->items[1]);
    // Equal text does not make a reference; only being the same object does.
    EXPECT_NE(a->items[0], a->items[2]);
    EXPECT_NE(a->items[0], in->items[0]);
    EXPECT_EQ(as<String>(a->items[2])->utf8, "ACGT");
    EXPECT_EQ(as<String>(in->items[0])->utf8, "ACGT");
    EXPECT_EQ(as<Number>(in->items[2])->toInt64(), 7);
}

TEST(ArchiveFormat, DictionaryOfNumbersExample) {
    // Shows the two numberings side by side. In 84 96 96 32 the 84 opens a new C string whose text
    // is string 96, "i"; the second 96 is the type of the value, again "i", and 32 is 50. The C
    // string itself becomes object 9b. The double 50.0 also ends in 32, as whole reals are written
    // like integers, and its type "d" (9c) tells it from an int.
    const QByteArray bytes = hex(kHeader) + hex("84 01 40 84 84 84 13 4e 53 4d 75 74 61 62 6c 65"
                                                "44 69 63 74 69 6f 6e 61 72 79 00 84 84 0c 4e 53"
                                                "44 69 63 74 69 6f 6e 61 72 79 00 84 84 08 4e 53"
                                                "4f 62 6a 65 63 74 00 85 84 01 69 03 92 84 84 84"
                                                "08 4e 53 53 74 72 69 6e 67 01 95 84 01 2b 0c 67"
                                                "43 68 61 72 50 65 72 4c 69 6e 65 86 92 84 84 84"
                                                "08 4e 53 4e 75 6d 62 65 72 00 84 84 07 4e 53 56"
                                                "61 6c 75 65 00 95 84 01 2a 84 96 96 32 86 92 84"
                                                "97 98 11 67 41 70 70 6f 69 6e 74 65 64 50 65 72"
                                                "63 65 6e 74 86 92 84 99 9b 84 84 01 64 9c 32 86"
                                                "92 84 97 98 0b 62 55 70 70 65 72 4c 6f 77 65 72"
                                                "86 92 84 99 9b 84 84 01 63 9d 00 86 86");
    ASSERT_EQ(bytes.size(), 205);
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto d = as<Dictionary>(r.root);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 3u);
    auto n1 = as<Number>(d->value("gCharPerLine"));
    auto n2 = as<Number>(d->value("gAppointedPercent"));
    auto n3 = as<Number>(d->value("bUpperLower"));
    ASSERT_TRUE(n1 && n2 && n3);
    EXPECT_EQ(n1->type, 'i');
    EXPECT_EQ(n1->toInt64(), 50);
    EXPECT_EQ(n2->type, 'd');
    EXPECT_EQ(n2->toDouble(), 50.0);
    EXPECT_EQ(n3->type, 'c');
    EXPECT_FALSE(n3->toBool());

    // Entries are written in the order given, so they must stand here as in the example for the
    // bytes to match.
    Dictionary again(true);
    again.entries = {{std::make_shared<String>("gCharPerLine", false), Number::ofInt(50, 'i')},
                     {std::make_shared<String>("gAppointedPercent", false), Number::ofReal(50.0, 'd')},
                     {std::make_shared<String>("bUpperLower", false), Number::ofBool(false)}};
    EXPECT_EQ(toHex(writeRoot(&again)), toHex(bytes));
}

TEST(ArchiveFormat, CustomClassInEitherGrouping) {
    // After the class chain, each string is written under "@" (92). The second reuses class 96,
    // NSMutableString, and type string 97, "+". The first number brings in "q" as string 98, which
    // the second only refers to: 98 fe is -2.
    const QByteArray perCall = hex("84 01 40 84 84 84 03 52 6f 77 02 84 84 08 4e 53"
                                   "4f 62 6a 65 63 74 00 85 92 84 84 84 0f 4e 53 4d"
                                   "75 74 61 62 6c 65 53 74 72 69 6e 67 01 84 84 08"
                                   "4e 53 53 74 72 69 6e 67 01 94 84 01 2b 04 73 65"
                                   "71 31 86 92 84 96 97 04 41 43 47 54 86 84 01 71"
                                   "03 98 fe 86");
    // "@@qq" stands once, before the four values, and takes string number 95. Later strings move
    // up by one, so "+" is 98 here against 97 above, while the object numbers stay the same.
    const QByteArray oneGroup = hex("84 01 40 84 84 84 03 52 6f 77 02 84 84 08 4e 53"
                                    "4f 62 6a 65 63 74 00 85 84 04 40 40 71 71 84 84"
                                    "84 0f 4e 53 4d 75 74 61 62 6c 65 53 74 72 69 6e"
                                    "67 01 84 84 08 4e 53 53 74 72 69 6e 67 01 94 84"
                                    "01 2b 04 73 65 71 31 86 84 96 98 04 41 43 47 54"
                                    "86 03 fe 86");
    const ClassRegistry registry = rowRegistry();
    for (const QByteArray* body : {&perCall, &oneGroup}) {
        const ReadResult r = readArchive(hex(kHeader) + *body, registry);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        auto row = as<Row>(r.root);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name, "seq1");
        EXPECT_EQ(row->residues, "ACGT");
        EXPECT_EQ(row->a, 3);
        EXPECT_EQ(row->b, -2);
    }
    Row row;
    row.name = "seq1";
    row.residues = "ACGT";
    row.a = 3;
    row.b = -2;
    for (bool grouped : {false, true}) {
        row.oneGroup = grouped;
        Encoder e;
        // encodeObject adds no header, unlike encodeRootObject, so the bytes compare with the bare
        // bodies. The copy is made after oneGroup is set and carries the layout of this round.
        e.encodeObject(std::make_shared<Row>(row));
        EXPECT_EQ(toHex(e.takeBytes()), toHex(grouped ? oneGroup : perCall));
    }
}

TEST(ArchiveFormat, ColorAndFontExample) {
    // The color is a 'c' value of 1 and four floats: 01, 83 00 00 00 3F for 0.5, 00 and 01. The
    // font's 1C is 28, the size of the "[28c]" block: ten bytes, ending in the UTF-16
    // little-endian mark FF FE, and nine characters of two bytes each. 0C is the font size, 12.
    // The name needs the explicit length 18, because its zero bytes would end a plain C string.
    const QByteArray body =
        hex("84 01 40 84 84 84 07 4e 53 41 72 72 61 79 00 84 84 08 4e 53 4f 62 6a 65 63 74 00 85 84 01 69 02") +
        hex("92 84 84 84 07") + "NSColor" + hex("00 94 84 01") + "c" + hex("01 84 04") + "ffff" +
        hex("01 83 00 00 00 3F 00 01 86") + hex("92 84 84 84 06") + "NSFont" + hex("1E 94 95 1C 84 05") + "[28c]" +
        hex("06 00 00 00 14 00 00 00 FF FE") + QByteArray("H\0e\0l\0v\0e\0t\0i\0c\0a\0", 18) + hex("84 01") + "f" +
        hex("0C 97 00 97 01 97 00 97 00 86 86");
    const QByteArray bytes = hex(kHeader) + body;
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto a = as<Array>(r.root);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->items.size(), 2u);
    auto c = as<ColorObject>(a->items[0]);
    auto f = as<FontObject>(a->items[1]);
    ASSERT_TRUE(c && f);
    EXPECT_EQ(c->color, Color::rgb(1, 0.5f, 0, 1));
    EXPECT_EQ(f->font.name, QStringLiteral("Helvetica"));
    EXPECT_EQ(f->font.size, 12.0f);
    EXPECT_TRUE(f->font.rawPlist.isEmpty());

    Array again(false);
    // A default Font has to match the example, Helvetica at 12, for the bytes to be equal.
    again.items = {std::make_shared<ColorObject>(Color::rgb(1, 0.5f, 0, 1)), std::make_shared<FontObject>(Font{})};
    EXPECT_EQ(toHex(writeRoot(&again)), toHex(bytes));
}

// Integer and float forms, written and read back through numbers in an array.
TEST(ArchiveFormat, IntegerAndRealForms) {
    struct Case {
        char type;
        double value;
        const char* form;
    };
    // One signed byte holds -110 to 127. -110 is the byte 92, but -111 would be 91, below the
    // first value byte, so it needs 81 and two bytes. -32768 takes four bytes as 'i' but two as
    // 's'. Whole reals use the integer forms, 826.0 being 033a with the low byte first; others
    // follow 83 with four bytes for 'f' and eight for 'd'.
    const Case cases[] = {
        {'i', 50, "32"},
        {'i', -2, "fe"},
        {'i', -111, "81 91 ff"},
        {'i', -110, "92"},
        {'i', 128, "81 80 00"},
        {'i', 752, "81 f0 02"},
        {'i', 32767, "81 ff 7f"},
        {'i', 32768, "82 00 80 00 00"},
        {'i', -32768, "82 00 80 ff ff"},
        {'s', -32768, "81 00 80"},
        {'q', 100, "64"},
        {'q', -9000000000.0, "87 00 e6 8e e7 fd ff ff ff"},
        {'d', 0.0, "00"},
        {'d', 1.0, "01"},
        {'d', -5.0, "fb"},
        {'d', 826.0, "81 3a 03"},
        {'d', 21692800.0, "82 80 01 4b 01"},
        {'f', 0.5, "83 00 00 00 3f"},
        {'d', 0.01, "83 7b 14 ae 47 e1 7a 84 3f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.value));
        Encoder e;
        if (Number::isRealType(c.type))
            e.writeReal(c.type, c.value);
        else
            e.writeInt(c.type, qint64(c.value));
        EXPECT_EQ(toHex(e.takeBytes()), toHex(hex(c.form)));

        auto n = Number::isRealType(c.type) ? Number::ofReal(c.value, c.type) : Number::ofInt(qint64(c.value), c.type);
        const ReadResult r = readArchive(writeRoot(n.get()));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        auto back = as<Number>(r.root);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, c.type);
        EXPECT_EQ(back->toDouble(), c.value);
    }
}

TEST(ArchiveFormat, UnsignedValuesKeepTheirBits) {
    struct Case {
        char type;
        quint64 value;
    };
    const Case cases[] = {
        {'I', 4294967295u}, {'L', 3000000000u}, {'S', 40000}, {'Q', 3000000000u}, {'Q', 18446744073709551615ull},
        {'C', 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.value));
        auto n = Number::ofUInt(c.value, c.type);
        const ReadResult r = readArchive(writeRoot(n.get()));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // Values can pass through a signed form, so the reader has to restore the width of the
        // type: ff, read as -1, must come back as 4294967295 for 'I' and not as 64 set bits.
        EXPECT_EQ(as<Number>(r.root)->u, c.value);
    }
    // The original writer sends 'I' 4294967295 through the signed rule: one byte.
    Encoder e;
    e.writeUInt('I', 4294967295u);
    EXPECT_EQ(toHex(e.takeBytes()), toHex(hex("ff")));
}

TEST(ArchiveFormat, BigEndianStreams) {
    // "typedstream": multi-byte payloads in big-endian order.
    const QByteArray bytes = hex("04 0b") + "typedstream" + hex("81 03 e8") + hex("84 01 40 84 84 84 08") + "NSNumber" +
                             hex("00 84 84 07") + "NSValue" + hex("00 84 84 08") + "NSObject" + hex("00 85 84 01") +
                             "*" + hex("84 84 01") + "i" + hex("97 81 02 f0 86");
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(as<Number>(r.root)->toInt64(), 752);

    // The eight bytes after 83 are those of 0.01 in IntegerAndRealForms, in reverse order.
    const QByteArray dbl = hex("04 0b") + "typedstream" + hex("81 03 e8") + hex("84 01 40 84 84 84 08") + "NSNumber" +
                           hex("00 84 84 07") + "NSValue" + hex("00 84 84 08") + "NSObject" + hex("00 85 84 01") + "*" +
                           hex("84 84 01") + "d" + hex("97 83 3f 84 7a e1 47 ae 14 7b 86");
    const ReadResult rd = readArchive(dbl);
    ASSERT_TRUE(rd.ok()) << rd.error.toStdString();
    EXPECT_EQ(as<Number>(rd.root)->toDouble(), 0.01);
}

TEST(ArchiveFormat, UnknownClassesAreKeptAndWrittenBack) {
    // An object of a class without a decoder, holding a structure, a C string and an object.
    Encoder e;
    auto g = std::make_shared<Generic>();
    g->chain = {{"Gadget", 3}, {"NSObject", 0}};
    Group grp;
    grp.types = "{CGSize=dd}*@";
    // Filling parsed from types keeps the two in step. The group then needs one value for each
    // top-level type, in order: the structure, the C string, the object.
    ASSERT_TRUE(parseTypes(grp.types, &grp.parsed, nullptr));
    Value size;
    size.code = '{';
    Value w, h;
    w.code = h.code = 'd';
    w.d = 826;
    h.d = 615.5;
    // The two fields of the structure are nested items, so the group still counts it as one value.
    size.items = {w, h};
    Value text;
    text.code = '*';
    text.text = "hello";
    Value obj;
    obj.code = '@';
    obj.object = std::make_shared<String>("inner", false);
    grp.values = {size, text, obj};
    g->groups.push_back(grp);
    const QByteArray bytes = writeRoot(g.get());
    const ReadResult r = readArchive(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto back = as<Generic>(r.root);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->chain.front().name, "Gadget");
    EXPECT_EQ(back->chain.front().version, 3);
    ASSERT_EQ(back->groups.size(), 1u);
    EXPECT_EQ(back->groups[0].types, "{CGSize=dd}*@");
    EXPECT_EQ(back->groups[0].values[0].items[1].d, 615.5);
    EXPECT_EQ(back->groups[0].values[1].text, "hello");
    // Equal bytes cover what the checks above leave out, such as the width 826, the inner string
    // and the version of NSObject.
    EXPECT_EQ(writeRoot(back.get()), bytes);
}
