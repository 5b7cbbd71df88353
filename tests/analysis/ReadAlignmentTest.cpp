/*
 * Checks how reads are placed against a reference by cutting them from known spots of seeded
 * random sequences and comparing the columns they land in. Most tests go through `align`, which
 * builds a fresh document from name and residue pairs, runs the whole alignment and hands back the
 * changed document with its result and status texts; `rowNamed` and `columnOf` then read positions
 * out of it. The first row is the reference throughout. The last tests go lower: one checks the
 * order of reads by identity, the other drives a single placement on a `ReadAligner` whose state
 * is set by hand.
 */
#include "analysis/ReadAlignment.h"

#include "analysis/NucleotideCode.h"
#include "analysis/ReadAligner.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;

namespace {

// Draws from the caller's generator, so a fixed seed gives the same bases on each run, but adding,
// removing or reordering calls changes the data of every later draw in that test.
QByteArray randomBases(std::mt19937& rng, qint64 n) {
    QByteArray s(qsizetype(n), 'A');
    for (char& c : s)
        c = "ACGT"[rng() % 4];
    return s;
}

struct Aligned {
    FactorDic dic;
    ReadAlignment::Result result;
    QStringList status;
};

// Residues are handed on as a C string, so an empty array becomes an empty row, which the test of
// unplaceable reads relies on.
Aligned align(const std::vector<std::pair<const char*, QByteArray>>& rows, qint64 W = 10, bool useReference = true) {
    Aligned a;
    for (const auto& [name, res] : rows)
        a.dic.gSequenceArray.push_back(row(name, res.constData()));
    // Both lists hold the same row pointers, not separate copies of the rows.
    a.dic.gSuperSeqArray = a.dic.gSequenceArray;
    ReadAlignment::Hooks hooks;
    // The hook writes into the local `a` by reference, so it may be called only while this
    // function runs.
    hooks.alignmentText = [&](const QString& t) { a.status << t; };
    a.result = ReadAlignment::alignment(a.dic, {W, useReference}, hooks);
    return a;
}

// The reference points into a row owned by `d`, so the document has to outlive it. A misspelt name
// throws and fails the test instead of comparing a wrong row.
const Sequence& rowNamed(const FactorDic& d, const char* name) {
    for (const SequencePtr& s : d.gSequenceArray)
        if (s->gSequenceName() == QLatin1String(name)) return *s;
    throw std::runtime_error("no row");
}

// The column (1-based) of residue k (0-based, gaps not counted) of a row.
qint64 columnOf(const Sequence& s, qint64 k) {
    // The short circuit keeps gaps from advancing `n`. With front space 3 and residues "A-C",
    // residue 1 is found at i = 2 and gives column 3 + 1 + 2 = 6. A `k` past the last residue
    // gives -1.
    for (qint64 i = 0, n = 0; i < s.gSequence().size(); ++i)
        if (s.gSequence().at(i) != '-' && n++ == k) return s.gFrontSpace() + 1 + i;
    return -1;
}

} // namespace

TEST(ReadAlignment, PiecesOfTheReferenceLandInTheirColumns) {
    std::mt19937 rng(1);
    const QByteArray ref = randomBases(rng, 600), x = randomBases(rng, 60), y = randomBases(rng, 50),
                     z = randomBases(rng, 40);
    // The order of rows matters here: "tail" adds the 60 letters of `x` after the reference, and
    // "late" begins 10 letters into `x`, so it overlaps nothing but that extension.
    const Aligned a = align({{"ref", ref},
                             {"mid", ref.mid(200, 150)},
                             {"rc", NucleotideCode::setComplement(ref.mid(50, 120))},
                             {"tail", ref.mid(520) + x},    // past the profile's end: extends it
                             {"late", x.mid(10) + y},       // placed against the extension
                             {"head", z + ref.left(100)}}); // before the profile's start: all move right
    EXPECT_TRUE(a.result.unplaced.empty());
    // "head" puts the 40 letters of `z` in front of the reference, so each front is the offset in
    // `ref` plus 40: "mid" 200 + 40, "tail" 520 + 40, and "late" 600 + 10 + 40 = 650.
    const struct {
        const char* name;
        qint64 front;
    } expected[] = {{"ref", 40}, {"mid", 240}, {"rc", 90}, {"tail", 560}, {"late", 650}, {"head", 0}};
    for (const auto& e : expected) {
        const Sequence& s = rowNamed(a.dic, e.name);
        EXPECT_EQ(s.gFrontSpace(), e.front) << e.name;
        EXPECT_FALSE(s.gSequence().contains('-')) << e.name;
    }
    // The row was given as the other strand; once aligned it holds the reference's own letters,
    // and direction -1 records the flip.
    EXPECT_EQ(rowNamed(a.dic, "rc").gSequence(), ref.mid(50, 120));
    EXPECT_EQ(rowNamed(a.dic, "rc").gSequenceDic().direction, -1);
    EXPECT_EQ(rowNamed(a.dic, "mid").gSequenceDic().direction, 1);
    // The rows keep their order and names.
    QStringList names;
    for (const SequencePtr& s : a.dic.gSequenceArray)
        names << s->gSequenceName();
    EXPECT_EQ(names, (QStringList{"ref", "mid", "rc", "tail", "late", "head"}));
    EXPECT_TRUE(a.status.contains(QStringLiteral("mid was aligned.")));
}

TEST(ReadAlignment, OtherStrandFlipsTracesAndRecords) {
    std::mt19937 rng(2);
    const QByteArray ref = randomBases(rng, 500);
    FactorDic dic;
    const SequencePtr r0 = row("ref", ref.constData());
    // The read is stored on the opposite strand, so aligning it must reverse the row together with
    // its peaks, channels, boxes and hits.
    const SequencePtr read = row("read", NucleotideCode::setComplement(ref.mid(100, 200)).constData());
    read->gSequenceDic().waveSamples = 2000;
    std::vector<SeqPos> peaks;
    for (int i = 0; i < 200; ++i)
        peaks.push_back(SeqPos(5 + 9 * i));
    read->setPosition(SharedArray<SeqPos>(peaks));
    // A rising ramp in A makes mirroring visible, and the constants 1, 2 and 3 in the other
    // channels tell them apart after the swap.
    std::vector<SeqSample> ramp(2000);
    for (int x = 0; x < 2000; ++x)
        ramp[size_t(x)] = x;
    read->setA(SharedArray<SeqSample>(ramp));
    read->setC(SharedArray<SeqSample>(std::vector<SeqSample>(2000, 1)));
    read->setG(SharedArray<SeqSample>(std::vector<SeqSample>(2000, 2)));
    read->setT(SharedArray<SeqSample>(std::vector<SeqSample>(2000, 3)));
    dic.gSequenceArray = {r0, read};
    // The read still has no front space here, so these columns equal residue numbers; the expected
    // values below include the front of 100 gained by aligning.
    auto box = record<BoxDic>(read, 1, 10);
    box->Property = 1;
    auto hit = record<FindDic>(read, 191, 200);
    hit->direction = QStringLiteral("5'->3'");
    dic.gBoxArray = {box};
    dic.gFindDicArrayF = {hit};
    ReadAlignment::alignment(dic, {}, {});
    EXPECT_EQ(read->gSequenceDic().direction, -1);
    EXPECT_EQ(read->gFrontSpace(), 100);
    // The last peak, 5 + 9 * 199 = 1796, comes first after the flip, at 1999 - 1796 = 203.
    EXPECT_EQ(read->Position()[0], SeqPos(1999 - (5 + 9 * 199)));
    EXPECT_EQ(read->T()[0], 1999); // the old A, mirrored
    ASSERT_EQ(dic.gBoxArray.size(), 1u);
    EXPECT_EQ(dic.gBoxArray[0]->Property, 2);
    EXPECT_EQ(dic.gBoxArray[0]->charNo, 291); // residues 191..200 of the flipped read
    EXPECT_TRUE(dic.gFindDicArrayF.empty());
    ASSERT_EQ(dic.gFindDicArrayR.size(), 1u);
    // Residues 191..200 become 1..10 of the flipped read, hence column 100 + 1. The hit also
    // changes list and direction text along with the strand.
    EXPECT_EQ(dic.gFindDicArrayR[0]->charNo, 101);
    EXPECT_EQ(*dic.gFindDicArrayR[0]->direction, QStringLiteral("3'->5'"));
}

TEST(ReadAlignment, GapsForExtraAndMissingResidues) {
    std::mt19937 rng(3);
    QByteArray ref = randomBases(rng, 500);
    // Fixing these two letters keeps the gap from sliding to the right: the inserted G differs
    // from the A after it, and the removed A differs from the C that follows.
    ref[250] = 'A';
    ref[251] = 'C';
    const QByteArray extra = ref.mid(100, 150) + "G" + ref.mid(250, 150);
    const QByteArray missing = ref.mid(100, 150) + ref.mid(251, 150);
    {
        const Aligned a = align({{"ref", ref}, {"extra", extra}});
        // The extra G is letter 150 of a read starting at offset 100, so the reference opens its
        // gap at index 250 while the read keeps its letters unchanged.
        EXPECT_EQ(rowNamed(a.dic, "ref").gSequence().count('-'), 1);
        EXPECT_EQ(rowNamed(a.dic, "ref").gSequence().indexOf('-'), 250);
        EXPECT_EQ(rowNamed(a.dic, "extra").gSequence(), extra);
        EXPECT_EQ(rowNamed(a.dic, "extra").gFrontSpace(), 100);
    }
    {
        const Aligned a = align({{"ref", ref}, {"missing", missing}});
        EXPECT_EQ(rowNamed(a.dic, "ref").gSequence(), ref);
        // A residue absent from the read costs the read a gap and leaves the reference row
        // untouched.
        EXPECT_EQ(rowNamed(a.dic, "missing").gSequence(), ref.mid(100, 150) + "-" + ref.mid(251, 150));
    }
}

TEST(ReadAlignment, InsertionsStopAfterTheLimit) {
    // W 30: giGap 1, so the second insertion in a direction is the last.
    std::mt19937 rng(4);
    const QByteArray ref = randomBases(rng, 700);
    QByteArray read = ref.mid(100, 300);
    // Inserting from the highest offset down keeps the lower offsets valid. The letters end up at
    // 160, 221 and 282 of a 303-letter read, all beyond 303 / 3 = 101.
    for (int at : {280, 220, 160}) // forward of the seed at L / 3
        read.insert(at, NucleotideCode::complementChar(char16_t(uchar(read[at]))) == 'A' ? "C" : "A");
    const Aligned a = align({{"ref", ref}, {"read", read}}, 30);
    // Three letters were inserted but only two gaps open in the reference; the third insertion
    // gets none.
    EXPECT_EQ(rowNamed(a.dic, "ref").gSequence().count('-'), 2);
}

TEST(ReadAlignment, BackwardLimitBeforeTheProfileStillLinesUp) {
    std::mt19937 rng(5);
    const QByteArray ref = randomBases(rng, 400), z = randomBases(rng, 5);
    // Picks a base unlike both neighbours, so the extra letter cannot pass for either of them. Two
    // exclusions out of four letters leave at least two choices, so the loop finds one.
    auto other = [](char a, char b) {
        for (char c : {'A', 'C', 'G', 'T'})
            if (c != a && c != b) return c;
        return 'A';
    };
    // Both extra letters, at 15 and 26, lie before a third of the 307 letters, so they are met
    // going backward, and the five letters of `z` hang over the start of the reference.
    QByteArray read =
        z + ref.left(10) + other(ref[9], ref[10]) + ref.mid(10, 10) + other(ref[19], ref[20]) + ref.mid(20, 280);
    const Aligned a = align({{"ref", ref}, {"read", read}}, 30);
    const Sequence& r = rowNamed(a.dic, "ref");
    const Sequence& s = rowNamed(a.dic, "read");
    // Columns of the two rows are compared with each other, not with fixed numbers, because
    // letters before the start may shift both. Residue 100 sits at 5 + 100 + 2 = 107 in the read,
    // past both extra letters.
    EXPECT_EQ(columnOf(r, 0), columnOf(s, 5)); // reference residue 0 under the read's
    EXPECT_EQ(columnOf(r, 100), columnOf(s, 107));
}

TEST(ReadAlignment, ReadsThatCannotBePlaced) {
    std::mt19937 rng(6);
    QByteArray ref = randomBases(rng, 600);
    // The run of N gives the "nrun" read a stretch that equals the reference letter for letter,
    // yet must not count as a match.
    ref.replace(300, 40, QByteArray(40, 'N'));
    const Aligned a = align({{"ref", ref},
                             {"empty", QByteArray()},
                             {"nrun", QByteArray(60, 'N') + randomBases(rng, 30)}, // N never seeds
                             {"junk", QByteArray("??XX*") + randomBases(rng, 80)},
                             {"ok", ref.mid(10, 100)}});
    QStringList names;
    for (const SequencePtr& s : a.result.unplaced)
        names << s->gSequenceName();
    // Sorted so that the test does not depend on the order in which unplaced rows are reported.
    names.sort();
    EXPECT_EQ(names, (QStringList{"empty", "junk", "nrun"}));
    EXPECT_EQ(rowNamed(a.dic, "junk").gSequence().left(5), QByteArray("?????")); // non-nucleotides read "?"
    EXPECT_EQ(rowNamed(a.dic, "ok").gFrontSpace(), 10);
    EXPECT_EQ(ReadAlignment::notAlignedMessage({"a", "b", "c"}), QStringLiteral("a, b, c were not aligned."));
    EXPECT_EQ(ReadAlignment::notAlignedMessage({"a"}), QStringLiteral("a was not aligned."));
}

TEST(ReadAlignment, OrderByIdentity) {
    FactorDic dic;
    // Against the reference, "good" and "same" agree in 6 of 8 columns, "zero" in 0 of 4, and
    // "none" starts at column 21, past the reference's end. Ties keep their document order, and
    // the reference itself is left out.
    const SequencePtr ref = row("ref", "ACGTACGT"), good = row("good", "ACGAACGA"), none = row("none", "ACGT", 20),
                      zero = row("zero", "GTAC"), same = row("same", "ACGAACGA");
    dic.gSequenceArray = {ref, none, zero, good, same};
    // "none" has no column in common with the reference: 0/0 counts as 0, after no one.
    EXPECT_EQ(ReadAlignment::orderedReads(dic), (SequenceArray{good, same, none, zero}));
    dic.gSequenceArray = {ref, zero};
    EXPECT_EQ(ReadAlignment::orderedReads(dic), (SequenceArray{zero}));
}

TEST(ReadAlignment, PlacingSteps) {
    struct Case {
        const char* profile;
        const char* read;
        qint64 o, p, w, W;
        bool useReference;
        const char* profileAfter;
        qint64 front;
    } cases[] = {
        // A cut probe: the forward part starts right after it and the profile keeps the read's end.
        {"ACGTTGCA", "ACGTTGCAG", 0, 0, 6, 10, true, "ACGTTGCAG", 0},
        // The union of both letters where they differ; the reference letter otherwise.
        {"GATTACAGGCATTACGATCA", "GATTACAGGCATTACGAACA", 0, 0, 10, 10, false, "GATTACAGGCATTACGAWCA", 0},
        {"GATTACAGGCATTACGATCA", "GATTACAGGCATTACGAACA", 0, 0, 10, 10, true, "GATTACAGGCATTACGATCA", 0},
        // The read starts before the profile: its letters go in front.
        {"ACGTTGCATT", "GGACGTTGCATT", 2, 0, 8, 8, true, "GGACGTTGCATT", 0},
        {"CCACGTTGCATT", "ACGTTGCATT", 0, 2, 8, 8, true, "CCACGTTGCATT", 2},
    };
    for (const Case& c : cases) {
        // New rows for each case, since placing a read changes its front space.
        const SequencePtr ref = row("ref", c.profile), read = row("read", c.read);
        ReadAligner aligner({c.W, c.useReference}, {});
        // `_mixSeq` works on the profile and the rows already placed, so both are set first, as if
        // the reference alone had been aligned.
        aligner.alignedSeq = c.profile;
        aligner.containedArray = {ref};
        aligner._mixSeq(read, c.o, c.p, c.w);
        EXPECT_EQ(aligner.alignedSeq, QByteArray(c.profileAfter)) << c.read;
        EXPECT_EQ(read->gFrontSpace(), c.front) << c.read;
        EXPECT_EQ(ref->gSequence(), QByteArray(c.profile)) << "the reference row keeps its letters";
    }
    // `exact` ignores case and accepts an ambiguity code such as R against itself, but not N.
    // `compatible` lets N stand for a base; a gap agrees with another gap and not with N.
    EXPECT_TRUE(ReadAligner::exact('A', 'a'));
    EXPECT_FALSE(ReadAligner::exact('N', 'N'));
    EXPECT_FALSE(ReadAligner::exact('?', 'X'));
    EXPECT_TRUE(ReadAligner::exact('R', 'R'));
    EXPECT_TRUE(ReadAligner::compatible('N', 'A'));
    EXPECT_TRUE(ReadAligner::compatible('-', '-'));
    EXPECT_FALSE(ReadAligner::compatible('-', 'N'));
}
