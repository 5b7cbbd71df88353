// The native document: the whole dictionary to bytes and back.
#include "formats/DocumentArchive.h"
#include "platform/archive/Encoder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace arc;

namespace {

// Builds documents, writes them with archiveFactorDic, reads them back with unarchiveFactorDic and
// checks what survives. makeRow and addTrace make the rows, fullDictionary joins them into a
// document with many kinds of value, and roundTrip does the writing and reading. Tests of absent
// keys and wrong kinds put a root dictionary together by hand and encode it directly. The rest
// check what the reader leaves out, namely records without a listed row, repeated rows and control
// bytes, and the counts in its notes. Row identity matters throughout: one row object held in
// several places must come back as one object.
SequencePtr makeRow(const QString& name, const QByteArray& residues, SeqInt frontSpace, SeqInt start) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = name;
    s->gSequence() = residues;
    s->setgFrontSpace(frontSpace);
    s->setgStartNumber(start);
    return s;
}

// Call this after the residues are set, since it makes one peak for each residue byte, 10 apart.
// Five residues and a first peak of 5 give 5, 15, 25, 35 and 45.
void addTrace(Sequence& s, qint64 samples, SeqPos firstPeak) {
    s.gSequenceDic().waveSamples = samples;
    s.gSequenceDic().version = 3;
    std::vector<SeqSample> a, c, g, t;
    for (qint64 j = 0; j < samples; ++j) {
        // The four channels follow different patterns, so two of them swapped would show. The
        // second goes below zero, and the third starts at 40000, above the signed 16-bit limit of
        // 32767.
        a.push_back(SeqSample(j * 7 % 1000));
        c.push_back(SeqSample(-j));
        g.push_back(SeqSample(40000 + j));
        t.push_back(SeqSample(j % 3));
    }
    std::vector<SeqPos> pos;
    for (qsizetype i = 0; i < s.gSequence().size(); ++i)
        pos.push_back(firstPeak + SeqPos(i) * 10);
    s.setA(SharedArray<SeqSample>(a));
    s.setC(SharedArray<SeqSample>(c));
    s.setG(SharedArray<SeqSample>(g));
    s.setT(SharedArray<SeqSample>(t));
    s.setPosition(SharedArray<SeqPos>(pos));
}

// A dictionary with a value of every kind, shared rows, traces and keys the model does not know.
FactorDic fullDictionary() {
    FactorDic d;
    auto trace = makeRow(QStringLiteral("read 1 (forward)"), "ACGTN-ACGT", 3, -2);
    addTrace(*trace, 60, 2147483000u); // peaks beyond 2^31
    trace->gSequenceDic().color = QByteArray("\x04\x0bstreamtyped", 13);
    auto plain = makeRow(QStringLiteral("clone \xc3\xa9"), "MKV*", 0, 100);
    auto hidden = makeRow(QStringLiteral("hidden"), "GGGCCC", 1, 0);
    hidden->gSequenceDic().direction = -1;
    hidden->gSequenceDic().extras.emplace_back(QStringLiteral("lab"), String::make(QStringLiteral("B-12")));
    // The hidden row is left out here and stands in the middle of the full list below. The plain
    // row therefore has index 1 in one array and 2 in the other, which the checks on shared rows
    // rely on.
    d.gSequenceArray = {trace, plain};
    d.gSuperSeqArray = {trace, hidden, plain};

    auto sel = alxtest::record<SelectionDic>(trace, 4, 9);
    // A key the record has no field for, which must be carried through in its extras.
    sel->extras.emplace_back(QStringLiteral("note"), Number::ofInt(5));
    d.gSelectedDicArray = {sel, alxtest::record<SelectionDic>(plain, 0, 0)};
    auto box = alxtest::record<BoxDic>(trace, 5, 8);
    box->Comment = QStringLiteral("primer site");
    box->Property = 1;
    box->BoxColor = Color::rgb(0.2f, 0.4f, 0.6f, 0.8f);
    box->CommentFit = 3;
    box->StackNumber = 2;
    box->mapDisplay = true;
    box->arrowForward = false;
    box->arrowBackward = true;
    d.gBoxArray = {box, alxtest::record<BoxDic>(plain, 1, 2)};
    auto hit = alxtest::record<FindDic>(plain, 1, 3);
    hit->Identity = QStringLiteral("1.00 (3/3)");
    hit->Comment = QStringLiteral("item");
    hit->Contents = QStringLiteral("MKV");
    hit->direction = QStringLiteral("5'->3'");
    d.gFindDicArrayF = {hit};
    d.gFindDicArrayR = {alxtest::record<FindDic>(trace, 6, 7)};
    // The records in the four delta arrays all name the hidden row, which only gSuperSeqArray
    // lists. They survive reading because being in that array is enough.
    d.gDeltaBoxArray = {alxtest::record<BoxDic>(hidden, 2, 4)};
    d.gDeltaSelectedDicArray = {alxtest::record<SelectionDic>(hidden, 2, 2)};
    d.gDeltaFindDicArrayF = {alxtest::record<FindDic>(hidden, 3, 5)};
    d.gDeltaFindDicArrayR = {alxtest::record<FindDic>(hidden, 1, 1)};

    // Starts from the universal table and changes the name and one count, so a reader that fell
    // back to the standard table would be noticed.
    CodonTableDic mine = CodonTableDic::universal();
    mine.Name = QStringLiteral("Mine");
    mine.Count[5] = 1234567;
    mine.extras.emplace_back(QStringLiteral("Author"), String::make(QStringLiteral("lab")));
    d.gCodonTableArray.push_back(mine);
    d.gCodonTable = 2;

    d.gTheMode = 1;
    d.gBioProperty = 3;
    d.gIdentityMode = 2;
    // 62.5, like 87.25 and 0.75 below, has an exact binary form, so comparing after the round trip
    // is not disturbed by rounding.
    d.gAppointedPercent = 62.5;
    d.gCharPerLine = 60;
    d.gCharSpace = 11;
    d.gNameLocate = 2;
    d.gFindNum1 = 3;
    d.gFindPercent2 = 87.25;
    d.gFindMatrix = 4;
    d.gb0UnCount = false;
    d.bReplaceDot = true;
    d.bIgnoreTab = false;
    d.gFindComp = false;
    d.bBoxCommentUnView = true;
    // This value can also be absent, as OlderFilesLackKeys shows, so a written false must come
    // back as false and not as no value.
    d.bStackArrow = false;
    d.findWithCodeOnlyTerm = true;
    d.PlasmidMapSize = 0.75;
    d.PlasmidMapThickness = 12.0;
    d.gForeColor = Color::white(0.25f, 1);
    Color named;
    named.kind = Color::Named;
    named.catalog = QStringLiteral("System");
    named.name = QStringLiteral("textColor");
    // The named colour owns a second colour of another kind, so reading it has to go one level
    // down.
    named.fallback = std::make_shared<const Color>(Color::white(0));
    d.gSelectedColor = named;
    d.gFindTerm1 = QStringLiteral("ACGT");
    d.gFindTerm2 = QStringLiteral("N");
    Font font;
    font.name = QStringLiteral("Courier");
    font.size = 10.5f;
    d.gAttributeDic.NSFont = font;
    d.gAttributeDic.extras.emplace_back(QStringLiteral("NSKern"), Number::ofReal(0.5));

    // An item-library root whose item carries a row.
    d.gRootDic = LibraryDic::makeRoot(QStringLiteral("All items"));
    // The item gets the row object itself, the one already in both row arrays, and the round trip
    // checks this by comparing pointers.
    d.gRootDic->Array[0]->Array.push_back(LibraryDic::makeSequenceItem(trace, true));
    d.gRootDic->Array[0]->Array[0]->Name = QStringLiteral("read 1");

    d.extras.emplace_back(QStringLiteral("futureKey"), Number::ofInt(7, 'q'));
    return d;
}

// The version affects the writing only, as the reader finds it in the bytes. bytes may be null
// when the caller does not need what was written.
FactorDicReadResult roundTrip(const FactorDic& d, QByteArray* bytes = nullptr, int version = kSequenceClassVersion) {
    const QByteArray b = archiveFactorDic(d, version);
    if (bytes) *bytes = b;
    return unarchiveFactorDic(b);
}

} // namespace

TEST(DocumentArchive, FullDictionaryRoundTrip) {
    const FactorDic d = fullDictionary();
    QByteArray bytes;
    const FactorDicReadResult r = roundTrip(d, &bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // fullDictionary has to set every key the reader looks for. A key it leaves out would be
    // reported as missing here.
    EXPECT_TRUE(r.missingKeys.isEmpty());
    EXPECT_TRUE(r.notes.empty());
    QString why;
    EXPECT_TRUE(sameFactorDic(r.dic, d, &why)) << why.toStdString();
    // Comparing bytes goes further than comparing values: if a shared row came back as two equal
    // objects, the second writing would hold it twice and differ.
    EXPECT_EQ(archiveFactorDic(r.dic), bytes) << "written again, the same bytes";
    EXPECT_EQ(archiveFactorDic(d), bytes) << "the writer is deterministic";

    // Shared rows come back as one object each.
    const FactorDic& b = r.dic;
    // These compare pointers, not contents, so two equal copies of a row would fail.
    EXPECT_EQ(b.gSequenceArray[0], b.gSuperSeqArray[0]);
    EXPECT_EQ(b.gSequenceArray[1], b.gSuperSeqArray[2]);
    EXPECT_EQ(b.gBoxArray[0]->Sequence, b.gSequenceArray[0]);
    EXPECT_EQ(b.gDeltaBoxArray[0]->Sequence, b.gSuperSeqArray[1]);
    EXPECT_EQ(b.gRootDic->Array[0]->Array[0]->Sequence, b.gSequenceArray[0]) << "the library item holds the very row";
    EXPECT_EQ(b.gSequenceArray[0]->Position()[0], 2147483000u);
    EXPECT_EQ(b.gSequenceArray[0]->gStartNumber(), -2);
    // A row is written once: its name appears once in the file.
    EXPECT_EQ(bytes.count("read 1 (forward)"), 1);
}

TEST(DocumentArchive, RecordsOfEitherBuild) {
    // Documents of the other build's record version read back to the same rows.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        // Built afresh for each version, because the peak positions are changed in place below.
        FactorDic d = fullDictionary();
        // Goes through the full list, so that hidden rows are covered as well as shown ones.
        for (const auto& s : d.gSuperSeqArray) {
            if (!s->hasTrace()) continue;
            auto& pos = s->Position().detach();
            // The cast keeps the low 32 bits. The peaks here run from 2147483000 to 2147483090,
            // which fit, so they stay as they are.
            for (auto& p : pos)
                p = SeqPos(quint32(p)); // the 32-bit build's positions
        }
        QByteArray bytes;
        const FactorDicReadResult r = roundTrip(d, &bytes, version);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QString why;
        EXPECT_TRUE(sameFactorDic(r.dic, d, &why)) << why.toStdString();
        // The row remembers the version it was read with, whatever the current one is.
        EXPECT_EQ(r.dic.gSequenceArray[0]->gVersion(), version);
        EXPECT_EQ(archiveFactorDic(r.dic, version), bytes);
    }
}

TEST(DocumentArchive, OlderFilesLackKeys) {
    Dictionary root(true);
    auto rows = std::make_shared<Array>(true);
    auto s = std::make_shared<Sequence>();
    s->gSequence() = "ACGT";
    // Wraps the row so that it is written as a version 0 record, which gVersion must then report.
    rows->items = {std::make_shared<SequenceObject>(s, 0)};
    root.entries = {{keyObject("gSequenceArray"), rows}, {keyObject("gCharPerLine"), Number::ofInt(40)}};
    Encoder e;
    e.encodeRootObject(root);
    const FactorDicReadResult r = unarchiveFactorDic(e.takeBytes());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.dic.gCharPerLine, 40);
    ASSERT_EQ(r.dic.gSequenceArray.size(), 1u);
    EXPECT_EQ(r.dic.gSequenceArray[0]->gVersion(), 0);
    // Absent keys are listed in missingKeys and do not make the read fail.
    for (const char* k :
         {"gSuperSeqArray", "gSelectedDicArray", "gDeltaBoxArray", "gCodonTableArray", "gAttributeDic", "bStackArrow"})
        EXPECT_TRUE(r.missingKeys.contains(QLatin1String(k))) << k;
    EXPECT_FALSE(r.missingKeys.contains(QStringLiteral("gSequenceArray")));
    EXPECT_TRUE(r.dic.gCodonTableArray.empty());
    // No value is kept apart from false or zero, so a caller can tell that the file did not hold
    // the setting.
    EXPECT_FALSE(r.dic.bStackArrow.has_value());
    EXPECT_FALSE(r.dic.PlasmidMapSize.has_value());
}

TEST(DocumentArchive, ValuesOfTheWrongKindAreRefused) {
    struct Case {
        const char* what;
        const char* key;
        ObjectPtr value;
    };
    auto arrayOf = [](ObjectPtr item) {
        auto a = std::make_shared<Array>(true);
        a->items = {item};
        return a;
    };
    auto dicOf = [](const char* k, ObjectPtr v) {
        auto d = std::make_shared<Dictionary>(true);
        d->entries = {{keyObject(k), v}};
        return d;
    };
    // The wrong value sits at different depths: directly under the root, as an item of an array,
    // or as a field inside a record. Each must refuse the whole document.
    const Case cases[] = {
        {"number as text", "gCharPerLine", String::make(QStringLiteral("50"))},
        {"colour as number", "gForeColor", Number::ofInt(1)},
        {"row that is text", "gSequenceArray", arrayOf(String::make(QStringLiteral("ACGT")))},
        {"records not in an array", "gBoxArray", Number::ofInt(0)},
        {"column as text", "gSelectedDicArray", arrayOf(dicOf("charNo", String::make(QStringLiteral("3"))))},
        {"font that is no font", "gAttributeDic", dicOf("NSFont", String::make(QStringLiteral("Helvetica")))},
        {"codon table as text", "gCodonTableArray", arrayOf(String::make(QStringLiteral("Universal")))},
        {"record row that is no row", "gFindDicArrayF", arrayOf(dicOf("Sequence", Number::ofInt(0)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary root(true);
        // The root holds nothing but the wrong value. Missing keys alone are accepted, so the
        // refusal must come from that value.
        root.entries = {{keyObject(c.key), c.value}};
        Encoder e;
        e.encodeRootObject(root);
        const FactorDicReadResult r = unarchiveFactorDic(e.takeBytes());
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.errorKey, QStringLiteral("badDocument"));
        EXPECT_TRUE(r.error.contains(QLatin1String("wrong kind"))) << r.error.toStdString();
    }
    // A file that holds no dictionary at all.
    Encoder e;
    // This is a well-formed archive whose root is a string, and it gets another key than bytes
    // that are no archive at all, such as hello below.
    const String text("not a document", false);
    e.encodeRootObject(text);
    EXPECT_EQ(unarchiveFactorDic(e.takeBytes()).errorKey, QStringLiteral("notDocument"));
    EXPECT_EQ(unarchiveFactorDic(QByteArray("hello")).errorKey, QStringLiteral("badDocument"));
}

TEST(DocumentArchive, RecordsOfRowsNotInTheFileAreDropped) {
    FactorDic d;
    auto shown = std::make_shared<Sequence>();
    auto stray = std::make_shared<Sequence>(); // held by a record only
    d.gSequenceArray = {shown};
    d.gSuperSeqArray = {shown};
    // The first box must stay while the second goes, so the reader drops single records and not
    // the whole array.
    d.gBoxArray = {alxtest::record<BoxDic>(shown, 1, 2), alxtest::record<BoxDic>(stray, 1, 2)};
    d.gDeltaSelectedDicArray = {alxtest::record<SelectionDic>(stray, 0, 0)};
    d.gFindDicArrayF = {std::make_shared<FindDic>()}; // no row at all
    const FactorDicReadResult r = roundTrip(d);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.dic.gBoxArray.size(), 1u);
    EXPECT_EQ(r.dic.gBoxArray[0]->Sequence, r.dic.gSequenceArray[0]);
    EXPECT_TRUE(r.dic.gDeltaSelectedDicArray.empty());
    EXPECT_TRUE(r.dic.gFindDicArrayF.empty());
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].key, QStringLiteral("droppedRecords"));
    // One note covers all arrays together: one box, one selection and one hit with no row make 3.
    EXPECT_TRUE(r.notes[0].detail.contains(QLatin1String("3 ")));
}

TEST(DocumentArchive, ARowListedTwiceIsShownOnce) {
    FactorDic d;
    const SequencePtr a = makeRow(QStringLiteral("a"), "ACGT", 0, 0), b = makeRow(QStringLiteral("b"), "TTGA", 0, 0);
    // Each array has one repeat, the first row here and the second row in the array below, so the
    // note counts 2 in all. A row standing once in each array is no repeat.
    d.gSequenceArray = {a, b, a};
    d.gSuperSeqArray = {a, b, b};
    const FactorDicReadResult r = roundTrip(d);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.dic.gSequenceArray.size(), 2u);
    EXPECT_NE(r.dic.gSequenceArray[0], r.dic.gSequenceArray[1]);
    // The first place of a repeated row is the one kept, so the order stays a, b.
    EXPECT_EQ(r.dic.gSequenceArray[0]->gSequenceName(), QStringLiteral("a"));
    EXPECT_EQ(r.dic.gSuperSeqArray.size(), 2u);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].key, QStringLiteral("droppedRecords"));
    EXPECT_TRUE(r.notes[0].detail.contains(QLatin1String("2 ")));
}

// Rows listed in an order far from the one they were read in, with and without a repeat far from its first.
TEST(DocumentArchive, ARepeatIsFoundInAnyOrderOfTheRows) {
    std::vector<SequencePtr> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back(makeRow(QStringLiteral("r%1").arg(i), "ACGT", 0, 0));
    FactorDic d;
    d.gSuperSeqArray = rows; // read in this order
    // 7 and 300 have no common factor, so each row is listed exactly once. The order runs 0, 7, 14
    // up to 294, then starts again at 1, 8 and so on.
    for (int i = 0; i < 300; ++i)
        d.gSequenceArray.push_back(rows[size_t((i * 7) % 300)]); // stretches of rising order that interleave
    // Row 150 already stands at index 150, since 150 * 7 % 300 is 150, so this repeat comes 150
    // places after its first.
    d.gSequenceArray.push_back(rows[150]);
    const FactorDicReadResult r = roundTrip(d);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.dic.gSequenceArray.size(), 300u);
    EXPECT_EQ(r.dic.gSuperSeqArray.size(), 300u);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_TRUE(r.notes[0].detail.startsWith(QLatin1String("1 "))) << r.notes[0].detail.toStdString();

    // Now the rows are read in falling order, and the repeat is taken away again. With each row
    // listed once, an unusual order alone must not give a note.
    std::reverse(d.gSuperSeqArray.begin(), d.gSuperSeqArray.end());
    d.gSequenceArray.pop_back();
    const FactorDicReadResult none = roundTrip(d);
    ASSERT_TRUE(none.ok()) << none.error.toStdString();
    EXPECT_EQ(none.dic.gSequenceArray.size(), 300u);
    EXPECT_TRUE(none.notes.empty());
}

TEST(DocumentArchive, ControlBytesInResiduesAreLeftOutWithTheirPeaks) {
    FactorDic d;
    // The lengths are given because both literals hold a zero byte, at which a plain C string
    // would end.
    const SequencePtr plain = makeRow(QStringLiteral("plain"), QByteArray("AC\0G\x1bT\r\n-", 9), 0, 0);
    const SequencePtr read = makeRow(QStringLiteral("read"), QByteArray("A\0CG\x7f", 5), 0, 0);
    addTrace(*read, 60, 5); // peaks 5, 15, 25, 35, 45
    d.gSequenceArray = {plain, read};
    d.gSuperSeqArray = {plain, read};
    const FactorDicReadResult r = roundTrip(d);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.dic.gSequenceArray[0]->gSequence(), QByteArray("ACGT-"));
    EXPECT_EQ(r.dic.gSequenceArray[1]->gSequence(), QByteArray("ACG"));
    // The zero byte was second and 0x7f was fifth, so their peaks 15 and 45 go with them. Keeping
    // them would shift the later peaks against their residues.
    EXPECT_EQ(r.dic.gSequenceArray[1]->Position().values(), (std::vector<SeqPos>{5, 25, 35}));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].key, QStringLiteral("nonResidues"));
    // Counted over both rows: four bytes in the first (zero, escape, carriage return, line feed)
    // and two in the second.
    EXPECT_TRUE(r.notes[0].detail.startsWith(QLatin1String("6 "))) << r.notes[0].detail.toStdString();
}
