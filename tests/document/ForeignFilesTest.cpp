// Opening and inserting trace, ClustalW, text and older-format files.
#include "document/MyDocument.h"
#include "support/ReaderFixtures.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// The two peaks, 1 and 2, match the two letters of "AC", and both fall inside the three values
// held by each stored row. The fixture sets no name, so a row read from it has to take its name
// from the file.
Scf smallScf() {
    Scf s;
    s.stored[0] = {10, 0, 65516};
    s.stored[1] = {1, 0, 0};
    s.stored[2] = {0, 0, 5};
    s.stored[3] = {3, 1, 0};
    s.peaks = {1, 2};
    s.bases = "AC";
    return s;
}

// The five PLOC positions match the five PBAS letters one to one. They run from 0 to 2, inside the
// three samples of each DATA item, so a change to one list needs the others checked.
std::vector<Item> smallAbif() {
    std::vector<Item> items;
    for (quint32 k = 9; k <= 12; ++k)
        items.push_back(shorts("DATA", k, {1, 2, 3}));
    items.push_back(chars("PBAS", 1, "GATTA"));
    items.push_back(shorts("PLOC", 1, {0, 1, 1, 2, 2}));
    return items;
}

// The two blanks before "TTGA" are deliberate: once the file is open they show up as a front space
// of 2.
OldFile smallOld() {
    OldFile f;
    f.rows = {{"old", "  TTGA", 11, true}};
    f.boxes = {{1, 2, "kept"}};
    return f;
}

// Two blocks hold the same two rows, so a reader must join them by name. Then x is "AC--GG" and y
// is "-CGTTT", and the line with the star must not become a row.
const QByteArray kAln = "CLUSTAL W\n\n\nx       AC--\ny       -CGT\n        * \n\nx       GG\ny       TT\n";

// The fixture is built anew for each test, so the settings and the files written by one test do
// not reach another.
class ForeignFiles : public ::testing::Test {
protected:
    void SetUp() override { MyDocument::initialize(*defaults); }
    // Opening for writing truncates, so a second write to the same name replaces the file. The
    // bytes are flushed when f goes out of scope, before the caller can use the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The reader is chosen by typeForPath, which is given just the path. A refused file gives
    // null, and the reasons are left in alerts.
    std::unique_ptr<MyDocument> open(const QString& path, std::vector<Diagnostic>* alerts) {
        auto doc = std::make_unique<MyDocument>(*defaults);
        if (!doc->readFromFile(path, MyDocument::typeForPath(path), alerts)) return nullptr;
        return doc;
    }
    static QStringList names(const SequenceArray& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r->gSequenceName();
        return out;
    }
    static QStringList keys(const std::vector<Diagnostic>& alerts) {
        QStringList out;
        for (const Diagnostic& d : alerts)
            out << d.key;
        return out;
    }

    PrivateDefaults defaults;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ForeignFiles, EachTypeOpensIntoRows) {
    struct Case {
        const char* file;
        QByteArray bytes;
        QStringList rows;
    };
    const Case cases[] = {{"read.scf", scfBytes(smallScf()), {"read"}},
                          {"read.ab1", abifBytes(smallAbif()), {"read"}},
                          {"pair.aln", kAln, {"x", "y"}},
                          {"old.alcq", oldBytes(smallOld()), {"old"}},
                          {"reads.fas", ">p\nAC\n>q\nGT\n", {"p", "q"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh list per case keeps one file's alerts from failing the next.
        std::vector<Diagnostic> alerts;
        auto doc = open(write(QString::fromLatin1(c.file), c.bytes), &alerts);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(alerts.empty()) << keys(alerts).join(QLatin1Char(' ')).toStdString();
        const FactorDic& d = doc->factorDic();
        EXPECT_EQ(names(d.gSequenceArray), c.rows);
        // The rows are shared pointers, so this asks for the same row objects in the same order,
        // not for equal copies.
        EXPECT_EQ(d.gSuperSeqArray, d.gSequenceArray);
    }
    // The files written in the loop are still in the folder and are opened again for the checks
    // that fit one type.
    std::vector<Diagnostic> alerts;
    auto old = open(dir.filePath(QStringLiteral("old.alcq")), &alerts);
    EXPECT_EQ(old->factorDic().gCharSpace, 8) << "the older format brings its layout";
    EXPECT_EQ(old->factorDic().gSequenceArray[0]->gFrontSpace(), 2);
    EXPECT_EQ(old->factorDic().gBoxArray.size(), 1u);
    auto scf = open(dir.filePath(QStringLiteral("read.scf")), &alerts);
    EXPECT_TRUE(scf->factorDic().gSequenceArray[0]->hasTrace());
}

TEST_F(ForeignFiles, WrongFilesAlertAndChangeNothing) {
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* alert;
    };
    QByteArray cutOld = oldBytes(smallOld());
    cutOld.chop(3);
    // The 60 bytes end inside the 128-byte SCF header. Taking four bytes off kAln removes " TT"
    // and the line end, so the last line keeps the name y but has no residues.
    const Case cases[] = {{"text.scf", "ACGTACGT\n", "noSCFFile"},
                          {"text.ab1", "ACGTACGT\n", "noABIFFile"},
                          {"cut.scf", scfBytes(smallScf()).left(60), "noSCFFile"},
                          {"cut.alcq", cutOld, "noOldFile"},
                          {"cut.aln", kAln.left(kAln.size() - 4), "alnCutShort"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = write(QString::fromLatin1(c.file), c.bytes);
        std::vector<Diagnostic> alerts;
        EXPECT_FALSE(open(path, &alerts));
        EXPECT_EQ(keys(alerts), QStringList{QString::fromLatin1(c.alert)});
    }

    // Reverting to a file that has gone bad keeps the document.
    const QString path = write(QStringLiteral("later.scf"), scfBytes(smallScf()));
    std::vector<Diagnostic> alerts;
    auto doc = open(path, &alerts);
    ASSERT_TRUE(doc);
    // Holding the pointer keeps the row alive, so the comparison at the end cannot be met by a new
    // row at a reused address.
    const SequencePtr row = doc->factorDic().gSequenceArray.at(0);
    // The path stays the same and its contents are replaced, so the revert reads bytes that are no
    // trace.
    write(QStringLiteral("later.scf"), "no longer a trace");
    EXPECT_FALSE(doc->revertToSaved(&alerts));
    EXPECT_EQ(keys(alerts).last(), QStringLiteral("noSCFFile"));
    ASSERT_EQ(doc->factorDic().gSequenceArray.size(), 1u);
    EXPECT_EQ(doc->factorDic().gSequenceArray[0], row);
}

TEST_F(ForeignFiles, InsertAppendsWhatEachFileHolds) {
    std::vector<Diagnostic> alerts;
    auto doc = open(write(QStringLiteral("base.fas"), ">base\nAAAA\n"), &alerts);
    ASSERT_TRUE(doc);
    QByteArray cutOld = oldBytes(smallOld());
    // One missing byte is enough for the whole older-format file to be refused, including rows and
    // boxes that come before the cut.
    cutOld.chop(1);
    const QStringList files = {write(QStringLiteral("read.SCF"), scfBytes(smallScf())),
                               write(QStringLiteral("bad.ab1"), "not a trace"),
                               write(QStringLiteral("one.aln"), kAln),
                               write(QStringLiteral("two.ALN"), kAln),
                               write(QStringLiteral("cut.alcq"), cutOld),
                               write(QStringLiteral("good.alcq"), oldBytes(smallOld()))};
    // Refused files sit between good ones on purpose: each adds its alert, and the files after it
    // are still inserted in list order.
    doc->insertFiles(files, &alerts);
    const FactorDic& d = doc->factorDic();
    EXPECT_EQ(names(d.gSequenceArray), (QStringList{"base", "read", "x", "y", "x", "y", "old"}))
        << "rows merge by name only within one ClustalW file";
    EXPECT_EQ(d.gSuperSeqArray.size(), d.gSequenceArray.size());
    EXPECT_EQ(keys(alerts), (QStringList{"noABIFFile", "noOldFile"}));
    EXPECT_EQ(d.gBoxArray.size(), 1u) << "the cut file added no box range";
    EXPECT_EQ(d.gSequenceArray[2]->gSequence(), "AC--GG");
    // The joined row is "-CGTTT". Its leading gap is counted as front space and dropped from the
    // letters, while the inner gaps of x stay in the sequence.
    EXPECT_EQ(d.gSequenceArray[3]->gSequence(), "CGTTT");
    EXPECT_EQ(d.gSequenceArray[3]->gFrontSpace(), 1);

    // The trace row carries the file's date.
    const Sequence& trace = *d.gSequenceArray[1];
    EXPECT_EQ(trace.gSequenceDic().direction, 1);
    const QFileInfo info(files[0]);
    // Some file systems record no birth time, and then the modification time is expected instead.
    // The text is compared to the minute, so what follows the minutes is left open.
    QDateTime when = info.birthTime();
    if (!when.isValid() || when.toSecsSinceEpoch() < 0) when = info.lastModified();
    EXPECT_TRUE(trace.gSequenceDic().date->startsWith(when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))))
        << trace.gSequenceDic().date->toStdString();

    // A single undo takes out the six inserted rows together, although they came from four files.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(names(doc->factorDic().gSequenceArray), QStringList{"base"});
}

TEST_F(ForeignFiles, TracesAreKnownByTheirBytesWhateverTheirName) {
    const std::pair<const char*, QByteArray> traces[] = {{"ABIF", abifBytes(smallAbif())},
                                                         {"SCF", scfBytes(smallScf())}};
    const char* fileNames[] = {"r.ab1", "r.abi", "r.fsa",  "r.scf", "r.AB1", "r.aln",
                               "r.txt", "r.fas", "r.alrx", "r.dat", "r"};
    for (const auto& [type, bytes] : traces)
        for (const char* name : fileNames) {
            SCOPED_TRACE(std::string(type) + " as " + name);
            // Removing the folder deletes the folder itself too, so it is made again. Starting
            // empty keeps r.ab1 and r.AB1 apart even where file names ignore case.
            QDir(dir.path()).removeRecursively();
            QDir().mkpath(dir.path());
            const QString path = write(QString::fromLatin1(name), bytes);
            EXPECT_EQ(MyDocument::typeForFile(path), QString::fromLatin1(type));
            std::vector<Diagnostic> alerts;
            auto doc = std::make_unique<MyDocument>(*defaults);
            ASSERT_TRUE(doc->readFromFile(path, MyDocument::typeForFile(path), &alerts));
            ASSERT_EQ(doc->factorDic().gSequenceArray.size(), 1u);
            EXPECT_TRUE(doc->factorDic().gSequenceArray[0]->hasTrace());
            EXPECT_TRUE(alerts.empty());
        }

    // Text named as a trace follows its bytes; bytes that say nothing keep the name's reader and its alert.
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* type;
    };
    // Bytes overrule the name in the first two cases, where text carries a trace suffix.
    // "ACGTACGT" has no telling start, so .ab1 stays ABIF, and fasta.aln and clustal.txt keep the
    // type of their suffix.
    for (const Case& c : {Case{"fasta.ab1", ">p\nACGT\n", "TEXT"}, Case{"clustal.scf", kAln, "clustalW"},
                          Case{"plain.ab1", "ACGTACGT\n", "ABIF"}, Case{"fasta.aln", ">p\nACGT\n", "clustalW"},
                          Case{"clustal.txt", kAln, "TEXT"}, Case{"fasta.doc", ">p\nAC\n", "TEXT"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(MyDocument::typeForFile(write(QString::fromLatin1(c.file), c.bytes)), QString::fromLatin1(c.type));
    }
    std::vector<Diagnostic> alerts;
    // The same file is refused through typeForPath and opens through typeForFile, so the choice of
    // lookup decides the result.
    EXPECT_TRUE(open(dir.filePath(QStringLiteral("fasta.ab1")), &alerts) == nullptr) << "opened by name: refused";
    auto doc = std::make_unique<MyDocument>(*defaults);
    const QString fasta = dir.filePath(QStringLiteral("fasta.ab1"));
    ASSERT_TRUE(doc->readFromFile(fasta, MyDocument::typeForFile(fasta), &alerts));
    EXPECT_EQ(names(doc->factorDic().gSequenceArray), QStringList{QStringLiteral("p")});

    // Inserting: a trace under any name is read as one.
    const QString fsa = write(QStringLiteral("ins.fsa"), abifBytes(smallAbif()));
    const QString odd = write(QStringLiteral("ins.bin"), scfBytes(smallScf()));
    // The refusal above left its alert in the list, which must be emptied before the insert can be
    // checked for none.
    alerts.clear();
    doc->insertFiles({fsa, odd}, &alerts);
    EXPECT_TRUE(alerts.empty());
    // Row 0 is still p from the FASTA text, and the two traces follow it in the order they were
    // given.
    ASSERT_EQ(doc->factorDic().gSequenceArray.size(), 3u);
    EXPECT_TRUE(doc->factorDic().gSequenceArray[1]->hasTrace());
    EXPECT_TRUE(doc->factorDic().gSequenceArray[2]->hasTrace());
}
