// SCF and ABIF readers: hand-built files for each rule, then the real files of the installed
// packages against independent readers (Biopython's raw tags, io_lib's trace_dump).
#include "formats/TraceReaders.h"
#include "support/ReaderFixtures.h"
#include "support/TestSupport.h"
#include "support/TraceDump.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// Checks the SCF and ABIF readers by building byte images in memory, letting each test bend one
// part, and comparing the rows, alerts and failure flag that come back. Hand-made inputs start
// mostly from secondDifferences or fiveBases and are packed by scfBytes or abifBytes. The tests at
// the end take installed files, fill a reference from an outside program and hand both to
// expectTrace; they skip when the files or tools they need are absent. Sample and peak arrays of
// different types are widened to qint64 by wide, so one comparison serves them and signs and wraps
// stay visible.
template <typename T> std::vector<qint64> wide(const SharedArray<T>& a) {
    return std::vector<qint64>(a.begin(), a.end());
}

// ---- SCF ----

Scf secondDifferences(int sampleSize) {
    // Each channel holds three stored values that the reader has to sum twice: 10, 0, -20 gives
    // 10, 10, -10 and then 10, 20, 10.
    Scf s;
    s.sampleSize = sampleSize;
    // A negative difference is stored in two's complement of the sample width, so -20 is 236 in
    // one byte and 65516 in two.
    const quint32 minus20 = sampleSize == 1 ? 256 - 20 : 65536 - 20;
    s.stored[0] = {10, 0, minus20};
    s.stored[1] = {1, 0, 0};
    s.stored[2] = {0, 0, 5};
    // The one channel that falls below zero: 3, 1, -20 sums to 3, 4, -16 and then to 3, 7, -9,
    // which has to wrap.
    s.stored[3] = {3, 1, minus20};
    s.peaks = {1, 2};
    s.bases = "AC";
    return s;
}

} // namespace

TEST(ScfReader, SecondDifferencesDecodeInTheSampleWidth) {
    struct Case {
        int sampleSize;
        std::vector<qint64> a, t;
    };
    // One-byte samples come back 16 times larger, and the wrap happens before the scaling: -9
    // becomes 247, and 247 * 16 is 3952, or 4096 - 144. In two bytes -9 is 65527, unscaled.
    for (const Case& c : {Case{1, {160, 320, 160}, {48, 112, 4096 - 144}}, Case{2, {10, 20, 10}, {3, 7, 65536 - 9}}}) {
        SCOPED_TRACE(c.sampleSize);
        const RowsRead r = readSCFData(scfBytes(secondDifferences(c.sampleSize)), QStringLiteral("read"));
        ASSERT_FALSE(r.failed);
        ASSERT_EQ(r.rows.size(), 1u);
        const Sequence& s = *r.rows[0];
        EXPECT_EQ(wide(s.A()), c.a);
        EXPECT_EQ(wide(s.C()), (std::vector<qint64>{c.sampleSize == 1 ? 16 : 1, 2 * (c.sampleSize == 1 ? 16 : 1),
                                                    3 * (c.sampleSize == 1 ? 16 : 1)}));
        EXPECT_EQ(wide(s.T()), c.t) << "the sums wrap in the sample width";
        EXPECT_EQ(s.gSequence(), "AC");
        EXPECT_EQ(wide(s.Position()), (std::vector<qint64>{1, 2}));
        // Counts the samples of a channel, not the calls: three here against two bases.
        EXPECT_EQ(s.gSequenceDic().waveSamples, 3);
        EXPECT_EQ(s.gSequenceDic().version, 3);
        EXPECT_EQ(s.gSequenceName(), QStringLiteral("read"));
    }
}

TEST(ScfReader, VersionTwoRecordsAndScale) {
    Scf s;
    s.version = '2';
    s.sampleSize = 1;
    // Version 2 keeps plain samples, so nothing may be summed: 1, 200 comes back as 16, 3200.
    s.stored[0] = {1, 200};
    s.stored[1] = {2, 0};
    s.stored[2] = {3, 0};
    s.stored[3] = {4, 255};
    // 70000 does not fit in 16 bits, so it shows that peaks are read in full width. It also lies
    // beyond the two samples, and the row is still accepted without an alert.
    s.peaks = {0, 1, 70000};
    s.bases = "GT-";
    const RowsRead r = readSCFData(scfBytes(s), QStringLiteral("v2"));
    ASSERT_EQ(r.rows.size(), 1u);
    const Sequence& row = *r.rows[0];
    EXPECT_EQ(wide(row.A()), (std::vector<qint64>{16, 3200}));
    EXPECT_EQ(wide(row.C()), (std::vector<qint64>{32, 0}));
    EXPECT_EQ(wide(row.G()), (std::vector<qint64>{48, 0}));
    EXPECT_EQ(wide(row.T()), (std::vector<qint64>{64, 4080}));
    EXPECT_EQ(row.gSequence(), "GT-");
    EXPECT_EQ(wide(row.Position()), (std::vector<qint64>{0, 1, 70000}));
    EXPECT_EQ(row.gSequenceDic().version, 2);
    EXPECT_TRUE(r.alerts.empty());

    // The same values as two-byte samples: 255 stays 255 where the one-byte form gave 4080, so the
    // factor follows the sample size.
    s.sampleSize = 2;
    const RowsRead two = readSCFData(scfBytes(s), QStringLiteral("v2"));
    EXPECT_EQ(wide(two.rows[0]->T()), (std::vector<qint64>{4, 255})) << "2-byte samples are not scaled";
}

TEST(ScfReader, FiveHundredBasesReadTheirCharactersAfterEightBytesEach) {
    // SCF 3 puts all peak indexes first, 4 bytes each, then 4 probability bytes per base, then the
    // characters. With 500 bases the letters begin 500 * 8 = 4000 bytes into the base section, and
    // a wrong stride would return other bytes.
    Scf s = secondDifferences(2);
    s.bases.clear();
    s.peaks.clear();
    for (int i = 0; i < 500; ++i) {
        s.bases.append("ACGT"[i % 4]);
        // Peaks cycle through 0, 1, 2 to stay inside the three samples.
        s.peaks.push_back(quint32(i % 3));
    }
    const RowsRead r = readSCFData(scfBytes(s), QStringLiteral("long"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]->gSequence(), s.bases);
    EXPECT_EQ(r.rows[0]->Position().size(), 500u);
}

TEST(ScfReader, NewerVersionsAlertAndReadAsThree) {
    Scf s = secondDifferences(2);
    // The data are still second differences, so A reads 10, 20, 10 only if an unknown higher
    // version takes the path of version 3.
    s.version = '4';
    const RowsRead r = readSCFData(scfBytes(s), QStringLiteral("new"));
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_EQ(r.alerts.size(), 1u);
    EXPECT_EQ(r.alerts[0].key, QStringLiteral("tooNew"));
    EXPECT_EQ(wide(r.rows[0]->A()), (std::vector<qint64>{10, 20, 10}));
}

TEST(ScfReader, WrongAndCutFilesAreRefused) {
    // No input, a text without the magic number, and a magic number cut short. Each gives no row
    // and exactly one alert.
    for (const QByteArray& bad : {QByteArray(), QByteArray("ACGTACGT\n"), QByteArray(".sc")}) {
        const RowsRead r = readSCFData(bad, QStringLiteral("x"));
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.rows.empty());
        ASSERT_EQ(r.alerts.size(), 1u);
        EXPECT_EQ(r.alerts[0].key, QStringLiteral("noSCFFile"));
    }
    // Every cut of a file before its last needed byte is refused; the spare bytes after the calls are not needed.
    for (const Scf& s : {secondDifferences(1), secondDifferences(2)}) {
        const QByteArray whole = scfBytes(s);
        // Three spare bytes per base follow the calls. With two bases the last 6 bytes may be
        // missing, so the expected result flips exactly at n == needed.
        const qsizetype needed = whole.size() - 3 * qsizetype(s.bases.size());
        for (qsizetype n = 0; n < whole.size(); ++n) {
            const RowsRead r = readSCFData(whole.left(n), QStringLiteral("cut"));
            ASSERT_EQ(r.failed, n < needed) << n;
            if (r.failed) {
                EXPECT_EQ(r.alerts.back().key, QStringLiteral("noSCFFile"));
            }
        }
    }
    // Counts far beyond the file, and an unknown sample size.
    QByteArray huge = scfBytes(secondDifferences(2));
    // Offset 4 of the SCF header is the sample count. Multiplied by the channels and the sample
    // width, this value passes 32 bits, so a size check done in 32 bits would wrap.
    set32(huge, 4, 0xFFFFFFFFu);
    EXPECT_TRUE(readSCFData(huge, QStringLiteral("x")).failed);
    huge = scfBytes(secondDifferences(2));
    // Offset 12 is the base count, here the largest signed 32-bit value; at 12 bytes a base the
    // total passes 32 bits as well.
    set32(huge, 12, 0x7FFFFFFFu);
    EXPECT_TRUE(readSCFData(huge, QStringLiteral("x")).failed);
    huge = scfBytes(secondDifferences(2));
    // Offset 40 is the sample size in bytes. SCF knows 1 and 2, so 4 must be refused and not
    // treated as either.
    set32(huge, 40, 4);
    EXPECT_TRUE(readSCFData(huge, QStringLiteral("x")).failed);
}

// ---- ABIF ----

namespace {

// A read of five bases whose channel k holds the values 100k + j.
std::vector<Item> fiveBases() {
    // Callers replace and drop items by index, so the order matters: 0 to 3 are DATA 1 to 4, 4 to
    // 7 are DATA 9 to 12, 8 is PBAS and 9 is PLOC.
    std::vector<Item> items;
    for (quint32 k = 1; k <= 4; ++k)
        items.push_back(shorts("DATA", k, {0, 0, 0, 0, 0, 0}));
    // DATA 9 to 12 fill the same four channels as DATA 1 to 4 and win here by coming later; the
    // zeros above would show if they did not.
    for (quint32 k = 9; k <= 12; ++k) {
        std::vector<int> v;
        for (int j = 0; j < 6; ++j)
            v.push_back(int(100 * k + j));
        items.push_back(shorts("DATA", k, v));
    }
    items.push_back(chars("PBAS", 1, "ACGTN"));
    // 65535 would be -1 as a signed short, so it shows that peaks are read unsigned, unlike the
    // samples.
    items.push_back(shorts("PLOC", 1, {1, 2, 3, 4, 65535}));
    return items;
}

RowsRead abif(const std::vector<Item>& items, quint16 version = 101) {
    return readABIFData(abifBytes(items, version), QStringLiteral("read"));
}

} // namespace

TEST(AbifReader, ChannelsCallsAndPeaks) {
    const RowsRead r = abif(fiveBases());
    ASSERT_FALSE(r.failed);
    ASSERT_EQ(r.rows.size(), 1u);
    const Sequence& s = *r.rows[0];
    EXPECT_EQ(s.gSequence(), "ACGTN");
    EXPECT_EQ(wide(s.Position()), (std::vector<qint64>{1, 2, 3, 4, 65535}));
    // No FWO_: channels 1 to 4 are G, A, T, C.
    EXPECT_EQ(wide(s.G()), (std::vector<qint64>{900, 901, 902, 903, 904, 905}));
    // With 100k + j as values, the first sample tells which item a base was taken from: 1000 is
    // the start of DATA 10.
    EXPECT_EQ(wide(s.A()).front(), 1000);
    EXPECT_EQ(wide(s.T()).front(), 1100);
    EXPECT_EQ(wide(s.C()).front(), 1200);
    EXPECT_EQ(s.gSequenceDic().waveSamples, 6);
    EXPECT_EQ(s.gSequenceDic().version, 101);
    EXPECT_TRUE(r.alerts.empty());
}

TEST(AbifReader, DirectoryOrderFwoAndSmallItems) {
    // DATA 9 listed before DATA 1: the later entry wins.
    std::vector<Item> items = fiveBases();
    // The rotation puts DATA 9 to 12 in front, so index 4 now holds DATA 1, and its sevens must
    // replace the 900s for G.
    std::rotate(items.begin(), items.begin() + 4, items.begin() + 8);
    items[4] = shorts("DATA", 1, {7, 7, 7, 7, 7, 7});
    EXPECT_EQ(wide(abif(items).rows[0]->G()).front(), 7);

    // FWO_ (4 bytes, kept in the entry) names the channels.
    items = fiveBases();
    // Lower-case letters count too. DATA 9 to 12 follow the order of the text, so A takes 900, C
    // 1000, G 1100 and T 1200.
    items.push_back(chars("FWO_", 1, "acgt"));
    const RowsRead ordered = abif(items);
    EXPECT_EQ(wide(ordered.rows[0]->A()).front(), 900);
    EXPECT_EQ(wide(ordered.rows[0]->C()).front(), 1000);
    EXPECT_EQ(wide(ordered.rows[0]->G()).front(), 1100);
    EXPECT_EQ(wide(ordered.rows[0]->T()).front(), 1200);
    // AAGT repeats A and lacks C, so the default order applies again and G gets DATA 9.
    items.back() = chars("FWO_", 1, "AAGT");
    EXPECT_EQ(wide(abif(items).rows[0]->G()).front(), 900)
        << "an FWO_ that does not name the four bases is passed over";

    // Calls, peaks and channels of 4 bytes or fewer live in the entries themselves.
    items.clear();
    // Two shorts take exactly 4 bytes, the most that fits in an entry's offset field.
    for (quint32 k = 9; k <= 12; ++k)
        items.push_back(shorts("DATA", k, {int(k), -3}));
    // No set 1 is present, so the calls and peaks of set 2 are used.
    items.push_back(chars("PBAS", 2, "TT"));
    items.push_back(shorts("PLOC", 2, {5, 6}));
    const RowsRead small = abif(items);
    ASSERT_EQ(small.rows.size(), 1u);
    EXPECT_EQ(small.rows[0]->gSequence(), "TT");
    EXPECT_EQ(wide(small.rows[0]->Position()), (std::vector<qint64>{5, 6}));
    EXPECT_EQ(wide(small.rows[0]->G()), (std::vector<qint64>{9, -3})) << "samples are signed";
}

TEST(AbifReader, CallsAndPeaksComeFromOneSet) {
    std::vector<Item> items = fiveBases();
    // PBAS 2 and PLOC 2 before set 1: set 1 only.
    items.insert(items.begin(), {chars("PBAS", 2, "TTTTTTT"), shorts("PLOC", 2, {9, 9, 9, 9, 9, 9, 9})});
    const RowsRead r = abif(items);
    EXPECT_EQ(r.rows[0]->gSequence(), "ACGTN");
    EXPECT_EQ(r.rows[0]->Position().size(), 5u);

    struct Case {
        const char* what;
        std::vector<Item> items;
    };
    std::vector<Case> refused;
    std::vector<Item> mixed = fiveBases();
    // PBAS 1 lacks PLOC 1 and PLOC 2 lacks PBAS 2, so neither set is whole, although the five
    // calls and five peaks would match in number.
    mixed.back() = shorts("PLOC", 2, {1, 2, 3, 4, 5});
    refused.push_back({"PBAS 1 with PLOC 2", mixed});
    std::vector<Item> unequal = fiveBases();
    unequal.back() = shorts("PLOC", 1, {1, 2, 3, 4});
    refused.push_back({"five calls, four peaks", unequal});
    std::vector<Item> channels = fiveBases();
    // Index 6 is DATA 11, cut to three samples while the other channels keep six.
    channels[6] = shorts("DATA", 11, {1, 2, 3});
    refused.push_back({"channels of unequal length", channels});
    std::vector<Item> none = fiveBases();
    // Keeping the first eight items drops PBAS and PLOC and leaves only channels.
    none.resize(8);
    refused.push_back({"no calls", none});
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const RowsRead bad = abif(c.items);
        EXPECT_TRUE(bad.failed);
        EXPECT_TRUE(bad.rows.empty());
        ASSERT_FALSE(bad.alerts.empty());
        EXPECT_EQ(bad.alerts.back().key, QStringLiteral("noABIFFile"));
    }

    // Three channels: the calls without a trace.
    std::vector<Item> three = fiveBases();
    // The higher index goes first, because erasing shifts what follows. DATA 12 and DATA 4 must
    // both go, since either one would fill the fourth channel.
    three.erase(three.begin() + 7);
    three.erase(three.begin() + 3);
    const RowsRead calls = abif(three);
    ASSERT_EQ(calls.rows.size(), 1u);
    EXPECT_EQ(calls.rows[0]->gSequence(), "ACGTN");
    EXPECT_FALSE(calls.rows[0]->hasTrace());
    // Peaks point into the trace, so they are left out with it even though PLOC 1 is in the file.
    EXPECT_TRUE(calls.rows[0]->Position().empty());
}

TEST(AbifReader, NewerVersionsAlertAndReadOn) {
    const RowsRead r = abif(fiveBases(), 200);
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_EQ(r.alerts.size(), 1u);
    EXPECT_EQ(r.alerts[0].key, QStringLiteral("tooNew"));
    // 200 does not fit in a signed byte, so the comparison is with the narrowed value, 200 - 256 =
    // -56.
    EXPECT_EQ(r.rows[0]->gSequenceDic().version, qint8(200));
}

TEST(AbifReader, WrongAndCutFilesAreRefused) {
    EXPECT_EQ(readABIFData("This is a fake trace file\n", QStringLiteral("x")).alerts.at(0).key,
              QStringLiteral("noABIFFile"));
    const QByteArray whole = abifBytes(fiveBases());
    // Unlike the SCF image, this one has no spare bytes: it ends with the directory, so losing
    // even the last byte breaks the final entry.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const RowsRead r = readABIFData(whole.left(n), QStringLiteral("cut"));
        ASSERT_TRUE(r.failed) << n;
        EXPECT_EQ(r.alerts.back().key, QStringLiteral("noABIFFile"));
    }
    // An entry whose data lie past the end, and a directory count beyond the file.
    QByteArray far = whole;
    set32(far, far.size() - 8, 0x7FFFFFF0u); // the PLOC entry's data offset
    EXPECT_TRUE(readABIFData(far, QStringLiteral("x")).failed);
    far = whole;
    // The entry that describes the directory starts at byte 6, and its element count lies 12 bytes
    // further on, at 18.
    set32(far, 18, 0xFFFFFFFFu);
    EXPECT_TRUE(readABIFData(far, QStringLiteral("x")).failed);
}

// ---- the installed packages' files ----

namespace {

const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";
const char* const kEmbossAbi = "/usr/share/EMBOSS/test/data/abiview.abi";

// Returns the content unpacked. A failed gzip or an unreadable file gives an empty array, so empty
// can mean failure.
QByteArray fileBytes(const QString& path) {
    if (path.endsWith(QLatin1String(".gz"))) {
        bool ok = false;
        const QByteArray out = alxtest::runProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}, {}, &ok);
        return ok ? out : QByteArray();
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Reference = alxtest::TraceReference;

std::vector<qint64> numbers(const QJsonArray& a) {
    std::vector<qint64> out;
    for (const auto& v : a)
        out.push_back(qint64(v.toDouble()));
    return out;
}

// Biopython's raw tags: calls and peaks of set 1 (else 2), channels 9 to 12 in the order of FWO_.
bool biopython(const QString& path, Reference* out) {
    // A missing tag raises KeyError before anything is printed, so the caller sees either false or
    // empty bases and takes the file as one without calls.
    static const char* script = R"(
import json, sys
from Bio import SeqIO
raw = SeqIO.read(sys.argv[1], 'abi').annotations['abif_raw']
n = '1' if 'PBAS1' in raw and 'PLOC1' in raw else '2'
order = raw.get('FWO_1', b'GATC').decode()
out = {'bases': raw['PBAS' + n].decode('latin-1'), 'peaks': list(raw['PLOC' + n])}
for k, b in enumerate(order):
    out[b] = list(raw['DATA%d' % (9 + k)])
print(json.dumps(out))
)";
    bool ok = false;
    const QByteArray json =
        alxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, {}, &ok);
    if (!ok) return false;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    out->bases = o.value(QStringLiteral("bases")).toString().toLatin1();
    out->peaks = numbers(o.value(QStringLiteral("peaks")).toArray());
    // The script keys channels by base letter, which undoes the FWO_ order; slots 0 to 3 are A, C,
    // G, T.
    for (int k = 0; k < 4; ++k)
        out->channel[k] = numbers(o.value(QString(QLatin1Char("ACGT"[k]))).toArray());
    return true;
}

using alxtest::traceDump;

// Turns each call other than upper-case A, C, G or T into a dash, the form in which trace_dump
// gives unknown bases, so that N and - compare equal.
QByteArray dashForN(QByteArray bases) {
    for (char& c : bases)
        if (!QByteArray("ACGT").contains(c)) c = '-';
    return bases;
}

// Compares only the number of calls, since the two sides may spell an unknown base differently;
// callers compare the letters themselves. The scale multiplies the reference, not the samples
// read.
void expectTrace(const Sequence& s, const Reference& ref, qint64 scale = 1) {
    EXPECT_EQ(s.gSequence().size(), ref.bases.size());
    EXPECT_EQ(wide(s.Position()), ref.peaks);
    const SharedArray<SeqSample>* ch[4] = {&s.A(), &s.C(), &s.G(), &s.T()};
    for (int k = 0; k < 4; ++k) {
        std::vector<qint64> expected = ref.channel[k];
        for (qint64& v : expected)
            v *= scale;
        EXPECT_EQ(wide(*ch[k]), expected) << "channel "
                                          << "ACGT"[k];
    }
    EXPECT_EQ(s.gSequenceDic().waveSamples, qint64(ref.channel[2].size()));
}

} // namespace

TEST(AbifReader, PackagedFilesMatchBiopython) {
    const QDir dir(QString::fromLatin1(kAbiFolder));
    if (!dir.exists()) GTEST_SKIP() << kAbiFolder << " is missing (python-biopython-doc)";
    int traces = 0, refused = 0;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        const QByteArray bytes = fileBytes(path);
        ASSERT_FALSE(bytes.isEmpty());
        const RowsRead r = readABIFData(bytes, name);
        Reference ref;
        QTemporaryDir tmp;
        const QString plain = tmp.filePath(QStringLiteral("f.ab1"));
        QFile out(plain);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing flushes the bytes to disk before Python opens the file by name.
        out.close();
        // Python starts only for data with the ABIF magic, and ref.bases is looked at only after a
        // successful run.
        if (!bytes.startsWith("ABIF") || !biopython(plain, &ref) || ref.bases.isEmpty()) {
            // Not a trace with calls (a text, a fragment analysis): the reader's alert.
            EXPECT_TRUE(r.failed);
            ASSERT_FALSE(r.alerts.empty());
            EXPECT_EQ(r.alerts.back().key, QStringLiteral("noABIFFile"));
            ++refused;
            continue;
        }
        ASSERT_FALSE(r.failed) << r.alerts.back().detail.toStdString();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0]->gSequence(), ref.bases);
        expectTrace(*r.rows[0], ref);
        ++traces;
    }
    // Lower bounds keep the loop from passing on an empty or thinned folder, while further files
    // may be added.
    EXPECT_GE(traces, 6);
    EXPECT_GE(refused, 3) << "fake.ab1, test_data and the fragment analysis test.fsa";
}

TEST(AbifReader, EmbossFileMatchesTraceDump) {
    if (!QFile::exists(QString::fromLatin1(kEmbossAbi))) GTEST_SKIP() << kEmbossAbi << " is missing (emboss-test)";
    if (alxtest::findProgram(QStringLiteral("trace_dump")).isEmpty()) GTEST_SKIP() << "trace_dump is missing";
    // The reader that takes a path names the row after the file without its suffix, hence abiview
    // below.
    const RowsRead r = readABIFFile(QString::fromLatin1(kEmbossAbi));
    ASSERT_EQ(r.rows.size(), 1u);
    Reference ref;
    ASSERT_TRUE(traceDump(QString::fromLatin1(kEmbossAbi), &ref));
    EXPECT_EQ(r.rows[0]->gSequenceName(), QStringLiteral("abiview"));
    EXPECT_EQ(dashForN(r.rows[0]->gSequence()), ref.bases);
    expectTrace(*r.rows[0], ref);
}

TEST(ScfReader, FilesMadeByMakeScfReadBack) {
    const QDir dir(QString::fromLatin1(kAbiFolder));
    if (!dir.exists()) GTEST_SKIP() << kAbiFolder << " is missing (python-biopython-doc)";
    for (const char* tool : {"makeSCF", "trace_dump"})
        if (alxtest::findProgram(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
    QTemporaryDir tmp;
    QStringList sources = {QString::fromLatin1(kEmbossAbi)};
    for (const char* name : {"310.ab1.gz", "3730.ab1.gz", "empty.ab1.gz"}) {
        // Dropping three characters removes .gz, so 310.ab1.gz is written unpacked as 310.ab1. The
        // file closes when out leaves the loop body, before a reader opens it.
        const QString plain = tmp.filePath(QString::fromLatin1(name).chopped(3));
        QFile out(plain);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fileBytes(dir.filePath(QString::fromLatin1(name))));
        sources << plain;
    }
    struct Form {
        QStringList flags;
        qint64 version;
        qint64 scale; // 1-byte samples are read 16 times larger
    };
    const Form forms[] = {{{QStringLiteral("-2")}, 2, 1},
                          {{QStringLiteral("-3")}, 3, 1},
                          {{QStringLiteral("-8"), QStringLiteral("-2")}, 2, 16},
                          {{QStringLiteral("-8"), QStringLiteral("-3")}, 3, 16}};
    for (const QString& source : sources) {
        // The EMBOSS file is not checked for above, so its absence skips this one source and not
        // the whole test.
        if (!QFile::exists(source)) continue;
        const RowsRead original = readABIFFile(source);
        ASSERT_EQ(original.rows.size(), 1u) << source.toStdString();
        for (const Form& f : forms) {
            SCOPED_TRACE(QString(source + QLatin1Char(' ') + f.flags.join(QLatin1Char(' '))).toStdString());
            // One path serves all forms, so each makeSCF run replaces the file of the run before.
            const QString scf = tmp.filePath(QStringLiteral("made.scf"));
            bool ok = false;
            alxtest::runProgram(QStringLiteral("makeSCF"),
                                f.flags + QStringList{QStringLiteral("-abi"), source, QStringLiteral("-output"), scf},
                                {}, &ok);
            ASSERT_TRUE(ok);
            const RowsRead r = readSCFFile(scf);
            ASSERT_EQ(r.rows.size(), 1u);
            const Sequence& s = *r.rows[0];
            EXPECT_EQ(s.gSequenceDic().version, f.version);
            EXPECT_EQ(dashForN(s.gSequence()), dashForN(original.rows[0]->gSequence()));
            // Calls and peaks must survive the conversion and are held against the ABIF reading.
            // Samples are compared with trace_dump only, because one-byte forms cannot hold the
            // original values.
            EXPECT_EQ(wide(s.Position()), wide(original.rows[0]->Position()));
            Reference ref;
            ASSERT_TRUE(traceDump(scf, &ref));
            EXPECT_EQ(s.gSequence(), ref.bases);
            expectTrace(s, ref, f.scale);
        }
    }
}
