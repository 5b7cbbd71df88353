// Open, save and import of documents.
#include "document/MyDocument.h"
#include "platform/archive/Encoder.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Returns the path so that a call can be nested in open(). A file that cannot be opened is
// recorded as a failure but does not end the test.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// An unreadable file gives an empty array, the same as an empty file, so a comparison with
// expected bytes fails instead of crashing.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three rows of eight columns; the second has a gap at index 3, which one test fills to get
// ACGTACGT.
const QByteArray kFasta = ">one\nACGTACGT\n>two\nACG-ACGT\n>three\nTTTTACGA\n";

// Each test gets its own defaults and its own temporary directory, so neither saved layout
// settings nor files carry over to another test.
class NativeDocument : public ::testing::Test {
protected:
    void SetUp() override { MyDocument::initialize(*defaults); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Picks the reader by the file's extension and gives null when reading is refused. The alerts
    // go to the caller's list if there is one and are dropped otherwise.
    std::unique_ptr<MyDocument> open(const QString& file, std::vector<Diagnostic>* alerts = nullptr) {
        auto doc = std::make_unique<MyDocument>(*defaults);
        std::vector<Diagnostic> local;
        if (!doc->readFromFile(file, MyDocument::typeForPath(file), alerts ? alerts : &local)) return nullptr;
        return doc;
    }

    // An edit as the editors make it, inside the undo brackets.
    static void edit(MyDocument& doc, const std::function<void(FactorDic&)>& change) {
        // The change has to lie between these two calls; the tests then expect the document to
        // count as edited and myUndo: to be enabled.
        doc.changeWillOccur();
        change(doc.factorDic());
        doc.changeHadOccur();
    }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
};

} // namespace

TEST_F(NativeDocument, DocumentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    // Extensions are compared without regard to case, and an unknown or absent one gives an empty
    // type.
    for (const Case& c :
         {Case{"a.alrx", "ALRX"}, Case{"a.ALRA", "ALRX"}, Case{"a.alro", "ALRX"}, Case{"a.AlRp", "ALRX"},
          Case{"read.SCF", "SCF"}, Case{"read.ab1", "ABIF"}, Case{"read.abi", "ABIF"}, Case{"read.FSA", "ABIF"}, Case{"x.aln", "clustalW"}, Case{"x.ALCQ", "ALCQ"},
          Case{"x.txt", "TEXT"}, Case{"x.FAS", "TEXT"}, Case{"x.doc", ""}, Case{"noextension", ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MyDocument::typeForPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.type));
    }
    // 7 and -1 are outside the known values 0 to 3 and fall back to alrx.
    for (auto [type, ext] : {std::pair{0, "alrx"}, {1, "alra"}, {2, "alro"}, {3, "alrp"}, {7, "alrx"}, {-1, "alrx"}})
        EXPECT_EQ(MyDocument::extensionForBioProperty(type), QString::fromLatin1(ext));
}

TEST_F(NativeDocument, OpenEditSaveReopen) {
    auto doc = open(writeFile(path("reads.fas"), kFasta));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->factorDic().gSequenceArray.size(), 3u);
    // The shown rows must be the very same objects as the stored ones, in the same order, because
    // shared pointers compare by address.
    EXPECT_EQ(doc->factorDic().gSuperSeqArray, doc->factorDic().gSequenceArray);
    // The edit touches a row, adds a box that points at that row and changes two settings, so the
    // round trip covers shared references as well as plain values.
    edit(*doc, [](FactorDic& d) {
        d.gSequenceArray[1]->gSequence().replace(3, 1, "T");
        auto box = std::make_shared<BoxDic>();
        box->Sequence = d.gSequenceArray[1];
        box->charNo = 2;
        box->charNo2 = 5;
        box->Comment = QStringLiteral("site");
        d.gBoxArray.push_back(box);
        d.gCharPerLine = 40;
        d.gBioProperty = 3;
    });
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(MyDocument::validateMenuItem(QStringLiteral("myUndo:"), doc->menuState()));

    const QString saved = path("reads.alrp");
    QString error;
    ASSERT_TRUE(doc->writeToURL(saved, &error)) << error.toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(MyDocument::validateMenuItem(QStringLiteral("myUndo:"), doc->menuState())) << "no undo after a save";
    // A save drops the undo history, and -1 is the counter's value when there is no position in
    // it.
    EXPECT_EQ(doc->gUndoCounter(), -1);
    const QByteArray first = readFile(saved);
    ASSERT_TRUE(doc->writeToURL(saved, &error));
    EXPECT_EQ(readFile(saved), first) << "saving twice writes the same bytes";

    auto again = open(saved);
    ASSERT_TRUE(again);
    QString why;
    EXPECT_TRUE(sameFactorDic(again->factorDic(), doc->factorDic(), &why)) << why.toStdString();
    EXPECT_EQ(again->factorDic().gSequenceArray[1]->gSequence(), "ACGTACGT");
    // Compares addresses: after reading, the box must refer to the row object in the array and not
    // to a separate copy with equal letters, or later edits of the row would miss the box.
    EXPECT_EQ(again->factorDic().gBoxArray[0]->Sequence, again->factorDic().gSequenceArray[1]);
    EXPECT_FALSE(again->isDocumentEdited());
}

TEST_F(NativeDocument, OlderFilesAreRepaired) {
    // A file without gSuperSeqArray and the parked arrays, with an edited "Universal" and a table of its own.
    arc::Dictionary root(true);
    auto rows = std::make_shared<arc::Array>(true);
    SequenceArray made;
    for (const char* r : {"ACGT", "TTGA"}) {
        auto s = std::make_shared<Sequence>();
        s->gSequence() = r;
        made.push_back(s);
        rows->items.push_back(std::make_shared<SequenceObject>(s, 1));
    }
    // Keeps the built-in name but changes the first amino acid to W, so it can be told apart from
    // the real table.
    CodonTableDic edited = CodonTableDic::universal();
    edited.AA[0] = QStringLiteral("W");
    CodonTableDic mine = CodonTableDic::universal();
    mine.Name = QStringLiteral("Mine");
    // Only these two keys are written; everything else the document needs has to be filled in on
    // opening.
    root.entries = {{arc::keyObject("gSequenceArray"), rows},
                    {arc::keyObject("gCodonTableArray"), codonTablesObject({edited, mine})}};
    arc::Encoder e;
    e.encodeRootObject(root);
    auto doc = open(writeFile(path("old.alrx"), e.takeBytes()));
    ASSERT_TRUE(doc);
    const FactorDic& d = doc->factorDic();
    ASSERT_EQ(d.gSequenceArray.size(), 2u);
    EXPECT_EQ(d.gSuperSeqArray, d.gSequenceArray) << "all rows shown, in order";
    EXPECT_TRUE(d.gDeltaBoxArray.empty() && d.gSelectedDicArray.empty());
    ASSERT_EQ(d.gCodonTableArray.size(), 3u);
    // The W from the file is gone: its Universal gives way to the built-in table. The file's own
    // table Mine is kept behind it, and the vertebrate mitochondrial table is added, which makes
    // three out of the two stored.
    EXPECT_EQ(d.gCodonTableArray[0], CodonTableDic::universal()) << "the stored table wins";
    EXPECT_EQ(d.gCodonTableArray[1].Name, QStringLiteral("Mine"));
    EXPECT_EQ(d.gCodonTableArray[2], CodonTableDic::mitochondrialVertebrate());
}

// Two kinds of failure are told apart by their alert key: badDocument for bytes that cannot be
// decoded, notDocument for a sound archive whose root is not a dictionary.
TEST_F(NativeDocument, BadNativeFilesOpenNothing) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* key;
    };
    arc::Encoder e;
    e.encodeRootObject(arc::String("text", false));
    const QByteArray notDic = e.takeBytes();
    // The first 200 bytes of a real archive, so the start looks right and the failure comes from
    // the missing rest.
    const QByteArray truncated = archiveFactorDic(FactorDic{}).left(200);
    for (const Case& c :
         {Case{"not an archive", "hello world", "badDocument"}, Case{"no dictionary", notDic, "notDocument"},
          Case{"cut short", truncated, "badDocument"}, Case{"empty", QByteArray(), "badDocument"}}) {
        SCOPED_TRACE(c.what);
        std::vector<Diagnostic> alerts;
        EXPECT_FALSE(open(writeFile(path("bad.alrx"), c.bytes), &alerts));
        // Exactly one alert per failed file, so the user is not told twice.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].key, QString::fromLatin1(c.key));
    }
    // Opening into an existing document leaves it as it was.
    auto doc = open(writeFile(path("reads.fas"), kFasta));
    ASSERT_TRUE(doc);
    std::vector<Diagnostic> alerts;
    // The type is given outright, so the native reader runs on junk. The three rows and the old
    // file name must survive, which means nothing may be replaced before reading has succeeded.
    EXPECT_FALSE(doc->readFromFile(writeFile(path("bad.alrx"), "junk"), QStringLiteral("ALRX"), &alerts));
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 3u);
    EXPECT_EQ(doc->fileName(), path("reads.fas"));
}

TEST_F(NativeDocument, ImportedDocumentsTakeANativeName) {
    auto doc = open(writeFile(path("read.fas"), kFasta));
    ASSERT_TRUE(doc);
    // The new name is taken when the window first becomes key, not on opening: read.fas turns into
    // read.alrx, and a later save goes there.
    doc->windowDidBecomeKey();
    EXPECT_EQ(doc->fileName(), path("read.alrx"));
    EXPECT_EQ(doc->fileType(), QStringLiteral("ALRX"));
    // No read.alrx exists yet, so a save would replace nothing. The write below creates it, and
    // that is what makes the second document ask.
    EXPECT_FALSE(doc->saveNeedsConfirmation());
    QString error;
    ASSERT_TRUE(doc->writeToURL(doc->fileName(), &error));
    EXPECT_EQ(readFile(path("read.fas")), kFasta) << "the imported file is never written";

    // A native name that is already taken is not replaced without asking.
    auto other = open(path("read.fas"));
    other->windowDidBecomeKey();
    EXPECT_TRUE(other->saveNeedsConfirmation());

    // Native documents keep their own extension.
    doc->factorDic().gBioProperty = 1;
    // Type 1 goes with the extension alra. Reopened and made key, such a file must keep its name
    // instead of being moved to alrx.
    ASSERT_TRUE(doc->writeToURL(path("prot.alra"), &error));
    auto native = open(path("prot.alra"));
    native->windowDidBecomeKey();
    EXPECT_EQ(native->fileName(), path("prot.alra"));
}

// Covers one call with four files: a native document, a text file and two that add no rows.
// Everything it brings in must go again with a single undo.
TEST_F(NativeDocument, InsertFilesIsOneUndoStep) {
    auto doc = open(writeFile(path("base.fas"), ">base\nAAAA\n"));
    ASSERT_TRUE(doc);
    // A native document with a box, and a text file.
    FactorDic other;
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = QStringLiteral("native");
    row->gSequence() = "CCCC";
    other.gSequenceArray = {row};
    other.gSuperSeqArray = {row};
    auto box = std::make_shared<BoxDic>();
    box->Sequence = row;
    box->charNo = 1;
    box->charNo2 = 2;
    other.gBoxArray = {box};
    other.gCharPerLine = 7;
    writeFile(path("other.alrx"), archiveFactorDic(other));
    writeFile(path("more.fas"), ">more\nGGGG\n");
    writeFile(path("skip.doc"), "ignored");
    // Inserting is stricter about extensions than opening: with this mixed-case one the file adds
    // no row and raises no alert, just like skip.doc.
    writeFile(path("mixed.Fas"), ">mixed\nTTTT\n");
    std::vector<Diagnostic> alerts;
    doc->insertFiles({path("other.alrx"), path("more.fas"), path("skip.doc"), path("mixed.Fas")}, &alerts);
    const FactorDic& d = doc->factorDic();
    QStringList names;
    for (const auto& s : d.gSequenceArray)
        names << s->gSequenceName();
    EXPECT_EQ(names, (QStringList{"base", "native", "more"}));
    EXPECT_EQ(d.gSuperSeqArray.size(), 3u);
    ASSERT_EQ(d.gBoxArray.size(), 1u);
    // The inserted box must still point at its own row, which now sits at index 1 behind base.
    EXPECT_EQ(d.gBoxArray[0]->Sequence, d.gSequenceArray[1]);
    EXPECT_EQ(d.gCharPerLine, 50) << "settings of the inserted document are not taken";
    EXPECT_TRUE(alerts.empty());

    // One step takes back both inserted rows and the box, leaving only base.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 1u);
    EXPECT_TRUE(doc->factorDic().gBoxArray.empty());
}

// Saving has a side effect beyond the file: layout settings also go into the defaults, from which
// the next new document starts.
TEST_F(NativeDocument, SaveCopiesTheLayoutIntoTheDefaults) {
    auto doc = std::make_unique<MyDocument>(*defaults);
    FactorDic& d = doc->factorDic();
    d.gHMargin = 22;
    d.gCharPerLine = 33;
    d.gAppointedPercent = 75.5;
    d.bReplaceDot = true;
    d.gIdentityColor = Color::rgb(0.5f, 0.25f, 1);
    Font f;
    f.name = QStringLiteral("Courier");
    f.size = 9;
    d.gAttributeDic.NSFont = f;
    d.gCodonTableArray[0].AA[1] = QStringLiteral("X");
    d.gCodonTable = 1;
    QString error;
    ASSERT_TRUE(doc->writeToURL(path("layout.alrx"), &error));

    // This document is made from the same defaults and never opens layout.alrx, so any value it
    // shares with the saved one came through the defaults.
    MyDocument fresh(*defaults);
    const FactorDic& n = fresh.factorDic();
    EXPECT_EQ(n.gHMargin, 22);
    EXPECT_EQ(n.gCharPerLine, 33);
    // 75.5 loses its fraction on the way through the defaults and comes back as 75.
    EXPECT_EQ(n.gAppointedPercent, 75.0) << "the defaults hold the percent as an integer";
    EXPECT_TRUE(n.bReplaceDot);
    EXPECT_EQ(n.gIdentityColor, Color::rgb(0.5f, 0.25f, 1));
    EXPECT_EQ(n.gAttributeDic.NSFont->name, QStringLiteral("Courier"));
    EXPECT_EQ(n.gCodonTableArray[0].AA[1], QStringLiteral("X"));
    // Table 1 was active in the saved document, yet a new one starts with 0: a save passes on the
    // edited tables but not the choice among them.
    EXPECT_EQ(n.gCodonTable, 0) << "the active table always comes from the defaults";
}

TEST_F(NativeDocument, FailedSaveKeepsTheOldFileAndTheChanges) {
    auto doc = open(writeFile(path("reads.fas"), kFasta));
    ASSERT_TRUE(doc);
    const QString target = path("reads.alrx");
    QString error;
    ASSERT_TRUE(doc->writeToURL(target, &error));
    const QByteArray before = readFile(target);
    // 5000 more letters make the file far larger than the 1024 bytes allowed below, so the second
    // save must fail partway.
    edit(*doc, [](FactorDic& d) { d.gSequenceArray[0]->gSequence().append(QByteArray(5000, 'A')); });
    ASSERT_TRUE(doc->isDocumentEdited());
    const qint64 undoBefore = doc->undoCount();

    // A disk that fills up: the process may write no more than a few bytes per file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards. With SIGXFSZ ignored, a write beyond the limit returns an error instead of
    // ending the process.
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = doc->writeToURL(target, &error);
    // Restored before any check runs, because the limit holds for the whole process and would also
    // cut off other files it writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target), before) << "the old file is whole";
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->undoCount(), undoBefore) << "the history is kept";
    EXPECT_TRUE(MyDocument::validateMenuItem(QStringLiteral("myUndo:"), doc->menuState()));
    // The two files are reads.fas and reads.alrx; a leftover from the failed save would make it
    // three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    // A folder that may not be written (not for root, whom permissions do not stop).
    if (geteuid() != 0) {
        QDir(dir.path()).mkdir(QStringLiteral("locked"));
        const QString locked = path("locked");
        // Without write permission the folder can still be entered, but no file can be created in
        // it.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(doc->writeToURL(locked + QStringLiteral("/x.alrx"), &error));
        EXPECT_TRUE(doc->isDocumentEdited());
        // Write permission comes back so that the temporary directory can be emptied and removed
        // at the end.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The source is made old and read-only before it is opened; a save that carried over its
// attributes would produce a file dated 2000 that its owner cannot write.
TEST_F(NativeDocument, SavedFilesDoNotTakeTheSourcesAttributes) {
    const QString source = writeFile(path("old.fas"), kFasta);
    const utimbuf past{946684800, 946684800}; // 2000-01-01
    ASSERT_EQ(utime(QFile::encodeName(source).constData(), &past), 0);
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner));
    auto doc = open(source);
    ASSERT_TRUE(doc);
    QString error;
    const QString target = path("copy.alrx");
    ASSERT_TRUE(doc->writeToURL(target, &error)) << error.toStdString();
    const QFileInfo info(target);
    // Ten minutes of slack absorb clock granularity and a slow run, while a date copied from the
    // source would still fail by years.
    EXPECT_GT(info.lastModified(), QDateTime::currentDateTime().addSecs(-600));
    EXPECT_TRUE(info.permissions() & QFileDevice::WriteOwner);
}
