// FASTA, box report and consensus exports, their encoding, and the consensus row.
#include "document/DocumentExport.h"
#include "document/ExportJob.h"
#include "document/MyDocument.h"
#include "model/LibraryDic.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <sys/resource.h>

namespace {

// Makes a row whose residues begin after front empty columns: with front 2, the first residue
// stands in column 3.
SequencePtr row(const QString& name, const char* residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(name);
    s->setgSequence(QByteArray(residues));
    s->setgFrontSpace(SeqInt(front));
    return s;
}

// Row a reads --AC and row b GGTT, so both end at column 4 but a has residues only in columns 3
// and 4.
FactorDic twoRows() {
    FactorDic d;
    d.gSequenceArray = {row(QStringLiteral("a"), "AC", 2), row(QStringLiteral("b"), "GGTT")};
    d.gSuperSeqArray = d.gSequenceArray;
    return d;
}

// Runs the FASTA export into a string. The range 0, 0 means whole rows, asked counts how often the
// space prompt comes up, and status receives the result for tests that expect a cancel.
QString fasta(const FactorDic& d, qint64 from, qint64 to, bool deleteGaps = false,
              SpaceAnswer answer = SpaceAnswer::goFASTA, int* asked = nullptr, ExportStatus* status = nullptr) {
    StringSink out;
    const ExportStatus s = DocumentExport::FASTASequence(
        d, from, to, deleteGaps,
        [&] {
            if (asked) ++*asked;
            return answer;
        },
        out);
    if (status) *status = s;
    return out.result;
}

QByteArray readFile(const QString& path) {
    // A file that cannot be opened reads as empty, so tests that expect no file check for its
    // existence instead.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DocumentExport, FASTATextOfRowsAndColumns) {
    const FactorDic d = twoRows();
    // A whole row shows its front space as gaps; with gaps deleted those go as well.
    EXPECT_EQ(fasta(d, 0, 0), QStringLiteral(">a\n--AC\n\n>b\nGGTT\n\n"));
    EXPECT_EQ(fasta(d, 0, 0, true), QStringLiteral(">a\nAC\n\n>b\nGGTT\n\n"));
    // Columns 2..3: row a shows only column 3; a row with nothing there is left out.
    EXPECT_EQ(fasta(d, 2, 3), QStringLiteral(">a\nA\n\n>b\nGT\n\n"));
    // Columns 1 and 2 are front space in row a, so only b is written, without even a header for a.
    EXPECT_EQ(fasta(d, 1, 2), QStringLiteral(">b\nGG\n\n"));
    // The range is clipped to a row's own columns.
    EXPECT_EQ(DocumentExport::FASTASequenceOf(1, 4, *d.gSequenceArray[0], false), QByteArray("AC"));
    // A range that starts past the last column gives no value at all, which is different from an
    // empty text.
    EXPECT_FALSE(DocumentExport::FASTASequenceOf(5, 9, *d.gSequenceArray[0], false));
    // A slice of gaps only is nothing once the gaps go.
    EXPECT_FALSE(DocumentExport::FASTASequenceOf(0, 0, *row(QStringLiteral("g"), "--", 1), true));
}

TEST(DocumentExport, SpacePromptIsAskedOnceAndCanCancel) {
    FactorDic d;
    d.gSequenceArray = {row(QStringLiteral("clone one"), "AC"), row(QStringLiteral("plain"), "GG"),
                        row(QStringLiteral("clone  two"), "TT")};
    int asked = 0;
    // Each space becomes one underscore, so the double space in the third name turns into two.
    EXPECT_EQ(fasta(d, 0, 0, false, SpaceAnswer::changeSpace, &asked),
              QStringLiteral(">clone_one\nAC\n\n>plain\nGG\n\n>clone__two\nTT\n\n"));
    // Two names contain spaces, but the first answer holds for the whole export.
    EXPECT_EQ(asked, 1);
    asked = 0;
    EXPECT_EQ(fasta(d, 0, 0, false, SpaceAnswer::goFASTA, &asked),
              QStringLiteral(">clone one\nAC\n\n>plain\nGG\n\n>clone  two\nTT\n\n"));
    EXPECT_EQ(asked, 1);
    ExportStatus status{};
    fasta(d, 0, 0, false, SpaceAnswer::cancelFASTA, nullptr, &status);
    EXPECT_EQ(status, ExportStatus::Cancelled);
    // Line breaks in a name would split the header: they become spaces.
    d.gSequenceArray = {row(QStringLiteral("x\ny\rz"), "A")};
    // The spaces that replace the line breaks are kept here because the helper answers goFASTA by
    // default.
    EXPECT_EQ(fasta(d, 0, 0), QStringLiteral(">x y z\nA\n\n"));
}

TEST(DocumentExport, BoxReport) {
    FactorDic d = twoRows();
    d.gTheMode = 1;
    // The box is locked to row a on columns 3 to 4. The report gives the range as 1~2, counted in
    // a's own residues, while the slices below it are cut by column: AC from a and TT from b.
    auto box = alxtest::record<BoxDic>(d.gSequenceArray[0], 3, 4);
    box->Comment = QStringLiteral("primer site");
    d.gBoxArray = {box};
    StringSink out;
    ASSERT_EQ(DocumentExport::boxReport(d, false, {}, out), ExportStatus::Written);
    EXPECT_EQ(out.result, QStringLiteral("Comment       : primer site\nLock sequence : a\nRange         : 1~2\n\n"
                                         ">a\nAC\n\n>b\nTT\n\n\n"));

    // A cancel at the space prompt ends the report and nothing is written.
    d.gSequenceArray[1]->setgSequenceName(QStringLiteral("b b"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    QString error;
    EXPECT_EQ(
        DocumentExport::writeTextExport(
            d, ExportTag::FASTA, path, false, TextEncoding::ShiftJIS, [] { return SpaceAnswer::cancelFASTA; }, &error),
        ExportStatus::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DocumentExport, ShiftJISText) {
    // "\" and "~" stay single bytes (code page 932).
    EXPECT_EQ(toShiftJIS(QStringLiteral("クローン~1\\a")), alxtest::hex("83 4e 83 8d 81 5b 83 93 7e 31 5c 61"));
    // Text that cannot be encoded gives no value, whereas empty text gives an empty array. Callers
    // can tell failure from nothing to write.
    EXPECT_FALSE(toShiftJIS(QStringLiteral("é")));
    EXPECT_EQ(toShiftJIS(QString()), QByteArray());

    FactorDic d;
    d.gSequenceArray = {row(QStringLiteral("クローン"), "ACGT"), row(QStringLiteral("café"), "GG")};
    // The first name encodes without trouble, so the search goes on to the one that does not.
    EXPECT_EQ(DocumentExport::firstTextWithoutShiftJIS(d, ExportTag::FASTA), QStringLiteral("café"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.txt"));
    QString error;
    // Shift JIS cannot hold the name: a failure, no file.
    EXPECT_EQ(DocumentExport::writeTextExport(d, ExportTag::FASTA, path, false, TextEncoding::ShiftJIS, {}, &error),
              ExportStatus::Failed);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The message quotes the text that could not be encoded, so the user can find the row.
    EXPECT_TRUE(error.contains(QStringLiteral("café")));
    // UTF-8, when the user takes it.
    EXPECT_EQ(DocumentExport::writeTextExport(d, ExportTag::FASTA, path, false, TextEncoding::UTF8, {}, &error),
              ExportStatus::Written);
    EXPECT_EQ(QString::fromUtf8(readFile(path)), QStringLiteral(">クローン\nACGT\n\n>café\nGG\n\n"));
}

TEST(DocumentExport, NamesAndExtensions) {
    using namespace DocumentExport;
    // Without a document path the name starts from Untitled.
    EXPECT_EQ(defaultName(ExportTag::FASTA, {}), QStringLiteral("Untitled-FASTA"));
    // Only the last extension is dropped, which leaves the dot in clones.v2 alone.
    EXPECT_EQ(defaultName(ExportTag::Consensus, QStringLiteral("/d/clones.v2.alrx")),
              QStringLiteral("clones.v2-Consensus"));
    EXPECT_EQ(defaultName(ExportTag::Alignment, QStringLiteral("/d/x.alrx")), QStringLiteral("x"));
    EXPECT_EQ(defaultName(ExportTag::PlasmidMap, QStringLiteral("/d/x.alrp")), QStringLiteral("x-scheme"));
    EXPECT_EQ(defaultName(ExportTag::Overview, QStringLiteral("/d/x.alrx")), QStringLiteral("x-Overview"));
    // A tag without a name of its own still gives a usable file name.
    EXPECT_EQ(defaultName(99, QStringLiteral("/d/x.alrx")), QStringLiteral("x-unknown"));
    EXPECT_EQ(withExtension(QStringLiteral("/d/x"), ExportTag::FASTA), QStringLiteral("/d/x.txt"));
    // The extension is compared without regard to case, so .TXT is not doubled.
    EXPECT_EQ(withExtension(QStringLiteral("/d/x.TXT"), ExportTag::FASTA), QStringLiteral("/d/x.TXT"));
    // An extension that belongs to another kind of export is kept as part of the name, and the
    // right one is added after it.
    EXPECT_EQ(withExtension(QStringLiteral("/d/x.txt"), ExportTag::Alignment), QStringLiteral("/d/x.txt.eps"));
}

TEST(DocumentExport, ConsensusExportHasNoGapsAndEmptyTextWritesNothing) {
    FactorDic d;
    d.gSequenceArray = {row(QStringLiteral("a"), "A-G"), row(QStringLiteral("b"), "A-G")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.txt"));
    QString error;
    ASSERT_EQ(DocumentExport::writeTextExport(d, ExportTag::Consensus, path, false, TextEncoding::ShiftJIS, {}, &error),
              ExportStatus::Written);
    // Both rows have a gap in column 2, and the consensus A-G is written without it.
    EXPECT_EQ(readFile(path), QByteArray("AG"));

    // A row of gaps leaves no consensus text. That is reported as Cancelled, not Failed, and no
    // file is made.
    d.gSequenceArray = {row(QStringLiteral("a"), "--")};
    const QString empty = dir.filePath(QStringLiteral("e.txt"));
    EXPECT_EQ(
        DocumentExport::writeTextExport(d, ExportTag::Consensus, empty, false, TextEncoding::ShiftJIS, {}, &error),
        ExportStatus::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(empty));
}

TEST(DocumentExport, AFailedWriteReportsTheCauseAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    {
        // The inner scope closes the file, so the old contents are on disk before the export
        // starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    FactorDic d;
    // One row of 1,048,576 residues is far above the 4096 bytes allowed below.
    d.gSequenceArray = {row(QStringLiteral("a"), QByteArray(1 << 20, 'A').constData())};
    // A file-size limit below the export: the write fails with EFBIG, not with a signal.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
    // export can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const ExportStatus s =
        DocumentExport::writeTextExport(d, ExportTag::FASTA, path, false, TextEncoding::ShiftJIS, {}, &error);
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(s, ExportStatus::Failed);
    EXPECT_FALSE(error.isEmpty());
    // A failed export must not have truncated or replaced what was at the path.
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
}

// EMBOSS reads what we write: names, and residues with the lines joined.
TEST(DocumentExport, SeqretAndDegapseqReadTheExport) {
    const QString seqret = alxtest::findProgram(QStringLiteral("seqret"));
    const QString degapseq = alxtest::findProgram(QStringLiteral("degapseq"));
    if (seqret.isEmpty() || degapseq.isEmpty()) GTEST_SKIP() << "EMBOSS is not on PATH";
    std::mt19937 rng(3);
    FactorDic d;
    for (int i = 0; i < 12; ++i) {
        QByteArray r;
        // The limit is drawn anew on each pass, so a row ends up with at least 300 and at most 599
        // residues.
        for (int j = 0; j < 300 + int(rng() % 300); ++j)
            r += "ACGT-acgtN"[rng() % 10];
        // Names contain spaces and rows start up to 19 columns in, so the exports below cover
        // both.
        d.gSequenceArray.push_back(row(QStringLiteral("clone%1 lane %2").arg(i).arg(i % 3), r.constData(), rng() % 20));
    }
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("full.txt")), nogaps = dir.filePath(QStringLiteral("nogaps.txt"));
    QString error;
    // No prompt is passed although the names have spaces; they are written unchanged, as the
    // comparison of names below shows.
    ASSERT_EQ(DocumentExport::writeTextExport(d, ExportTag::FASTA, full, false, TextEncoding::ShiftJIS, {}, &error),
              ExportStatus::Written);
    ASSERT_EQ(DocumentExport::writeTextExport(d, ExportTag::FASTA, nogaps, true, TextEncoding::ShiftJIS, {}, &error),
              ExportStatus::Written);
    bool ok = false;
    const QByteArray back = alxtest::runProgram(
        seqret,
        {QStringLiteral("-sequence"), QStringLiteral("fasta::") + full, QStringLiteral("-outseq"),
         QStringLiteral("stdout"), QStringLiteral("-osformat2"), QStringLiteral("fasta"), QStringLiteral("-auto")},
        {}, &ok);
    ASSERT_TRUE(ok);
    const QList<QByteArray> records = back.split('>');
    // Splitting at > leaves an empty piece before the first header, hence one more piece than rows
    // and the index shifted by 1.
    ASSERT_EQ(records.size(), qsizetype(d.gSequenceArray.size()) + 1);
    for (size_t i = 0; i < d.gSequenceArray.size(); ++i) {
        const QByteArray& rec = records[qsizetype(i) + 1];
        const qsizetype eol = rec.indexOf('\n');
        EXPECT_EQ(QString::fromLatin1(rec.left(eol)), d.gSequenceArray[i]->gSequenceName());
        // seqret wraps residues over several lines, which have to be joined before they can be
        // compared.
        const QByteArray residues = rec.mid(eol + 1).replace("\n", "");
        EXPECT_EQ(residues, *DocumentExport::FASTASequenceOf(0, 0, *d.gSequenceArray[i], false));
    }
    const QByteArray degapped =
        alxtest::runProgram(degapseq,
                            {QStringLiteral("-sequence"), QStringLiteral("fasta::") + full, QStringLiteral("-outseq"),
                             QStringLiteral("stdout"), QStringLiteral("-auto")},
                            {}, &ok);
    ASSERT_TRUE(ok);
    // Our gapless file goes through seqret so that both sides are wrapped in the same way and can
    // be compared byte for byte.
    const QByteArray ours =
        alxtest::runProgram(seqret,
                            {QStringLiteral("-sequence"), QStringLiteral("fasta::") + nogaps, QStringLiteral("-outseq"),
                             QStringLiteral("stdout"), QStringLiteral("-auto")},
                            {}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours, degapped);
}

// A fresh document on private defaults for each test, without rows until the test adds them.
class ConsensusRow : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
    }
    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
};

TEST_F(ConsensusRow, InsertedFirstWithTheBoxesAsOneUndoStep) {
    FactorDic& d = doc->factorDic();
    // Row r1 fills columns 5 to 10 and r2 columns 8 to 12, so they overlap in 8 to 10.
    d.gSequenceArray = {row(QStringLiteral("r1"), "aCGTAC", 4), row(QStringLiteral("r2"), "GTAAA", 7)};
    d.gSuperSeqArray = d.gSequenceArray;
    d.bUpperLower = false;
    auto box = alxtest::record<BoxDic>(d.gSequenceArray[1], 3, 9);
    // A box on column 0 lies outside the residues. It is not copied to the consensus row, which is
    // why three boxes are expected below and not four.
    auto nameBox = alxtest::record<BoxDic>(d.gSequenceArray[0], 0, 0);
    d.gBoxArray = {box, nameBox};
    const qsizetype steps = doc->undoCount();

    ASSERT_TRUE(doc->addConsensus());
    const FactorDic& after = doc->factorDic();
    ASSERT_EQ(after.gSequenceArray.size(), 3u);
    const SequencePtr c = after.gSequenceArray[0];
    EXPECT_EQ(after.gSuperSeqArray[0], c);
    EXPECT_EQ(c->gSequenceName(), QStringLiteral("All-Consensus"));
    EXPECT_EQ(c->gFrontSpace(), 4);
    // Columns 5 to 7 come from r1 alone (ACG) and 11 to 12 from r2 alone (AA). Where the rows
    // differ the ambiguity codes stand: T and G give K, A and T give W, C and A give M.
    EXPECT_EQ(c->gSequence(), QByteArray("ACGKWMAA"));
    // The lower-case a of r1 counted as A for the consensus, yet the document's own setting is as
    // the test left it.
    EXPECT_FALSE(after.bUpperLower); // the case rule was not written
    ASSERT_EQ(after.gBoxArray.size(), 3u);
    EXPECT_EQ(after.gBoxArray[2]->Sequence, c);
    EXPECT_EQ(after.gBoxArray[2]->charNo, 3);
    EXPECT_EQ(after.gBoxArray[2]->charNo2, 9);
    EXPECT_EQ(doc->undoCount(), steps + 1);

    // One undo takes back the row and its box together.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(doc->factorDic().gSequenceArray.size(), 2u);
    EXPECT_EQ(doc->factorDic().gBoxArray.size(), 2u);
}

TEST_F(ConsensusRow, NamedByTheLibrarysGroupAndNothingWithoutRows) {
    const qsizetype steps = doc->undoCount();
    // Without rows the call fails and leaves no trace: no undo step and no edited mark.
    EXPECT_FALSE(doc->addConsensus());
    EXPECT_EQ(doc->undoCount(), steps);
    EXPECT_FALSE(doc->isDocumentEdited());

    FactorDic& d = doc->factorDic();
    d.gSequenceArray = {row(QStringLiteral("r1"), "ACGT")};
    LibraryDicPtr root = LibraryDic::makeRoot(QStringLiteral("All"));
    auto group = std::make_shared<LibraryDic>();
    group->Name = QStringLiteral("Clones");
    root->Array.push_back(group);
    // The index of the group just added, whatever the root held before. The row is then named
    // after that group instead of All.
    root->rootMemo = qint64(root->Array.size()) - 1;
    d.gRootDic = root;
    ASSERT_TRUE(doc->addConsensus());
    EXPECT_EQ(doc->factorDic().gSequenceArray[0]->gSequenceName(), QStringLiteral("Clones-Consensus"));
}

} // namespace

// The export on its worker: over the snapshot taken at the start, with progress; a cancel in the middle
// writes nothing and leaves an old file at the path whole.
TEST(DocumentExport, JobWritesItsSnapshotAndACancelLeavesNoFile) {
    FactorDic d = twoRows();
    auto box = std::make_shared<BoxDic>();
    box->Sequence = d.gSequenceArray[1];
    box->charNo = 2;
    box->charNo2 = 3;
    d.gBoxArray = {box};
    // The snapshot copies rows and boxes, and each copied box is pointed at the copied row. A box
    // still tied to a live row would bring later edits into the export.
    const std::shared_ptr<const FactorDic> snapshot = DocumentExport::exportSnapshot(d);
    // Later edits of the live rows and boxes do not reach it.
    d.gSequenceArray[1]->setgSequence(QByteArray("CCCC"));
    d.gSequenceArray[1]->setgSequenceName(QStringLiteral("renamed"));
    box->charNo2 = 4;
    ASSERT_EQ(snapshot->gBoxArray.size(), 1u);
    EXPECT_EQ(snapshot->gBoxArray[0]->Sequence, snapshot->gSequenceArray[1]) << "the box names the copied row";
    EXPECT_EQ(snapshot->gBoxArray[0]->charNo2, 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.txt"));
    ExportJob job;
    // Filled by the job's callback and read only after job.wait(), when no more calls can come.
    std::vector<double> progress;
    std::optional<ExportOutcome> done;
    std::mutex m;
    std::condition_variable cv;
    // Stores the outcome under the mutex that waitDone takes, so the two sides may run on
    // different threads.
    auto finished = [&](ExportOutcome o) {
        const std::lock_guard<std::mutex> lock(m);
        done = std::move(o);
        cv.notify_all();
    };
    auto waitDone = [&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a job that finishes before the wait begins; its notification would
        // otherwise be missed.
        cv.wait(lock, [&] { return done.has_value(); });
    };
    ASSERT_TRUE(job.start(
        {snapshot, ExportTag::FASTA, path, false, TextEncoding::ShiftJIS}, {}, [&](double f) { progress.push_back(f); },
        finished));
    waitDone();
    // The outcome is delivered from within the job, so this waits for the job itself to end before
    // its results are read and it is started again.
    job.wait();
    EXPECT_EQ(done->status, ExportStatus::Written);
    // Row b still has its old name and GGTT, not the renamed CCCC of the live document.
    EXPECT_EQ(readFile(path), QByteArray(">a\n--AC\n\n>b\nGGTT\n\n"));
    // Progress is the share of rows done as each row begins: 0 of 2, then 1 of 2.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.5}));

    // Cancelled at the second row (the prompt stands in for the user's press): nothing new is written.
    std::vector<SequencePtr> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(row(QStringLiteral("row %1").arg(i), "ACGT"));
    FactorDic many;
    many.gSequenceArray = rows;
    // Without this, waitDone would return at once with the outcome of the first export.
    done.reset();
    ASSERT_TRUE(job.start(
        {DocumentExport::exportSnapshot(many), ExportTag::FASTA, path, false, TextEncoding::ShiftJIS},
        [&job] {
            // Every name has a space, so the prompt is sure to come up while the export runs,
            // which makes the moment of the cancel the same on each run.
            job.cancel();
            return SpaceAnswer::goFASTA;
        },
        {}, finished));
    waitDone();
    job.wait();
    EXPECT_EQ(done->status, ExportStatus::Cancelled);
    EXPECT_EQ(readFile(path), QByteArray(">a\n--AC\n\n>b\nGGTT\n\n")) << "the old file stays whole";
    // The folder holds only the earlier export, so a temporary file left by the cancelled one
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("j.txt")}) << "no file left over";
}
