// The read alignment beside EMBOSS water (placement) and on real ABIF reads (flipped by revseq).
#include "analysis/ReadAlignment.h"

#include "analysis/NucleotideCode.h"
#include "formats/TraceReaders.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// water's answer per read: its score and the first aligned residues of the reference and of the read.
struct Hit {
    // A score below zero marks a read for which no score line was seen.
    double score = -1;
    qint64 refStart = 0, readStart = 0;
};
// Runs water for each read against the reference and reads its markx10 output line by line. The
// name and the side carry over from line to line, so the order of the output matters.
std::map<QByteArray, Hit> waterHits(const QString& ref, const QString& reads) {
    bool ok = false;
    const QByteArray out = runProgram(findProgram(QStringLiteral("water")),
                                      {"-asequence", ref, "-bsequence", reads, "-gapopen", "10", "-gapextend", "0.5",
                                       "-aformat3", "markx10", "-outfile", "stdout", "-auto"},
                                      {}, &ok);
    std::map<QByteArray, Hit> hits;
    QByteArray name;
    int side = 0;
    for (const QByteArray& line : out.split('\n')) {
        // The heading of a pair names the reference first and then the read; the read's name
        // becomes the key.
        static const QRegularExpression pair(QStringLiteral("^>>>\\S+, \\d+ nt vs (\\S+),"));
        const auto m = pair.match(QString::fromLatin1(line));
        if (m.hasMatch()) {
            name = m.captured(1).toLatin1();
            side = 0;
        } else if (line.startsWith("; sw_score: ")) {
            hits[name].score = line.mid(12).toDouble();
        } else if (line.startsWith('>') && !line.startsWith(">>")) {
            // Within a pair the first block is the reference and the second the read, so the side
            // tells whose start an al_start line gives.
            ++side;
        } else if (line.startsWith("; al_start: ") && side > 0) {
            (side == 1 ? hits[name].refStart : hits[name].readStart) = line.mid(12).toLongLong();
        }
    }
    return hits;
}

// Turns a residue number into a column. In AC-G with a front space of 2, residue 3 is the G at
// index 3 and stands in column 2 + 1 + 3 = 6. Gives -1 if the row has fewer residues.
qint64 columnOf(const Sequence& s, qint64 k) { // residue k counted from 1, gaps not counted
    for (qint64 i = 0, n = 0; i < s.gSequence().size(); ++i)
        if (s.gSequence().at(i) != '-' && ++n == k) return s.gFrontSpace() + 1 + i;
    return -1;
}

} // namespace

// 30 reads of 800 bases from a random 10 kb reference, each with two substitutions, one insertion and one
// deletion (msbar), every second one reverse-complemented (revseq).
TEST(ReadAlignmentEmboss, PlacementAgreesWithWater) {
    ASSERT_FALSE(findProgram(QStringLiteral("water")).isEmpty()) << "EMBOSS is needed";
    const QString refPath = dataPath(QStringLiteral("readalign/ref.fa"));
    const QString readsPath = dataPath(QStringLiteral("readalign/reads.fa"));
    QTemporaryDir dir;
    const QString rcPath = dir.filePath(QStringLiteral("reads_rc.fa"));
    bool ok = false;
    // Water is run on the reads as given and on their reverse complements, so that the two scores
    // tell the strand.
    runProgram(findProgram(QStringLiteral("revseq")), {"-sequence", readsPath, "-outseq", rcPath, "-auto"}, {}, &ok);
    ASSERT_TRUE(ok);
    const auto forward = waterHits(refPath, readsPath);
    const auto reverse = waterHits(refPath, rcPath);

    FactorDic dic;
    const auto ref = fastaByName(fileBytes(refPath));
    const auto reads = fastaByName(fileBytes(readsPath));
    auto add = [&](const QByteArray& name, const QByteArray& residues) {
        auto s = std::make_shared<Sequence>();
        s->setgSequenceName(QString::fromLatin1(name));
        s->setgSequence(residues);
        dic.gSequenceArray.push_back(s);
    };
    // The reference goes in first; below, row 0 is taken as the reference and the reads start at
    // 1.
    add("ref", ref.begin()->second);
    for (const auto& [name, residues] : reads)
        add(name, residues);
    ASSERT_EQ(dic.gSequenceArray.size(), 31u);
    // The alignment changes the sequences in place, so direction, front space and gaps are read
    // from dic afterwards.
    const ReadAlignment::Result r = ReadAlignment::alignment(dic, {}, {});
    EXPECT_TRUE(r.unplaced.empty());
    const Sequence& reference = *dic.gSequenceArray[0];
    int agree = 0;
    for (size_t k = 1; k < dic.gSequenceArray.size(); ++k) {
        const Sequence& s = *dic.gSequenceArray[k];
        const QByteArray name = s.gSequenceName().toLatin1();
        const Hit f = forward.at(name), b = reverse.at(name);
        const bool flip = b.score > f.score;
        // Start positions come from the better strand. For a flipped read they count along the
        // reverse complement, which is also how the row now reads.
        const Hit& t = flip ? b : f;
        const bool onStrand = (s.gSequenceDic().direction == -1) == flip;
        // Water's first aligned pair of residues must share a column here. Comparing columns takes
        // in the gaps and front spaces that the alignment has put in.
        const bool inColumn = columnOf(s, t.readStart) == columnOf(reference, t.refStart);
        agree += onStrand && inColumn;
        EXPECT_TRUE(onStrand) << name.constData();
    }
    // The strand must be right for every read, while the column may differ for two of the 30.
    EXPECT_GE(agree, 28);
}

// Real reads over 700 bases against the reverse complement of their bases 100..700: the read flips, the
// reference moves right by the overhang, and the traces read as trace_dump predicts.
TEST(ReadAlignmentEmboss, RealReadsFlipOntoTheirReverseComplement) {
    const QString revseq = findProgram(QStringLiteral("revseq"));
    ASSERT_FALSE(revseq.isEmpty()) << "EMBOSS is needed";
    QTemporaryDir dir;
    for (const char* name : {"3100", "3730", "A6_1-DB3"}) {
        bool ok = false;
        const QByteArray bytes = runProgram(
            findProgram(QStringLiteral("gzip")),
            {"-dc", QStringLiteral("/usr/share/doc/python-biopython-doc/Tests/Abi/%1.ab1.gz").arg(QLatin1String(name))},
            {}, &ok);
        ASSERT_TRUE(ok) << name << ": python-biopython-doc is needed";
        const QString path = dir.filePath(QString::fromLatin1(name) + ".ab1");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        RowsRead read = readABIFFile(path);
        ASSERT_EQ(read.rows.size(), 1u);
        const SequencePtr s = read.rows[0];
        // Calls, peaks and traces are copied before the alignment, which rewrites this same
        // sequence.
        const QByteArray calls = s->gSequence();
        const std::vector<SeqPos> peaks = s->Position().values();
        const qint64 L = calls.size(), n = *s->gSequenceDic().waveSamples;
        // The reference is cut from the first 700 bases, so the read must be longer to leave an
        // overhang.
        ASSERT_GT(L, 700) << name;
        ASSERT_FALSE(calls.contains('-')) << name;
        // Bases 100 to 699, counted from 0, reverse-complemented. The read therefore fits the
        // reference only after it has been flipped.
        const QByteArray refText =
            fastaByName(runProgram(revseq, {"-sequence", "fasta::stdin", "-outseq", "stdout", "-auto"},
                                   ">ref\n" + calls.mid(100, 600) + "\n", &ok))["ref"];
        ASSERT_TRUE(ok);
        const std::vector<SeqSample> A = s->A().values(), T = s->T().values();
        auto ref = std::make_shared<Sequence>();
        ref->setgSequenceName(QStringLiteral("ref"));
        ref->setgSequence(refText);
        FactorDic dic;
        dic.gSequenceArray = {ref, s};
        const ReadAlignment::Result r = ReadAlignment::alignment(dic, {}, {});
        ASSERT_TRUE(r.unplaced.empty()) << name;
        EXPECT_EQ(s->gSequenceDic().direction, -1) << name;
        EXPECT_EQ(s->gFrontSpace(), 0) << name;
        // The L - 700 bases behind the cut come first once the read is flipped, and they push the
        // reference right. A read of 795 bases moves it by 95.
        EXPECT_EQ(ref->gFrontSpace(), L - 700) << name;
        EXPECT_EQ(s->gSequence(), NucleotideCode::setComplement(calls)) << name;
        // Deviations are counted and tested once for each read, so a broken trace does not report
        // thousands of failures.
        qint64 wrong = 0;
        for (qint64 k = 0; k < L; ++k) {
            // Flipping turns sample x into n - 1 - x and base k into L - 1 - k. With n = 1000, a
            // first call that peaked at 12 becomes the last base with its peak at 987.
            wrong += qint64(s->Position()[size_t(k)]) != n - 1 - qint64(peaks[size_t(L - 1 - k)]);
            // The order of the bases and of the samples turn together, so the peaks must still not
            // fall from left to right.
            if (k > 0) wrong += s->Position()[size_t(k - 1)] > s->Position()[size_t(k)];
            wrong += qint64(s->Position()[size_t(k)]) > n - 1;
        }
        // The reverse complement also swaps the channels: the new A trace is the old T trace read
        // backwards, and the other way round.
        for (qint64 x = 0; x < n; ++x)
            wrong += s->A()[size_t(x)] != T[size_t(n - 1 - x)] || s->T()[size_t(x)] != A[size_t(n - 1 - x)];
        EXPECT_EQ(wrong, 0) << name;
    }
}
