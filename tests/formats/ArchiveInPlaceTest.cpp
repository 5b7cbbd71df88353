// Rows read from the archive's bytes in place against the same archive read as objects first: the same
// document, the same notes and the same alert, on good, random, crafted, damaged and cut files.
#include "formats/DocumentArchive.h"
#include "formats/ReaderSupport.h"
#include "platform/archive/Encoder.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace arc;

namespace {

// Reads the same archive bytes in two ways and requires the same outcome. expectSameReads calls
// unarchiveFactorDic with its last argument true and then false, compares the two reports as the
// strings built by describe, and then the documents with sameFactorDic. The bytes come from random
// documents written at several versions, from hand-built archives whose objects are shared or of
// an unexpected kind, and from files cut short or altered in a few bytes. The random cases draw
// from fixed seeds, so a failure named by its round can be run again, but one more draw in the
// generator changes the cases after it.
QString describe(const FactorDicReadResult& r) {
    QStringList notes;
    for (const Diagnostic& n : r.notes)
        notes << n.key + QLatin1Char('|') + n.detail + QLatin1Char('|') + n.technical;
    QStringList missing(r.missingKeys.begin(), r.missingKeys.end());
    // Sorted so that the two reads are compared by which keys are missing, not by the order in
    // which each lists them.
    missing.sort();
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(r.errorKey, r.error, r.errorDetail, notes.join(QLatin1Char(';')), missing.join(QLatin1Char(',')))
        .arg(r.cancelled);
}

// Reads the bytes both ways; true when they agree. what names the case in a failure.
void expectSameReads(const QByteArray& bytes, const QString& what) {
    const FactorDicReadResult inPlace = unarchiveFactorDic(bytes, {}, true);
    const FactorDicReadResult objects = unarchiveFactorDic(bytes, {}, false);
    // ASSERT_EQ returns from this helper only, so a difference here skips the comparison of the
    // documents, and the calling loop still goes on to its next case.
    ASSERT_EQ(describe(inPlace), describe(objects)) << what.toStdString();
    QString difference;
    EXPECT_TRUE(sameFactorDic(inPlace.dic, objects.dic, &difference))
        << what.toStdString() << ": " << difference.toStdString();
}

// A document of random rows (traces, colours, dates, facts the model does not know, control bytes, negative
// numbers) with selections, boxes and hits on them; some rows are listed in one array only, some twice.
FactorDic randomDocument(std::mt19937& rng) {
    // Gives 0 to n - 1, and n must be above zero because of the remainder. As a condition, pick(4)
    // holds about three times in four and !pick(4) about once in four.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    FactorDic d;
    const QString dates[] = {QStringLiteral("2026-12-26 18:05:47 +0000"), QStringLiteral("2001-01-01 00:00:00 -0130")};
    // At least one row, so the later all[pick(rows)] has an element to take and pick is not given
    // zero.
    const int rows = 1 + pick(12);
    SequenceArray all;
    for (int i = 0; i < rows; ++i) {
        auto s = std::make_shared<Sequence>(dates[pick(2)]);
        s->gSequenceName() = pick(4) ? QStringLiteral("row %1").arg(i) : QStringLiteral("r\u00e9gion %1 \u03b1").arg(i);
        QByteArray residues;
        // About two rows in three stay under 40 residues, the others may reach 299, and a length
        // of 0 gives an empty row.
        const int length = pick(3) ? pick(40) : pick(300); // longer rows reach past the 64-byte scans
        for (int k = 0; k < length; ++k)
            residues.append(pick(30) ? "ACGT-N*?"[pick(8)] : "\t\x1b\r\n\x7f"[pick(5)]);
        s->gSequence() = residues;
        s->setgFrontSpace(SeqInt(pick(3) ? pick(20) : -pick(5)));
        // Either 0 to 999 or -1 to -1000, so both signs come up about equally often.
        s->setgStartNumber(SeqInt(pick(2) ? pick(1000) : -pick(1000) - 1));
        SequenceDic& dic = s->gSequenceDic();
        // One of -1, 0 and 1. Three rows in four keep the value the row was made with.
        if (!pick(4)) dic.direction = pick(3) - 1;
        if (!pick(5)) dic.date.reset();
        // The length is given because the four bytes hold a zero, at which a plain C string would
        // end. Repeating gives 4, 8 or 12 bytes.
        if (!pick(4)) dic.color = QByteArray("\x04\x0b\x00\xff", 4).repeated(1 + pick(3));
        if (!pick(4)) {
            auto nested = std::make_shared<Dictionary>(true);
            nested->entries.emplace_back(keyObject("depth"), Number::ofReal(0.5 * pick(9), 'd'));
            nested->entries.emplace_back(keyObject("tag"), String::make(QStringLiteral("t%1").arg(pick(3)), false));
            dic.extras.emplace_back(QStringLiteral("lab"), nested);
        }
        if (!pick(5)) dic.extras.emplace_back(QStringLiteral("raw"), std::make_shared<Data>(QByteArray(pick(6), 'x')));
        if (!pick(4)) {
            auto counts = std::make_shared<Dictionary>(false);
            // 4000000000 is above the signed 32-bit limit and 65000 below it is above the signed
            // 16-bit one, so a reader that took either as signed would get a negative number.
            counts->entries.emplace_back(keyObject("wide"), Number::ofUInt(4000000000u + unsigned(pick(9)), 'I'));
            counts->entries.emplace_back(keyObject("short"), Number::ofUInt(65000u, 'S'));
            counts->entries.emplace_back(keyObject("real"), Number::ofReal(pick(2) ? 0.25 : 7.0, 'f'));
            dic.extras.emplace_back(QStringLiteral("counts"), counts);
        }
        if (!pick(3)) {
            // May be 0, which gives a trace whose four channels are empty.
            const qint64 samples = pick(30);
            dic.waveSamples = samples;
            dic.version = 2 + pick(2);
            std::vector<SeqSample> ch[4];
            for (auto& c : ch)
                for (qint64 j = 0; j < samples; ++j)
                    c.push_back(SeqSample(pick(3000) - 100));
            std::vector<SeqPos> pos;
            // One position for each residue byte, control bytes included. The added 1 keeps pick
            // from getting zero when there are no samples, and lets a position equal the sample
            // count, one past the last sample.
            for (qsizetype j = 0; j < s->gSequence().size(); ++j)
                pos.push_back(SeqPos(pick(int(samples) + 1)));
            s->setA(SharedArray<SeqSample>(ch[0]));
            s->setC(SharedArray<SeqSample>(ch[1]));
            s->setG(SharedArray<SeqSample>(ch[2]));
            s->setT(SharedArray<SeqSample>(ch[3]));
            s->setPosition(SharedArray<SeqPos>(pos));
        }
        // all keeps every row, while the two arrays below draw separately. A row may thus be in
        // both, in one or in neither, and the records made later can name a row that no array
        // lists.
        all.push_back(s);
        if (pick(5)) d.gSuperSeqArray.push_back(s);
        if (pick(4)) d.gSequenceArray.push_back(s);
    }
    // Adds a row chosen from all of them, so it is a repeat only if that row was listed already.
    if (!pick(4)) d.gSequenceArray.push_back(all[size_t(pick(rows))]);
    for (int k = pick(6); k > 0; --k) {
        // The first number runs from -3 to 26 and the second from 0 to 29, so a box may begin
        // before the row or end before it begins.
        auto box = alxtest::record<BoxDic>(all[size_t(pick(rows))], pick(30) - 3, pick(30));
        if (pick(2)) box->Comment = all[size_t(pick(rows))]->gSequenceName();
        if (pick(2)) box->Property = pick(4);
        d.gBoxArray.push_back(box);
    }
    for (int k = pick(4); k > 0; --k) {
        auto hit = alxtest::record<FindDic>(all[size_t(pick(rows))], pick(20), pick(20));
        // The words direction here and date below are also names of facts in a row, so the same
        // text turns up both as a key and as a value.
        hit->direction = pick(2) ? QStringLiteral("5'->3'") : QStringLiteral("direction");
        hit->Contents = QStringLiteral("date");
        d.gFindDicArrayF.push_back(hit);
    }
    for (int k = pick(3); k > 0; --k)
        d.gSelectedDicArray.push_back(alxtest::record<SelectionDic>(all[size_t(pick(rows))], pick(9), pick(9)));
    d.gCharPerLine = 10 + pick(90);
    return d;
}

// A row as its archive holds it, with the name, residues and facts objects given, so that a test can make
// two rows, or a row and a record, hold one object.
class CraftedRow final : public Object {
public:
    CraftedRow(ObjectPtr name, ObjectPtr residues, ObjectPtr facts, qint64 front = 0, qint64 start = 1)
        : name(std::move(name)), residues(std::move(residues)), facts(std::move(facts)), front(front), start(start) {}
    // Gives the class name and version of a stored row, so the readers meet this test class as a
    // Sequence of version 2.
    ClassChain classChain() const override { return {{"Sequence", 2}, {"NSObject", 0}}; }
    // The values carry no names in the stream, so the order of these five calls is the layout:
    // name, residues, front space, start number, facts. Changing it would make a different record,
    // not a crafted row.
    void encodeWithCoder(Encoder& coder) const override {
        coder.encodeObject(name);
        coder.encodeObject(residues);
        coder.encodeInt('q', front);
        coder.encodeInt('q', start);
        coder.encodeObject(facts);
    }
    // Kept as plain object pointers so that a number can stand where a string belongs, or one
    // object can serve two rows.
    ObjectPtr name, residues, facts;
    qint64 front, start;
};

// Keeps the entries in the order given and does not look for repeated keys.
std::shared_ptr<Dictionary> dictionary(std::vector<std::pair<const char*, ObjectPtr>> entries) {
    auto d = std::make_shared<Dictionary>(true);
    for (auto& [k, v] : entries)
        d->entries.emplace_back(keyObject(k), std::move(v));
    return d;
}

// A document whose two arrays hold the given rows, with records and root keys added by the caller.
QByteArray documentOf(const std::vector<ObjectPtr>& rows, std::vector<std::pair<const char*, ObjectPtr>> more = {}) {
    auto array = std::make_shared<Array>(true);
    array->items = rows;
    // Both keys get the very same array object, so each row is listed in both places. The two go
    // in front of the caller's entries, which may hold these rows again inside boxes and hits.
    more.insert(more.begin(), {{"gSequenceArray", array}, {"gSuperSeqArray", array}});
    Encoder coder;
    coder.encodeRootObject(*dictionary(std::move(more)));
    return coder.takeBytes();
}

// Takes UTF-8, so the two bytes \xc3\xa9 in a literal become one character beyond ASCII.
ObjectPtr text(const char* s) {
    return String::make(QString::fromUtf8(s));
}

} // namespace

TEST(ArchiveInPlace, ExampleAndRandomDocumentsOfEveryVersion) {
    QFile example(alxtest::dataPath(QStringLiteral("../../resources/examples/example.alrx")));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray exampleBytes = example.readAll();
    // Checked on its own first, because two reads that fail in the same way would also count as
    // agreeing.
    ASSERT_TRUE(unarchiveFactorDic(exampleBytes).ok());
    expectSameReads(exampleBytes, QStringLiteral("example"));

    std::mt19937 rng(2812);
    for (int round = 0; round < 150; ++round) {
        const FactorDic d = randomDocument(rng);
        for (int version : {0, 1, 2}) {
            const QByteArray bytes = archiveFactorDic(d, version);
            expectSameReads(bytes, QStringLiteral("round %1, version %2").arg(round).arg(version));
            // The other versions are checked only for agreement between the two reads. This one is
            // also compared with the document it was written from.
            if (version == kSequenceClassVersion) {
                // What was written is what is read, but the bytes the reader leaves out.
                const FactorDicReadResult back = unarchiveFactorDic(bytes);
                ASSERT_TRUE(back.ok()) << back.error.toStdString();
                // The generator puts repeats into gSequenceArray only, so this array must come
                // back with its length and order unchanged.
                ASSERT_EQ(back.dic.gSuperSeqArray.size(), d.gSuperSeqArray.size());
                for (size_t i = 0; i < d.gSuperSeqArray.size(); ++i) {
                    const Sequence& written = *d.gSuperSeqArray[i];
                    // The generator mixes in tabs, escapes, line ends and 0x7f. The expected
                    // residues are the written ones passed through isResidueByte.
                    QByteArray kept;
                    for (char c : written.gSequence())
                        if (isResidueByte(uchar(c))) kept.append(c);
                    EXPECT_EQ(back.dic.gSuperSeqArray[i]->gSequenceName(), written.gSequenceName());
                    EXPECT_EQ(back.dic.gSuperSeqArray[i]->gSequence(), kept);
                    EXPECT_EQ(back.dic.gSuperSeqArray[i]->gStartNumber(), written.gStartNumber());
                }
            }
        }
    }
}

TEST(ArchiveInPlace, ObjectsHeldTwiceReadAlike) {
    const ObjectPtr facts = dictionary({{"direction", Number::ofInt(-1)}, {"date", text("2026-01-02 03:04:05 +0100")}});
    const ObjectPtr name = text("shared name");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    // Two rows hold one facts dictionary; a box's comment is a row's name object; a hit's key is a facts key.
    {
        auto a = std::make_shared<CraftedRow>(name, text("ACGT"), facts);
        auto b = std::make_shared<CraftedRow>(text("b"), text("GG"), facts, -3, -7);
        auto box = dictionary({{"Sequence", a},
                               {"charNo", Number::ofInt(1)},
                               {"charNo2", Number::ofInt(2)},
                               {"Comment", name},
                               {"Property", Number::ofInt(1)}});
        auto boxes = std::make_shared<Array>(true);
        boxes->items = {box};
        auto hit = dictionary({{"Sequence", b},
                               {"charNo", Number::ofInt(0)},
                               {"charNo2", Number::ofInt(1)},
                               {"direction", text("5'->3'")}});
        auto hits = std::make_shared<Array>(true);
        hits->items = {hit};
        // The checks at the end of this test read cases[0], so this case has to stay first.
        cases.push_back(
            {"shared facts, name and key", documentOf({a, b}, {{"gBoxArray", boxes}, {"gFindDicArrayF", hits}})});
    }
    // A row's name, residues or facts that are another row's other part, or no string at all.
    {
        auto a = std::make_shared<CraftedRow>(text("a"), text("ACGT"), facts);
        // The second row's name is the first row's residues object and the other way round. Each
        // string is thus met in one role and then again in the other.
        auto b = std::make_shared<CraftedRow>(a->residues, a->name, facts);
        cases.push_back({"name and residues swapped", documentOf({a, b})});
        // Each unexpected kind gets a document of its own, so that a refusal of one cannot hide
        // how the next is read.
        auto c = std::make_shared<CraftedRow>(text("c"), Number::ofInt(3), facts);
        cases.push_back({"residues that are a number", documentOf({c})});
        auto e = std::make_shared<CraftedRow>(text("e"), text("AC"), name);
        cases.push_back({"facts that are a string", documentOf({e})});
        auto f = std::make_shared<CraftedRow>(text("f"), text("AC"), dictionary({{"date", Number::ofInt(1)}}));
        cases.push_back({"a date that is a number", documentOf({f})});
        auto g = std::make_shared<CraftedRow>(text("g"), text("AC"), dictionary({{"color", text("red")}}));
        cases.push_back({"a colour that is text", documentOf({g})});
        auto h = std::make_shared<CraftedRow>(text("h"), text("AC"), dictionary({{"waveSamples", text("5")}}));
        cases.push_back({"a sample count that is text", documentOf({h})});
        auto i = std::make_shared<CraftedRow>(text("h\xc3\xa9"), text("A\xc3\xa9"), facts);
        cases.push_back({"residues beyond ASCII", documentOf({i})});
    }
    // Facts that hold dictionaries holding earlier ones, a long way down, and a root key that holds them.
    {
        std::vector<ObjectPtr> rows;
        ObjectPtr inner = dictionary({{"depth", Number::ofInt(0)}});
        auto chain = std::make_shared<Array>(true);
        for (int k = 1; k <= 2000; ++k) {
            // Each step wraps the dictionary before it, so the last one, with depth 2000, leads
            // through 2000 links down to depth 0. A reader that goes down one call per link is put
            // under strain here.
            inner = dictionary({{"depth", Number::ofInt(k)}, {"next", inner}});
            chain->items.push_back(inner);
            // Gives ten rows, at 200, 400 and on to 2000. The chain of the row made at 400
            // contains the whole chain of the row made at 200.
            if (k % 200 == 0)
                rows.push_back(std::make_shared<CraftedRow>(text("deep"), text("AC"),
                                                            dictionary({{"lab", inner}, {"date", text("d")}})));
        }
        // The root key lists the 2000 wrapping dictionaries again, so objects first met inside
        // facts are also needed outside the rows.
        cases.push_back({"facts holding facts", documentOf(rows, {{"futureKey", chain}})});
    }
    for (const Case& c : cases)
        expectSameReads(c.bytes, QString::fromUtf8(c.what));

    // The shared objects stay shared where the model shares them, and every value is as written.
    const FactorDicReadResult r = unarchiveFactorDic(cases[0].bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.dic.gSequenceArray.size(), 2u);
    const Sequence& b = *r.dic.gSequenceArray[1];
    EXPECT_EQ(b.gFrontSpace(), -3);
    EXPECT_EQ(b.gStartNumber(), -7);
    // These facts are the object that the first row holds too, so the values must survive a second
    // use of it.
    EXPECT_EQ(b.gSequenceDic().direction, -1);
    EXPECT_EQ(b.gSequenceDic().date, QStringLiteral("2026-01-02 03:04:05 +0100"));
    ASSERT_EQ(r.dic.gBoxArray.size(), 1u);
    EXPECT_EQ(r.dic.gBoxArray[0]->Comment, QStringLiteral("shared name"));
    ASSERT_EQ(r.dic.gFindDicArrayF.size(), 1u);
    EXPECT_EQ(r.dic.gFindDicArrayF[0]->direction, QStringLiteral("5'->3'"));
}

TEST(ArchiveInPlace, DamagedAndCutFilesGiveTheSameAlert) {
    std::mt19937 rng(2826);
    std::vector<QByteArray> sources;
    // The first two sources use the current row version and the third uses version 1, so cuts and
    // damage fall on both layouts.
    for (int k = 0; k < 3; ++k)
        sources.push_back(archiveFactorDic(randomDocument(rng), k == 2 ? 1 : kSequenceClassVersion));
    const QDir corpus(alxtest::dataPath(QStringLiteral("../../fuzz/corpus/fuzz_archive")));
    // A directory that does not exist gives an empty list, and then only the three generated
    // sources are used.
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sources.push_back(f.readAll());
        expectSameReads(sources.back(), name);
    }
    for (size_t s = 0; s < sources.size(); ++s) {
        const QByteArray& source = sources[s];
        // Takes every proper beginning of the file, from no bytes at all to one byte short of the
        // end.
        for (qsizetype n = 0; n < source.size(); ++n)
            expectSameReads(source.left(n), QStringLiteral("source %1 cut at %2").arg(s).arg(n));
        for (int round = 0; round < 300; ++round) {
            // Each round starts again from the whole source, so damage does not build up. One to
            // three bytes are replaced, though a new byte may happen to equal the old one.
            QByteArray damaged = source;
            for (int k = 1 + int(rng() % 3); k > 0; --k)
                damaged[int(rng() % unsigned(damaged.size()))] = char(rng());
            expectSameReads(damaged, QStringLiteral("source %1, damage %2").arg(s).arg(round));
        }
    }
}
