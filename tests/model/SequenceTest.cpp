/*
 * Checks the alignment row: its column arithmetic, its edits, its copies and its archive form. A
 * row holds residues and, when it has a trace, one peak position per residue beside four sample
 * channels, so an edit must change residues and positions together and leave the channels alone.
 * The archive tests send a row through archive and unarchive at a chosen class version and compare
 * what returns. Records that break the format are built by small local classes that write fields
 * by hand.
 */
#include "model/Sequence.h"
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

SequencePtr row(const char* residues, SeqInt frontSpace, SeqInt start = 0) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QStringLiteral("r");
    s->gSequence() = residues;
    s->setgFrontSpace(frontSpace);
    s->setgStartNumber(start);
    return s;
}

// Expects one position per residue. The channels hold j, -j, 2j and 3j, so swapped channels would
// show: with four samples A is 0, 1, 2, 3 and C is 0, -1, -2, -3.
SequencePtr traceRow(const char* residues, std::vector<SeqPos> positions, qint64 samples = 4) {
    auto s = row(residues, 0);
    // The facts must carry the channel length, because the reader takes the sample count from
    // them.
    s->gSequenceDic().waveSamples = samples;
    std::vector<SeqSample> a, c, g, t;
    for (qint64 j = 0; j < samples; ++j) {
        a.push_back(SeqSample(j));
        c.push_back(SeqSample(-j));
        g.push_back(SeqSample(j * 2));
        t.push_back(SeqSample(j * 3));
    }
    s->setA(SharedArray<SeqSample>(a));
    s->setC(SharedArray<SeqSample>(c));
    s->setG(SharedArray<SeqSample>(g));
    s->setT(SharedArray<SeqSample>(t));
    s->setPosition(SharedArray<SeqPos>(std::move(positions)));
    return s;
}

// The version is the class version to write, which lets a test produce the layouts of older
// builds.
QByteArray archive(const SequencePtr& s, int version = kSequenceClassVersion) {
    SequenceObject o(s, version);
    arc::Encoder e;
    e.encodeRootObject(o);
    return e.takeBytes();
}

// Returns null when reading fails or the root is not a sequence; the reader's message goes to
// error if the caller passed one.
SequencePtr unarchive(const QByteArray& bytes, QString* error = nullptr) {
    const arc::ReadResult r = arc::readArchive(bytes, documentRegistry());
    if (error) *error = r.error;
    auto o = std::dynamic_pointer_cast<const SequenceObject>(r.root);
    return o ? o->seq : nullptr;
}

} // namespace

TEST(Sequence, InitialState) {
    Sequence s;
    EXPECT_TRUE(s.gSequenceName().isEmpty());
    EXPECT_TRUE(s.gSequence().isEmpty());
    EXPECT_EQ(s.gFrontSpace(), 0);
    EXPECT_EQ(s.gStartNumber(), 0);
    EXPECT_EQ(s.gSequenceDic().direction, 1);
    ASSERT_TRUE(s.gSequenceDic().date);
    // Only the shape is checked, a date, a time and a signed four-digit zone offset, since the
    // value isn't fixed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$"))
                    .match(*s.gSequenceDic().date)
                    .hasMatch())
        << s.gSequenceDic().date->toStdString();
    EXPECT_FALSE(s.hasTrace());
    EXPECT_EQ(s.gVersion(), 0);
}

TEST(Sequence, ColumnsGapsAndNumbers) {
    // Front space 3, residues A C - G T in columns 4..8.
    auto s = row("AC-GT", 3);
    struct Case {
        qint64 column;
        char shown;
        qint64 gaps;
    };
    // Residue i stands in column i + 4. Columns before or behind the residues, also zero and
    // negative ones, show 0. The gap count includes the column itself, so it becomes 1 at column 6
    // and stays 1 past the end.
    for (const Case& c : {Case{3, 0, 0}, Case{4, 'A', 0}, Case{6, '-', 1}, Case{8, 'T', 1}, Case{9, 0, 1},
                          Case{100, 0, 1}, Case{0, 0, 0}, Case{-5, 0, 0}}) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(s->residueAtColumn(c.column), c.shown);
        EXPECT_EQ(s->HiFnCount(c.column), c.gaps);
    }
    struct Number {
        SeqInt start;
        bool skipZero;
        qint64 column;
        qint64 number;
    };
    // The number is the start plus the residues up to the column, gaps not counted, so a gap
    // repeats the number before it. Skipping zero lowers results of 0 or less by one: from start
    // -2, columns 4, 5 and 7 give -1, 0 and 1 plainly, but -2, -1 and 1 with the skip.
    const Number numbers[] = {
        {0, true, 4, 1},   {0, true, 7, 3},    {0, true, 6, 2},   {0, false, 6, 2},
        {-2, true, 4, -2}, {-2, false, 4, -1}, {-2, true, 5, -1}, {-2, true, 6, -1},
        {-2, true, 7, 1},  {-2, false, 6, 0},  {10, true, 8, 14},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(testing::Message() << "start " << n.start << " skip " << n.skipZero << " column " << n.column);
        s->setgStartNumber(n.start);
        EXPECT_EQ(s->ResidueNumber(n.column, n.skipZero), n.number);
    }
}

TEST(Sequence, TracePositionsOnInsert) {
    struct Case {
        const char* what;
        std::vector<SeqPos> before;
        qint64 index;
        const char* text;
        std::vector<SeqPos> after;
    };
    // Between two peaks the new ones are spaced evenly: 100 to 130 with two inserted gives a step
    // of 30 / 3 = 10. At either end the step is 10, and positions don't fall below 1, so 15 gives
    // 5 and then 1 rather than -5. Between 100 and 101 the middle, 100.5, is cut to 100, so equal
    // positions are allowed. The last case has a step of -10.
    const Case cases[] = {
        {"between peaks", {100, 130}, 1, "GG", {100, 110, 120, 130}},
        {"before the first", {100, 130}, 0, "GG", {80, 90, 100, 130}},
        {"before an early first", {15, 30}, 0, "GG", {1, 5, 15, 30}},
        {"appended", {480, 500}, 2, "GG", {480, 500, 510, 520}},
        {"one between close peaks", {100, 101}, 1, "G", {100, 100, 101}},
        {"falling peaks truncate toward zero", {130, 100}, 1, "GG", {130, 120, 110, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray residues(int(c.before.size()), 'A');
        auto s = traceRow(residues.constData(), c.before);
        ASSERT_TRUE(s->insertString(c.text, c.index));
        EXPECT_EQ(s->Position().values(), c.after);
        // One position per residue must hold after every insertion.
        EXPECT_EQ(qint64(s->Position().size()), s->gSequence().size());
    }
    // An empty trace read takes positions inside its samples.
    auto empty = traceRow("", {}, 100);
    ASSERT_TRUE(empty->insertString("ACG", 0));
    ASSERT_EQ(empty->Position().size(), 3u);
    for (SeqPos p : empty->Position()) {
        EXPECT_GE(p, 1u);
        EXPECT_LT(p, 100u);
    }
}

TEST(Sequence, DeleteRemovesPositionsAndKeepsChannels) {
    auto s = traceRow("ACGTAC", {10, 20, 30, 40, 50, 60});
    const auto channelA = s->A().values();
    // The arguments are a start and a length: residues 1 to 3 go, and with them positions 20, 30
    // and 40. The samples stay because the remaining positions still index into them.
    ASSERT_TRUE(s->deleteCharactersInRange(1, 3));
    EXPECT_EQ(s->gSequence(), "AAC");
    EXPECT_EQ(s->Position().values(), (std::vector<SeqPos>{10, 50, 60}));
    EXPECT_EQ(s->A().values(), channelA);
    // The old residue goes first and the new ones are then placed before the first remaining peak:
    // 50 gives 40 and 30. The deleted position 10 has no influence.
    ASSERT_TRUE(s->replaceCharactersInRange(0, 1, "TT"));
    EXPECT_EQ(s->gSequence(), "TTAC");
    EXPECT_EQ(s->Position().values(), (std::vector<SeqPos>{30, 40, 50, 60}));
    // Out of range: nothing happens.
    EXPECT_FALSE(s->deleteCharactersInRange(3, 5));
    EXPECT_FALSE(s->deleteCharactersInRange(-1, 1));
    // Index 4, the length, would append; 5 lies past the end.
    EXPECT_FALSE(s->insertString("A", 5));
    EXPECT_EQ(s->gSequence(), "TTAC");
}

TEST(Sequence, CopyIsIndependent) {
    auto src = traceRow("ACGT", {10, 20, 30, 40});
    src->setgFrontSpace(2);
    src->setNameSelected(true);
    src->gHiFnCount() = 7;
    src->setgVersion(2);
    auto copy = src->copyWithZone();
    EXPECT_TRUE(copy->sameContents(*src));
    EXPECT_EQ(copy->gHiFnCount(), 7);
    // The version is not copied, and sameContents held above with versions 2 and 0, so it doesn't
    // compare them.
    EXPECT_EQ(copy->gVersion(), 0);
    EXPECT_TRUE(copy->Position().sharesBufferWith(src->Position())) << "unchanged traces are shared";

    // Each kind of content is changed in the copy, including the shared buffers. A write that
    // didn't separate them first would reach the source too.
    copy->gSequence()[0] = 'T';
    copy->insertString("GG", 2);
    copy->gSequenceName() = QStringLiteral("other");
    copy->gSequenceDic().direction = -1;
    copy->A().detach()[0] = 999;
    EXPECT_EQ(src->gSequence(), "ACGT");
    EXPECT_EQ(src->Position().values(), (std::vector<SeqPos>{10, 20, 30, 40}));
    EXPECT_EQ(src->gSequenceName(), QStringLiteral("r"));
    EXPECT_EQ(src->gSequenceDic().direction, 1);
    EXPECT_EQ(src->A()[0], 0);
}

TEST(Sequence, CompareAndDescription) {
    auto a = row("A", 0), b = row("A", 0);
    a->gSequenceName() = QStringLiteral("abc");
    b->gSequenceName() = QStringLiteral("abd");
    EXPECT_EQ(a->compare(*b), -1);
    EXPECT_EQ(b->compare(*a), 1);
    EXPECT_EQ(a->compare(*a), 0);
    a->setgFrontSpace(4);
    EXPECT_TRUE(a->description().endsWith(QStringLiteral(" abc 4+1"))) << a->description().toStdString();
    // The address differs from run to run, so only the text around it is checked.
    EXPECT_TRUE(a->description().startsWith(QStringLiteral("<Sequence: 0x")));
}

TEST(SequenceArchive, RoundTripOfTheBuildsVersion) {
    // 3000000000 is above the signed 32-bit limit but fits unsigned 32 bits, so a position read
    // with the wrong sign would show.
    auto s = traceRow("AC-GTN", {1, 2, 3000000000u, 4, 5, 6}, 5);
    s->setgStartNumber(-7);
    s->setgFrontSpace(12);
    s->gSequenceDic().version = 3;
    s->gSequenceDic().color = QByteArray("\x04\x0b", 2);
    s->A().detach()[2] = -123456;
    s->setNameSelected(true);
    const QByteArray bytes = archive(s);
    QString error;
    auto back = unarchive(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->gVersion(), kSequenceClassVersion);
    // The name selection is not archived, so it is set again before the rows are compared.
    EXPECT_FALSE(back->bNameSelected());
    back->setNameSelected(true);
    EXPECT_TRUE(back->sameContents(*s));
    // Encoding the row that was read must give identical bytes, so a field lost or altered on the
    // way would be noticed even if sameContents missed it.
    EXPECT_EQ(archive(back), bytes);
}

#if !defined(ALIGNARIX32)
// These values need more than 32 bits, or more than signed 32 bits, so the test is compiled only
// where ALIGNARIX32 is not defined.
TEST(SequenceArchive, WideValuesInVersion2) {
    auto s = traceRow("AC", {1ull << 40, 7}, 2);
    s->setgStartNumber(-5000000000LL);
    s->setgFrontSpace(3000000000LL);
    auto back = unarchive(archive(s, 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gStartNumber(), -5000000000LL);
    EXPECT_EQ(back->gFrontSpace(), 3000000000LL);
    EXPECT_EQ(back->Position()[0], 1ull << 40);
}
#endif

TEST(SequenceArchive, VersionOneFromThe32BitBuild) {
    // Written field by field as the 32-bit build does: i, l, dictionary, iiii groups, L per residue.
    auto s = traceRow("ACG", {10, 2147483648u, 4000000000u}, 2);
    s->setgStartNumber(-2);
    s->setgFrontSpace(1);
    const QByteArray bytes = archive(s, 1);
    EXPECT_TRUE(bytes.contains("\x01l")) << "start number written with the 32-bit long code";
    auto back = unarchive(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gVersion(), 1);
    EXPECT_EQ(back->gStartNumber(), -2);
    EXPECT_EQ(back->gFrontSpace(), 1);
    // The last two positions lie between 2^31 and 2^32, so they return intact only if read as
    // unsigned.
    EXPECT_EQ(back->Position().values(), (std::vector<SeqPos>{10, 2147483648u, 4000000000u}));
    EXPECT_EQ(back->A().values(), s->A().values());
    EXPECT_EQ(back->C().values(), s->C().values());
}

TEST(SequenceArchive, VersionZeroHasNoFactsOrTraces) {
    auto s = row("ACGT", 4, -3);
    auto back = unarchive(archive(s, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gVersion(), 0);
    EXPECT_EQ(back->gSequence(), "ACGT");
    EXPECT_EQ(back->gStartNumber(), -3);
    // Without archived facts the reader must leave a default SequenceDic.
    EXPECT_EQ(back->gSequenceDic(), SequenceDic{});
}

TEST(SequenceArchive, NewerVersionsReadAsVersion2) {
    // A version 3 record with a field we do not know after the version-2 fields.
    class Newer final : public arc::Object {
    public:
        // The chain announces version 3 while the body is the version 2 layout plus one integer.
        // The reader has to take the fields it knows and tolerate the rest.
        arc::ClassChain classChain() const override { return {{"Sequence", 3}, {"NSObject", 0}}; }
        void encodeWithCoder(arc::Encoder& c) const override {
            auto s = row("ACGT", 2);
            s->encodeWithCoder(c, 2);
            c.encodeInt('i', 42);
        }
    } newer;
    arc::Encoder e;
    e.encodeRootObject(newer);
    QString error;
    auto back = unarchive(e.takeBytes(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->gSequence(), "ACGT");
    EXPECT_EQ(back->gFrontSpace(), 2);
    // The row keeps the number found in the archive, not the version whose layout was used to read
    // it.
    EXPECT_EQ(back->gVersion(), 3);
}

TEST(SequenceArchive, BadRecordsAreRefused) {
    // A version-2 record whose facts claim a sample count, followed by nothing.
    class Claiming final : public arc::Object {
    public:
        explicit Claiming(qint64 n) : n(n) {}
        arc::ClassChain classChain() const override { return {{"Sequence", 2}, {"NSObject", 0}}; }
        // Writes the fields in the order the reader expects: name, residues, two 64-bit integers,
        // then the facts. No channel or position data follows, so the sample count can't be met.
        void encodeWithCoder(arc::Encoder& c) const override {
            c.encodeObject(std::make_shared<arc::String>("r", true));
            c.encodeObject(std::make_shared<arc::String>("ACGT", true));
            c.encodeInt('q', 0);
            c.encodeInt('q', 0);
            auto dic = std::make_shared<arc::Dictionary>();
            dic->entries.emplace_back(arc::keyObject("waveSamples"), arc::Number::ofInt(n, 'q'));
            c.encodeObject(dic);
        }
        qint64 n;
    };
    struct Case {
        const char* what;
        qint64 samples;
        const char* error;
    };
    // Each count must end in an error that names its cause: 2^40 samples can't fit in so short a
    // record, and -1 is no count at all.
    for (const Case& c : {Case{"sample count beyond the data", qint64(1) << 40, "exceeds"},
                          Case{"negative sample count", -1, "negative"}}) {
        SCOPED_TRACE(c.what);
        Claiming claiming(c.samples);
        arc::Encoder e;
        e.encodeRootObject(claiming);
        QString error;
        EXPECT_FALSE(unarchive(e.takeBytes(), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    // The last two bytes are above 0x7f. The row can hold them and they are refused only on
    // reading.
    auto s = row("AC\xc3\xa9", 0);
    QString error;
    EXPECT_FALSE(unarchive(archive(s), &error));
    EXPECT_TRUE(error.contains(QLatin1String("non-ASCII"))) << error.toStdString();
}
