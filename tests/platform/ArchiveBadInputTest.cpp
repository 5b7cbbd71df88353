// The archive reader on damaged and hostile bytes: a clear error, never a crash, hang or huge allocation.
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace arc;
using alxtest::hex;

namespace {

// Version 4, then 0b (11) as the length of "streamtyped", the spelling used for little-endian
// streams, then 81 for a two-byte integer: e8 03 is 1000.
const char* kHeader = "04 0b 73 74 72 65 61 6d 74 79 70 65 64 81 e8 03";

// Mixes several stored forms for the cuts and the damage to hit: `shared` stands twice in the list
// and gives a back reference, -40000 needs four bytes, 0.25 is not whole and is stored as a real,
// and -9000000000 needs eight bytes.
QByteArray sampleArchive() {
    auto dic = std::make_shared<Dictionary>(true);
    auto shared = std::make_shared<String>("ACGTACGTNN", true);
    auto list = std::make_shared<Array>(true);
    list->items = {shared, shared, Number::ofInt(-40000, 'i'), Number::ofReal(0.25, 'd'),
                   std::make_shared<Data>(QByteArray("\x01\x02\x03", 3)), std::make_shared<FontObject>(Font{})};
    dic->entries = {{keyObject("rows"), list},
                    {keyObject("colour"), std::make_shared<ColorObject>(Color::rgb(0.1f, 0.2f, 0.3f))},
                    {keyObject("big"), Number::ofInt(-9000000000LL, 'q')}};
    Encoder e;
    e.encodeRootObject(*dic);
    return e.takeBytes();
}

// An empty result means success or a failure without a message, so expecting a non-empty one
// checks both the refusal and its text.
QString readError(const QByteArray& bytes) {
    const ReadResult r = readArchive(bytes);
    return r.ok() ? QString() : r.error;
}

} // namespace

TEST(ArchiveBadInput, EveryTruncationFailsCleanly) {
    const QByteArray full = sampleArchive();
    ASSERT_TRUE(readArchive(full).ok());
    for (int n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(readError(full.left(n)).isEmpty());
    }
}

TEST(ArchiveBadInput, MalformedStreams) {
    const QByteArray h = hex(kHeader);
    // Opens a root array up to its item count. 84 starts something new, 85 is nil and ends the
    // class chain, and 92 upwards refer back, with one numbering for strings and another for
    // objects and classes. Here string 92 is "@" and 95 is "i"; object 92 is the array itself and
    // 93 its class.
    const QByteArray arrayHead = hex("84 01 40 84 84 84 07") + "NSArray" + hex("00 84 84 08") + "NSObject" +
                                 hex("00 85 84 01 69");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // The counts fail in different ways: 82 ff ff ff 7f is 2147483647, ff is -1, and 87 brings
    // eight bytes. In "object inside itself" the item 92 is the array still being read; in "class
    // chain cycle" B names 93, class A, as its superclass.
    const Case cases[] = {
        {"empty", QByteArray(), "unexpected end"},
        {"old streamer", hex("03 0b") + "streamtyped", "version 3"},
        {"no signature", hex("04 05") + "hello", "not an archive"},
        {"no object", h + hex("84 01 69 05"), "does not hold an object"},
        {"huge count", h + arrayHead + hex("82 ff ff ff 7f"), "exceeds"},
        {"negative count", h + arrayHead + hex("ff"), "negative"},
        {"string longer than data", h + hex("84 01 40 84 84 84 08") + "NSString" + hex("01 84 84 08") + "NSObject" +
                                        hex("00 85 84 01 2b 82 00 00 00 10 41 42"),
         "exceeds"},
        {"missing shared string", h + hex("f0"), "missing string"},
        {"missing object", h + hex("84 01 40 f0"), "missing object"},
        {"missing class", h + hex("84 01 40 84 f0"), "missing class"},
        {"object inside itself", h + arrayHead + hex("01 92 92 86"), "contains it"},
        {"array holding nil", h + arrayHead + hex("01 92 85 86"), "nil"},
        {"wide integer as count", h + arrayHead + hex("87 01 00 00 00 00 00 00 00"), "8-byte"},
        {"reserved tag", h + arrayHead + hex("88"), "unexpected tag"},
        {"class chain cycle", h + hex("84 01 40 84 84 84 01") + "A" + hex("00 84 84 01") + "B" + hex("00 93 86"),
         "refers to itself"},
        {"missing end of object", h + arrayHead + hex("00"), "unexpected end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = readError(c.bytes);
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
}

TEST(ArchiveBadInput, MalformedTypeStrings) {
    // Each string is short enough for its length to fit the single byte written below.
    const char* bad[] = {"", "[", "[5", "[c]", "[5c", "{abc", "{a=i", "(ic)", "%", "!", "^i", "[99999999999c]",
                         "[5{}]", "[[[[[[[[[[[[[[[[[[[1c]]]]]]]]]]]]]]]]]]", "v"};
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        TypeList out;
        QString error;
        EXPECT_FALSE(parseTypes(QByteArray(t), &out, &error));
        EXPECT_FALSE(error.isEmpty());
        // The same string inside an object of an unknown class is refused as well.
        const QByteArray bytes = hex(kHeader) + hex("84 01 40 84 84 84 06") + "Gadget" + hex("00 85 84") +
                                 char(strlen(t)) + QByteArray(t) + hex("00 00 00 00 86");
        EXPECT_FALSE(readArchive(bytes).ok());
    }
}

TEST(ArchiveBadInput, DeepNestingIsRefused) {
    // 100000 arrays inside each other; the reader must stop without exhausting the stack.
    QByteArray bytes = hex(kHeader) + hex("84 01 40 84 84 84 07") + "NSArray" + hex("00 84 84 08") + "NSObject" +
                       hex("00 85 84 01 69 01 92");
    // Each step is a new object (84) of class 93, NSArray, with type 95, "i", for a count of 1 and
    // 92, "@", for the next item. No end markers follow, so the nesting limit has to strike before
    // the data runs out.
    for (int i = 0; i < 100000; ++i) bytes += hex("84 93 95 01 92");
    const QString error = readError(bytes);
    EXPECT_TRUE(error.contains(QLatin1String("nest too deeply"))) << error.toStdString();
}

TEST(ArchiveBadInput, RandomDamageNeverCrashes) {
    const QByteArray full = sampleArchive();
    std::mt19937 rng(12345);
    int failures = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray damaged = full;
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) damaged[int(rng() % unsigned(damaged.size()))] = char(rng() & 0xff);
        const ReadResult r = readArchive(damaged);
        // A read may still succeed, since a new byte can equal the old one or change only text; a
        // refusal must have a message.
        if (!r.ok()) {
            ++failures;
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
    EXPECT_GT(failures, 0);
}
