/*
 * Checks that reverse complementing a row, or part of one, carries along its trace channels, peak
 * positions, boxes and search hits. The lower tests call `_revComWave` on a single row with a
 * start and a length; the others call `revAndComp` on a document with selected columns, which also
 * moves the records. Synthetic traces from `traceRow` make each sample's origin readable from its
 * value, and a randomized test applies the operation twice and expects the start state back. The
 * last tests compare against the external programs revseq and trace_dump, and fail when those are
 * not installed.
 */
#include "analysis/ReverseComplement.h"

#include "analysis/NucleotideCode.h"
#include "formats/TraceReaders.h"
#include "views/ViewFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;
using namespace ReverseComplement;

namespace {

// Each channel is a ramp with its own offset, so a value names both its channel and its sample:
// 3049 is sample 49 of T. This holds while a trace has at most 1000 samples.
SequencePtr traceRow(const char* residues, std::vector<SeqPos> peaks, qint64 samples) {
    SequencePtr s = row("t", residues);
    s->gSequenceDic().waveSamples = samples;
    const size_t n = size_t(samples);
    std::vector<SeqSample> a(n), c(n), g(n), t(n);
    for (qint64 x = 0; x < samples; ++x) {
        a[size_t(x)] = x;
        c[size_t(x)] = 1000 + x;
        g[size_t(x)] = 2000 + x;
        t[size_t(x)] = 3000 + x;
    }
    s->setA(SharedArray<SeqSample>(a));
    s->setC(SharedArray<SeqSample>(c));
    s->setG(SharedArray<SeqSample>(g));
    s->setT(SharedArray<SeqSample>(t));
    s->setPosition(SharedArray<SeqPos>(std::move(peaks)));
    return s;
}

} // namespace

TEST(ReverseComplement, WholeTraceReadFlipsWithoutAQuestion) {
    // With 50 samples a peak p moves to 49 - p and the list is reversed, so the last peak, 45,
    // becomes the first, 4.
    SequencePtr s = traceRow("ACGTN", {5, 15, 25, 35, 45}, 50);
    int questions = 0;
    // The callback counts and agrees, so the flip would succeed even if a question were asked;
    // only the counter shows that a whole row raises none.
    ASSERT_TRUE(_revComWave(*s, 0, 5, [&](const QString&) { return ++questions, true; }));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(s->gSequence(), QByteArray("NACGT"));
    EXPECT_EQ(s->gSequenceDic().direction, -1);
    EXPECT_EQ(s->Position().values(), (std::vector<SeqPos>{4, 14, 24, 34, 44})); // (n - 1) - p, reversed
    EXPECT_EQ(s->A()[0], 3049);                                                  // T[n - 1]
    EXPECT_EQ(s->G()[10], 1039);                                                 // C[n - 1 - 10]
    // A second flip without a callback must restore direction, peaks and channels.
    ASSERT_TRUE(_revComWave(*s, 0, 5));
    EXPECT_EQ(s->gSequenceDic().direction, 1);
    EXPECT_EQ(s->Position().values(), (std::vector<SeqPos>{5, 15, 25, 35, 45}));
    EXPECT_EQ(s->A()[0], 0);
}

TEST(ReverseComplement, PartOfARowAsksAndMirrorsWithinItsInterval) {
    // A part of a plain row raises one question and a part of a row with traces raises two.
    // Refusing either one cancels the whole operation.
    struct Case {
        bool trace;
        std::vector<bool> answers;
        int asked;
        bool done;
    } cases[] = {
        {false, {true}, 1, true},
        {false, {false}, 1, false},
        {true, {true, true}, 2, true},
        {true, {true, false}, 2, false},
    };
    for (const Case& c : cases) {
        SequencePtr s = c.trace ? traceRow("AACGTT", {10, 20, 30, 40, 50, 60}, 70) : row("r", "AACGTT");
        // An independent copy, needed because the row is changed in place; a refused question must
        // leave it equal to this.
        const SequencePtr before = s->copyWithZone();
        size_t k = 0;
        // `answers` has to hold one entry for each question asked, because `k` indexes it without
        // a bounds check.
        const bool done = _revComWave(*s, 1, 3, [&](const QString&) { return c.answers[k++]; });
        EXPECT_EQ(int(k), c.asked);
        EXPECT_EQ(done, c.done);
        if (!done) {
            EXPECT_TRUE(s->sameContents(*before));
            continue;
        }
        // Start 1 and length 3 select "ACG", whose reverse complement "CGT" goes back between "A"
        // and "TT". The direction stays 1 because only a whole row changes strand.
        EXPECT_EQ(s->gSequence(), QByteArray("ACGTTT"));
        EXPECT_EQ(s->gSequenceDic().direction, 1);
        if (c.trace) {
            // Interval from the midpoint 15 to the midpoint 45: peaks 20, 30, 40 mirror to 40, 30, 20.
            EXPECT_EQ(s->Position().values(), (std::vector<SeqPos>{10, 20, 30, 40, 50, 60}));
            // Within the interval sample x trades places with 60 - x, so A at 15 takes T at 45.
            // Sample 14 lies just outside and keeps its value.
            EXPECT_EQ(s->A()[15], 3045);
            EXPECT_EQ(s->A()[14], 14);
            EXPECT_EQ(s->T()[45], 15);
        }
    }
}

TEST(ReverseComplement, BadPeaksAreClampedNotUnderflowed) {
    // Peaks out of order and past the last sample, and a channel shorter than the sample count.
    SequencePtr s = traceRow("ACGT", {30, 10, 500, 20}, 40);
    // The sample count still says 40, but the shortest channel now ends at index 24, and that is
    // the bound the peaks must respect. Mirroring the peak at 500 over 40 samples would give 39 -
    // 500, far below zero.
    s->setT(SharedArray<SeqSample>(std::vector<SeqSample>(25, 7)));
    ASSERT_TRUE(_revComWave(*s, 0, 4));
    for (SeqPos p : s->Position().values())
        EXPECT_LE(p, SeqPos(24));
    // The second call takes a part of the row, where the interval is derived from neighbouring
    // peaks, so the clamping is tested on that path too.
    ASSERT_TRUE(_revComWave(*s, 1, 2));
    for (SeqPos p : s->Position().values())
        EXPECT_LE(p, SeqPos(24));
}

TEST(ReverseComplement, RecordsFollowTheRange) {
    const SequencePtr r = row("r", "ACGTACGTAC", 2); // columns 3..12
    FactorDic dic;
    dic.gSequenceArray = {r};
    // The clipped selection covers columns 3..9, so a column c moves to 12 - c. This box, 4..5,
    // must become 7..8.
    auto inside = record<BoxDic>(r, 4, 5);
    inside->Property = 1;
    // This box starts inside the range and ends beyond it. No mirrored position fits it, so it is
    // expected to disappear.
    auto crossing = record<BoxDic>(r, 8, 11);
    auto outside = record<BoxDic>(r, 11, 12);
    auto arrows = record<BoxDic>(r, 6, 6);
    arrows->arrowForward = true;
    arrows->arrowBackward = false;
    auto hit = record<FindDic>(r, 3, 4);
    hit->direction = QStringLiteral("5'->3'");
    // A hit from the reverse list, to show that the exchange between the two lists works both
    // ways: column 9 moves to 3.
    auto back = record<FindDic>(r, 9, 9);
    dic.gBoxArray = {inside, crossing, outside, arrows};
    dic.gFindDicArrayF = {hit};
    dic.gFindDicArrayR = {back};
    auto sel = record<SelectionDic>(r, 1, 9); // reaches before the row: clipped to columns 3..9
    // A selection at column 0 covers no residues; it must neither change the row nor raise a
    // question of its own.
    auto name = record<SelectionDic>(r, 0, 0);
    int questions = 0;
    ASSERT_TRUE(revAndComp(dic, {name, sel}, [&](const QString&) { return ++questions, true; }));
    EXPECT_EQ(questions, 1);
    // The seven residues "ACGTACG" turn into "CGTACGT", and the last three, "TAC", stay as they
    // were.
    EXPECT_EQ(r->gSequence(), QByteArray("CGTACGTTAC"));
    // The surviving records are the same objects, updated in place, which is why the checks below
    // can read them through the local pointers.
    EXPECT_EQ(dic.gBoxArray, (BoxDicArray{inside, outside, arrows}));
    EXPECT_EQ(inside->charNo, 7);
    EXPECT_EQ(inside->charNo2, 8);
    EXPECT_EQ(inside->Property, 2);
    EXPECT_EQ(outside->charNo, 11);
    EXPECT_EQ(arrows->arrowForward, false);
    EXPECT_EQ(arrows->arrowBackward, true);
    EXPECT_EQ(dic.gFindDicArrayF, (FindDicArray{back}));
    EXPECT_EQ(dic.gFindDicArrayR, (FindDicArray{hit}));
    EXPECT_EQ(hit->charNo, 8);
    EXPECT_EQ(*hit->direction, QStringLiteral("3'->5'"));
    EXPECT_EQ(back->charNo, 3);
}

TEST(ReverseComplement, CircularWholeRowKeepsABoxAcrossTheOrigin) {
    const SequencePtr r = row("r", "ACGTACGTAC");
    FactorDic dic;
    dic.gBioProperty = 3;
    dic.gSequenceArray = {r};
    // Mirroring maps column c to 11 - c, so 9..12 becomes -1..2. One turn of 10 added gives 9..12
    // again: the same four residues in the opposite order.
    auto across = record<BoxDic>(r, 9, 12); // 9, 10, then 1, 2
    dic.gBoxArray = {across};
    ASSERT_TRUE(revAndComp(dic, {record<SelectionDic>(r, 1, 10)}));
    ASSERT_EQ(dic.gBoxArray.size(), 1u);
    EXPECT_EQ(across->charNo, 9);
    EXPECT_EQ(across->charNo2, 12);
}

TEST(ReverseComplement, CancelledQuestionTakesNoStep) {
    const SequencePtr r = row("r", "ACGTACGTAC");
    FactorDic dic;
    dic.gSequenceArray = {r};
    int steps = 0;
    // The last argument is called as work proceeds. A refusal must come before the first such call
    // and leave the residues alone.
    EXPECT_FALSE(revAndComp(
        dic, {record<SelectionDic>(r, 2, 4)}, [](const QString&) { return false; }, [&] { ++steps; }));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(r->gSequence(), QByteArray("ACGTACGTAC"));
}

// Random rows, random ranges and records wholly inside or outside: twice is nothing. Traces go with whole
// rows; the mirror interval of a part of a row is set by the midpoints between peaks, which the first
// pass moves, so a part with traces does not come back sample for sample.
TEST(ReverseComplement, TwiceIsTheIdentity) {
    std::mt19937 rng(120);
    const char letters[] = "ACGTacgtNRYKM-?";
    for (int round = 0; round < 200; ++round) {
        // At least one residue, so the modulo operations on `L` below never divide by zero.
        const qint64 L = 1 + qint64(rng() % 40);
        QByteArray res;
        // The modulus of 13 stops after M, so neither the gap nor "?" is drawn.
        for (qint64 i = 0; i < L; ++i)
            res.append(letters[rng() % 13]); // "?" is not its own complement's source: left out
        std::vector<SeqPos> peaks;
        qint64 p = 0;
        // Peaks rise by 1 to 12 each, and the sample count given below is at least one more than
        // the last peak, so each peak is a valid index.
        for (qint64 i = 0; i < L; ++i)
            peaks.push_back(SeqPos(p += 1 + rng() % 12));
        SequencePtr s = traceRow(res.constData(), peaks, p + 1 + qint64(rng() % 5));
        s->setgFrontSpace(SeqInt(rng() % 4));
        FactorDic dic;
        dic.gSequenceArray = {s};
        const qint64 f = s->gFrontSpace();
        // Columns count from 1 after the front space, so `a` falls in f + 1..f + L and `b` in a..f
        // + L; the range always holds at least one residue.
        qint64 a = f + 1 + qint64(rng() % L);
        qint64 b = a + qint64(rng() % (f + L - a + 1));
        if (round % 2 == 0) {
            a = f + 1;
            b = f + L;
        } else {
            // Without a sample count the row is treated as one without traces, so the odd rounds
            // test residues and records alone.
            s->gSequenceDic().waveSamples.reset();
        }
        for (int k = 0; k < 4; ++k) {
            const bool in = rng() % 2;
            qint64 c = in ? a + qint64(rng() % (b - a + 1)) : f + 1 + qint64(rng() % L);
            qint64 c2 = in ? c + qint64(rng() % (b - c + 1)) : c;
            // A record drawn as outside covers a single column, and it is skipped if that column
            // falls in the range after all. No record can therefore straddle an edge, which would
            // delete it and spoil the round trip.
            if (!in && c >= a && c <= b) continue;
            auto box = record<BoxDic>(s, c, c2);
            box->Property = qint64(rng() % 3);
            dic.gBoxArray.push_back(box);
            dic.gFindDicArrayF.push_back(record<FindDic>(s, c, c2));
        }
        // A deep copy is required because the records are changed through shared pointers; a
        // shallow one would follow along and the comparison would prove nothing.
        FactorDic before = deepCopy(dic);
        // The same selection serves both passes, since a flip keeps the length of the range and
        // its columns.
        const SelectionDicArray sel{record<SelectionDic>(s, a, b)};
        ASSERT_TRUE(revAndComp(dic, sel));
        ASSERT_TRUE(revAndComp(dic, sel));
        // Hits that changed lists twice come back at the end of their list.
        for (FindDicArray* hits : {&dic.gFindDicArrayF, &before.gFindDicArrayF})
            std::stable_sort(hits->begin(), hits->end(), [](const FindDicPtr& x, const FindDicPtr& y) {
                return std::pair(x->charNo, x->charNo2) < std::pair(y->charNo, y->charNo2);
            });
        QString why;
        EXPECT_TRUE(sameFactorDic(dic, before, &why)) << qPrintable(why) << " round " << round;
    }
}

namespace {
// revseq's reverse complement of gapless rows.
QByteArray revseqOf(const QByteArray& residues, bool* ok) {
    const QString revseq = findProgram(QStringLiteral("revseq"));
    if (revseq.isEmpty()) return *ok = false, QByteArray();
    const QByteArray out =
        runProgram(revseq, {"-sequence", "fasta::stdin", "-outseq", "stdout", "-auto"}, ">s\n" + residues + "\n", ok);
    return fastaByName(out)["s"];
}
} // namespace

TEST(ReverseComplement, AgreesWithRevseq) {
    std::mt19937 rng(3);
    const char upper[] = "ACGTUMRWSYKVHDBN";
    for (int round = 0; round < 12; ++round) {
        QByteArray s;
        for (int i = 0; i < 200; ++i) {
            char c = upper[rng() % 16];
            // Odd rounds use lower case, to check that the case of each letter survives.
            if (round % 2) c = char(c - 'A' + 'a');
            s.append(c);
        }
        bool ok = false;
        const QByteArray theirs = revseqOf(s, &ok);
        ASSERT_TRUE(ok) << "revseq (EMBOSS) is needed";
        SequencePtr r = row("r", s.constData());
        ASSERT_TRUE(_revComWave(*r, 0, s.size()));
        // revseq writes U as A's complement T; ours reads U as T.
        QByteArray ours = r->gSequence();
        // Compared without case first, so a failure shows whether the letters or merely their case
        // differ.
        EXPECT_EQ(ours.toUpper(), theirs.toUpper()) << s.constData();
        EXPECT_EQ(ours, theirs) << "case";
    }
}

namespace {
// What trace_dump says about a file: the sample count, the base calls, one peak for each call, and
// the samples of each channel under its letter.
struct Dump {
    qint64 points = 0;
    QByteArray bases;
    std::vector<qint64> peaks;
    std::map<QByteArray, std::vector<qint64>> traces;
};

Dump traceDump(const QString& path) {
    Dump d;
    bool ok = false;
    const QByteArray text = runProgram(findProgram(QStringLiteral("trace_dump")), {path}, {}, &ok);
    QByteArray section;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // A bracketed line opens a section, and the lines after it are read according to that
        // section until the next one.
        if (line.startsWith('[')) {
            section = line;
            continue;
        }
        if (line.isEmpty()) continue;
        if (section == "[Header]" && line.endsWith("# NPoints")) d.points = line.split('\t').first().toLongLong();
        if (section == "[Bases]") {
            const QList<QByteArray> f = line.simplified().split(' ');
            d.bases.append(f[0][0]);
            d.peaks.push_back(f[1].toLongLong());
        }
        // The channel letter is the character after the bracket, so "[A_Trace]" files its samples
        // under "A".
        if (section.endsWith("_Trace]")) d.traces[section.mid(1, 1)].push_back(line.split('\t').first().toLongLong());
    }
    return d;
}

} // namespace

// Real traces flipped whole: bases, peaks and channels as trace_dump of the file predicts.
TEST(ReverseComplement, RealTracesFlipAsTraceDumpPredicts) {
    const QString makeSCF = findProgram(QStringLiteral("makeSCF"));
    ASSERT_FALSE(findProgram(QStringLiteral("trace_dump")).isEmpty() || makeSCF.isEmpty())
        << "staden-io-lib-utils is needed";
    QTemporaryDir dir;
    QStringList files{QStringLiteral("/usr/share/EMBOSS/test/data/abiview.abi")};
    const QString abi = QStringLiteral("/usr/share/doc/python-biopython-doc/Tests/Abi/");
    for (const char* name : {"310", "3100", "3730", "A6_1-DB3"}) {
        bool ok = false;
        const QByteArray bytes = runProgram(findProgram(QStringLiteral("gzip")),
                                            {"-dc", abi + QString::fromLatin1(name) + ".ab1.gz"}, {}, &ok);
        ASSERT_TRUE(ok) << name << ": python-biopython-doc is needed";
        // The file object is destroyed at the end of each pass, which flushes and closes it before
        // makeSCF reads the file in the next loop.
        QFile f(dir.filePath(QString::fromLatin1(name) + ".ab1"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        files << f.fileName();
    }
    // Iterates over a copy because the body appends to `files`, which could invalidate iterators
    // into the list itself. It also keeps the new SCF files from being converted again.
    for (const QString& original : QStringList(files)) {
        for (const char* v : {"-2", "-3"}) {
            // The option is part of the name, so the two conversions of one trace do not overwrite
            // each other.
            const QString scf = dir.filePath(QFileInfo(original).completeBaseName() + v + ".scf");
            bool ok = false;
            runProgram(makeSCF, {v, "-abi", original, "-output", scf}, {}, &ok);
            ASSERT_TRUE(ok) << qPrintable(original);
            files << scf;
        }
    }
    for (const QString& path : files) {
        const bool isScf = path.endsWith(QLatin1String(".scf"));
        RowsRead read = isScf ? readSCFFile(path) : readABIFFile(path);
        ASSERT_EQ(read.rows.size(), 1u) << qPrintable(path);
        Sequence& s = *read.rows[0];
        const Dump d = traceDump(path);
        const qint64 n = d.points, L = qint64(d.bases.size());
        // The sizes are asserted before the loops because they index the row and the dump with the
        // same `L` and `n`.
        ASSERT_EQ(s.gSequence().size(), L) << qPrintable(path);
        ASSERT_EQ(*s.gSequenceDic().waveSamples, n) << qPrintable(path);
        // Taken before the flip, which changes the row in place; the check needs the letters as
        // the reader delivered them.
        const QByteArray calls = s.gSequence();
        ASSERT_TRUE(_revComWave(s, 0, L));
        EXPECT_EQ(s.gSequenceDic().direction, -1);
        // Mismatches are counted and checked once at the end, so a bad channel gives one failure
        // and not one for each sample.
        qint64 bases = 0, peaks = 0, samples = 0;
        for (qint64 k = 0; k < L; ++k) {
            const char call = d.bases.at(L - 1 - k), read = calls.at(L - 1 - k);
            // The readers take a "-" call as N or keep it; either flips to itself or to N.
            bases += !(read == call || (call == '-' && read == 'N'));
            // The expected letter comes from the reader's call and not from the dump, because the
            // reader may have turned "-" into N.
            bases += s.gSequence().at(k) != NucleotideCode::complementChar(char16_t(uchar(read)));
            peaks += qint64(s.Position()[size_t(k)]) != n - 1 - d.peaks[size_t(L - 1 - k)];
        }
        for (qint64 x = 0; x < n; ++x) {
            // A must hold the old T read backward, and likewise for the other pairs. `at` throws
            // if the dump has no such channel.
            samples += s.A()[size_t(x)] != d.traces.at("T")[size_t(n - 1 - x)];
            samples += s.T()[size_t(x)] != d.traces.at("A")[size_t(n - 1 - x)];
            samples += s.C()[size_t(x)] != d.traces.at("G")[size_t(n - 1 - x)];
            samples += s.G()[size_t(x)] != d.traces.at("C")[size_t(n - 1 - x)];
        }
        EXPECT_EQ(bases, 0) << qPrintable(path);
        EXPECT_EQ(peaks, 0) << qPrintable(path);
        EXPECT_EQ(samples, 0) << qPrintable(path);
        // Mirroring reverses the order of the peaks and reversing the list restores it, so
        // positions must not decrease; equal neighbours are allowed.
        for (qint64 k = 1; k < L; ++k)
            ASSERT_LE(s.Position()[size_t(k - 1)], s.Position()[size_t(k)]) << qPrintable(path);
    }
}
