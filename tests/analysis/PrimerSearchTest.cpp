/*
 * Checks the primer search on small rows whose answers can be worked out by hand, and on random
 * rows against a slow search that tries every window. Rows pass through changeRange into search;
 * setSequence then builds the union of the rows over the range of that result, and primerString
 * reads a primer from it. literalSearch itself calls grownRange, setSequence, passesLocalChecks
 * and pairs, so the comparison bears on the enumeration of windows, the count of binding sites and
 * the pairing passes. The hand-worked cases pin down the checks themselves. Columns count from 1
 * throughout.
 */
#include "analysis/PrimerSearch.h"
#include "analysis/BioFunctions.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// All rows get the same front space; tests that need uneven starts build their rows themselves.
std::vector<PrimerRow> rowsOf(std::initializer_list<const char*> residues, qint64 front = 0) {
    std::vector<PrimerRow> rows;
    for (const char* r : residues)
        rows.push_back({QByteArray(r), front});
    return rows;
}

// The range must come from the same rows that are searched, which this keeps in one place.
PrimerResult run(const std::vector<PrimerRow>& rows, const PrimerSettings& s, bool common = false) {
    return PrimerSearch::search(rows, PrimerSearch::changeRange(rows, common), s);
}

// The search as the algorithm reads: every window through every check, the unique binding counted
// over both strands, the pairing in passes until one removes nothing.
PrimerResult literalSearch(const std::vector<PrimerRow>& rows, const PrimerSettings& s) {
    // The range is grown first, because T, the union and the window bounds below all depend on the
    // final width of a circular row.
    PrimerResult r = PrimerSearch::grownRange(PrimerSearch::changeRange(rows, false), s);
    const PrimerUnion u = PrimerSearch::setSequence(rows, r, s);
    const qint64 T = r.T, L = s.L;
    // Positions in the union strings count from 1, like the columns.
    auto set = [](const QByteArray& b, qint64 p) { return quint8(b.constData()[p]); };
    // Tests the window at st of one strand and appends it as a primer if it passes. Here st counts
    // along the strand b, so for the reverse strand it is not yet a column.
    auto window = [&](const QByteArray& b, qint64 st, bool forward) {
        std::vector<quint8> P(size_t(std::max<qint64>(L, 0)));
        for (qint64 i = 0; i < L; ++i)
            P[size_t(i)] = set(b, st + i);
        qint64 com1 = 0;
        if (!PrimerSearch::passesLocalChecks(P.data(), s, &com1)) return;
        // Counts where the last m bases, the 3' end, could bind on either strand.
        if (s.hideMulti && s.m >= 1 && s.m <= L && s.m <= T) {
            int count = 0;
            for (const QByteArray* strand : {&u.U, &u.V})
                for (qint64 q = 1; q <= T - s.m + 1; ++q) {
                    bool all = true;
                    // Two sets match when they share a base: R (A or G) matches S (C or G) through
                    // G.
                    for (qint64 t = 0; t < s.m && all; ++t)
                        all = (P[size_t(L - s.m + t)] & set(*strand, q + t)) != 0;
                    count += all;
                }
            // The window's own site accounts for one match, so a second means the 3' end also
            // binds elsewhere.
            if (count >= 2) return;
        }
        // Position q on V is column T + 1 - q. With T = 8 and L = 3, a reverse window at st = 1
        // covers columns 6 to 8.
        r.primers.push_back({forward, forward ? st : T - L + 2 - st, forward ? st + L - 1 : T + 1 - st, com1});
    };
    if (s.dir5)
        for (qint64 st = r.gFirst; st <= r.gLast - L + 1 && L >= 1; ++st)
            window(u.U, st, true);
    // The column range mirrored onto V. Starts rise, so reverse primers are listed from the right
    // end of the rows to the left, after all forward ones; the comparison of the lists depends on
    // this order.
    if (s.dir3)
        for (qint64 st = T + 1 - r.gLast; st <= T + 2 - r.gFirst - L && L >= 1; ++st)
            window(u.V, st, false);
    // With one direction alone there are no pairs to ask for, and all primers stay.
    if (s.dir5 && s.dir3)
        for (bool removed = true; removed;) {
            removed = false;
            // Walks backwards, so an erase does not shift the entries still to be visited. A
            // removed primer is at once no longer available as a partner.
            for (qint64 i = qint64(r.primers.size()) - 1; i >= 0; --i) {
                bool partner = false;
                for (const PrimerDic& b : r.primers)
                    partner = partner || PrimerSearch::pairs(r.primers[size_t(i)], b, u, r, s);
                if (!partner) {
                    r.primers.erase(r.primers.begin() + i);
                    removed = true;
                }
            }
        }
    return r;
}

TEST(PrimerSearch, UnionGcAndDegeneracy) {
    PrimerSettings s;
    s.L = 4;
    s.gc = true;
    s.gcMin = 50;
    s.gcMax = 50;
    const auto rows = rowsOf({"ACGT", "AGGT"});
    const PrimerResult r = run(rows, s);
    ASSERT_EQ(r.primers.size(), 1u);
    // Forward, columns 1 to 4, degeneracy 2, because column 2 holds C in one row and G in the
    // other.
    EXPECT_EQ(r.primers[0], (PrimerDic{true, 1, 4, 2}));
    const PrimerUnion u = PrimerSearch::setSequence(rows, r, s);
    // C and G together are S, which counts as GC: S and G are 2 of 4, or 50 percent. That meets
    // both bounds, and a minimum of 51 must reject it.
    EXPECT_EQ(PrimerSearch::primerString(r.primers[0], u, r), "ASGT");
    s.gcMin = 51;
    EXPECT_TRUE(run(rows, s).primers.empty());
}

TEST(PrimerSearch, GapRulesCircularAminoAndEdges) {
    PrimerSettings s;
    s.L = 3;
    // A gap: under the skip rule the column takes the other rows' bases, under the void rule no window covers it.
    const auto gapped = rowsOf({"ACGTA", "AC-TA"});
    // Column 3 takes the G of the first row, so five columns give 5 - 3 + 1 = 3 windows.
    EXPECT_EQ(run(gapped, s).primers.size(), 3u);
    s.skipGaps = false;
    EXPECT_TRUE(run(gapped, s).primers.empty());
    // Column 3 is void, and only the right side has the three columns a window needs, 4 to 6.
    EXPECT_EQ(run(rowsOf({"ACGTAA", "AC-TAA"}), s).primers, (std::vector<PrimerDic>{{true, 4, 6, 1}}));
    s.skipGaps = true;
    // A character that is no nucleotide voids its column.
    EXPECT_TRUE(run(rowsOf({"AC*"}), s).primers.empty());
    // A reverse primer at V start 1 covers columns T - L + 1 to T.
    s.dir5 = false;
    // With the forward direction off as well, no pairing applies and reverse primers stand alone.
    s.dir3 = true;
    const PrimerResult rev = run(rowsOf({"AACCGGTT"}), s);
    ASSERT_FALSE(rev.primers.empty());
    EXPECT_EQ(rev.primers.front(), (PrimerDic{false, 6, 8, 1}));
    // Circular from the first column: windows run across the origin, past the last column.
    s.dir5 = true;
    s.dir3 = false;
    s.bioProperty = 3;
    const PrimerResult circ = run(rowsOf({"ACGTAC"}), s);
    EXPECT_TRUE(circ.gbPlasmid);
    // Property 3 makes the row circular: six columns grow by L - 1 = 2 to a width of 8, which
    // gives one window for each of the six starts.
    EXPECT_EQ(circ.T, 8);
    EXPECT_EQ(circ.gLast, 8);
    ASSERT_EQ(circ.primers.size(), 6u);
    EXPECT_EQ(circ.primers.back(), (PrimerDic{true, 6, 8, 1}));
    const PrimerUnion cu = PrimerSearch::setSequence(rowsOf({"ACGTAC"}), circ, s);
    // Columns 7 and 8 repeat columns 1 and 2, so the last window reads C from column 6, then A and
    // C.
    EXPECT_EQ(PrimerSearch::primerString(circ.primers.back(), cu, circ), "CAC");
    // No rows: an empty range and nothing found.
    EXPECT_TRUE(PrimerSearch::changeRange({}, false).empty());
    EXPECT_TRUE(run({}, s).primers.empty());
    // Primer length below 1 or longer than the range.
    s.bioProperty = 0;
    s.L = 0;
    EXPECT_TRUE(run(rowsOf({"ACGT"}), s).primers.empty());
    s.L = 5;
    EXPECT_TRUE(run(rowsOf({"ACGT"}), s).primers.empty());
}

TEST(PrimerSearch, AminoGapBecomesThreeVoidColumns) {
    BioFunctions bio;
    FactorDic dic;
    dic.gBioProperty = 1;
    for (const char* r : {"MW-MW"}) {
        auto s = std::make_shared<Sequence>();
        s->setgSequence(r);
        s->setgFrontSpace(1);
        dic.gSequenceArray.push_back(s);
    }
    bio.setFactorDic(std::make_shared<FactorDic>(dic));
    const auto rows = PrimerSearch::workingRows(dic, bio);
    ASSERT_EQ(rows.size(), 1u);
    // M and W have one codon each, so the expected bases are certain. The gap turns into
    // characters that are no nucleotides.
    EXPECT_EQ(rows[0].residues, "ATGTGG???ATGTGG");
    // The front space is scaled with the residues, one to three, so the first base stands in
    // column 4.
    EXPECT_EQ(rows[0].gFrontSpace, 3);
    PrimerSettings s;
    s.L = 6;
    // The void columns 10 to 12 are no longer gap characters, so the skip rule must not change the
    // result: six bases on either side give one window each.
    for (bool skip : {true, false}) {
        s.skipGaps = skip;
        const PrimerResult r = run(rows, s);
        EXPECT_EQ(r.primers, (std::vector<PrimerDic>{{true, 4, 9, 1}, {true, 13, 18, 1}})) << skip;
    }
}

TEST(PrimerSearch, ThreePrimeChecksNRunsAndSaturation) {
    PrimerSettings s;
    s.L = 10;
    s.dp3On = true;
    s.dp3 = 6;
    qint64 com1 = 0;
    // Returns a temporary vector. The pointer from data() is valid only until the end of the full
    // expression, so it has to be used within the same call.
    auto sets = [](const char* letters) {
        std::vector<quint8> P;
        for (const char* c = letters; *c; ++c)
            P.push_back(NucleotideCode::DNAtoNum(*c) & 15);
        return P;
    };
    EXPECT_FALSE(PrimerSearch::passesLocalChecks(sets("ACCTGAATTC").data(), s, &com1)); // 3' end is a palindrome
    // The last six bases GAAAAC have the reverse complement GTTTTC, so they do not pair with
    // themselves.
    EXPECT_TRUE(PrimerSearch::passesLocalChecks(sets("ACCTGAAAAC").data(), s, &com1));
    s.dp3On = false;
    s.each3On = true;
    s.each3 = 4;
    s.dp3 = 4;
    EXPECT_FALSE(PrimerSearch::passesLocalChecks(sets("AAAAAAGATC").data(), s, &com1)); // GATC pairs with itself
    // GAAC has the reverse complement GTTC, so the 3' end finds no partner in a second copy.
    EXPECT_TRUE(PrimerSearch::passesLocalChecks(sets("AAAAAAGAAC").data(), s, &com1));

    // An N run of 6 columns.
    const auto rows = rowsOf({"ACGTNNNNNNACGT"});
    EXPECT_EQ(
        PrimerSearch::setSequence(rows, PrimerSearch::grownRange(PrimerSearch::changeRange(rows, false), s), s).gNseq,
        6);

    // 32 N: 4^32 does not fit; com1 saturates and fails any degeneracy bound.
    PrimerSettings n;
    n.L = 32;
    // Without the degeneracy check the window passes, yet com1 is still filled in.
    EXPECT_TRUE(PrimerSearch::passesLocalChecks(std::vector<quint8>(32, 15).data(), n, &com1));
    EXPECT_EQ(com1, std::numeric_limits<qint64>::max());
    n.comOn = true;
    // The largest bound that is still below the saturated value.
    n.comMax = std::numeric_limits<qint64>::max() - 1;
    EXPECT_FALSE(PrimerSearch::passesLocalChecks(std::vector<quint8>(32, 15).data(), n, &com1));
}

// Each case changes valid settings of length 20 and names the field expected to be refused, which
// is why 21 is just too long. The cases with both 3' checks on show that dp3 is raised to each3
// first: 6 is then accepted, while 22 is refused under the name of dp3.
TEST(PrimerSearch, RefusedSettingsNameTheirField) {
    struct Case {
        std::function<void(PrimerSettings&)> set;
        const char* field;
    } cases[] = {
        {[](PrimerSettings&) {}, ""},
        {[](PrimerSettings& s) { s.dp3On = true, s.dp3 = 21; }, "dp3PrimeNum"},
        {[](PrimerSettings& s) { s.each3On = true, s.each3 = 0; }, "dpEach3PrimeNum"},
        {[](PrimerSettings& s) { s.each3On = true, s.each3 = 6, s.dp3 = 5; }, "dpEach3PrimeNum"},
        {[](PrimerSettings& s) { s.each3On = s.dp3On = true, s.each3 = 6, s.dp3 = 5; }, ""}, // raised to 6
        {[](PrimerSettings& s) { s.each3On = s.dp3On = true, s.each3 = 22, s.dp3 = 5; }, "dp3PrimeNum"},
        {[](PrimerSettings& s) { s.hideMulti = true, s.m = 21; }, "dpHideNum"},
        {[](PrimerSettings& s) { s.hideMulti = true, s.m = 0; }, "dpHideNum"},
        {[](PrimerSettings& s) { s.productOn = true, s.plMin = 500, s.plMax = 400; }, "dpPLMinNum"},
        {[](PrimerSettings& s) { s.comOn = true, s.comMax = -1; }, "dpCombinationNum"},
        {[](PrimerSettings& s) { s.L = -1; }, "dpLongNum"},
    };
    for (const Case& c : cases) {
        PrimerSettings s;
        s.L = 20;
        // Applied after the length is set, so a case can replace the length as well.
        c.set(s);
        EXPECT_EQ(s.invalidField(), QLatin1String(c.field)) << c.field;
    }
}

// Two primers of 4 side by side need 8 columns and the first row has 6. The second row has 16,
// enough for pairs but far below a product of 100.
TEST(PrimerSearch, PairsOnlyWithAPartner) {
    PrimerSettings s;
    s.L = 4;
    s.dir5 = s.dir3 = true;
    // Too short for a forward and a downstream reverse primer: nothing pairs.
    EXPECT_TRUE(run(rowsOf({"ACGTAC"}), s).primers.empty());
    const auto rows = rowsOf({"ACGTTTGGCCAAACGT"});
    const PrimerResult r = run(rows, s);
    EXPECT_FALSE(r.primers.empty());
    EXPECT_EQ(r.primers, literalSearch(rows, s).primers);
    s.productOn = true;
    s.plMin = 100;
    s.plMax = 200;
    EXPECT_TRUE(run(rows, s).primers.empty());
}

// The fast search against the literal one on random rows: gaps, codes, both rules, circular.
TEST(PrimerSearch, FastAgreesWithLiteral) {
    // The generator runs on through all trials, so a failing trial can be repeated only by running
    // those before it.
    std::mt19937 rng(20);
    const char alphabet[] = "ACGTACGTACGTACGTRYSN-acgt*";
    int found = 0;
    for (int trial = 0; trial < 150; ++trial) {
        std::vector<PrimerRow> rows;
        const int n = 1 + int(rng() % 4), len = 8 + int(rng() % 60);
        QByteArray base;
        for (int i = 0; i < len; ++i)
            base.append("ACGT"[rng() % 4]);
        for (int k = 0; k < n; ++k) {
            QByteArray r = base;
            // About one base in twelve is replaced; the size less 1 leaves out the terminating
            // null of the alphabet.
            for (int i = 0; i < len; ++i)
                if (rng() % 12 == 0) r[i] = alphabet[rng() % (sizeof alphabet - 1)];
            rows.push_back({r, qint64(rng() % 3)});
        }
        PrimerSettings s;
        s.L = 3 + qint64(rng() % 8);
        s.dir5 = rng() % 3 != 0;
        // Turns the reverse direction on whenever the forward one is off, so there is always
        // something to search.
        s.dir3 = !s.dir5 || rng() % 2;
        s.skipGaps = rng() % 2;
        s.gc = rng() % 2;
        s.gcMin = 30;
        s.gcMax = 70;
        s.each3On = rng() % 2;
        s.each3 = 2;
        s.dp3On = rng() % 2;
        s.dp3 = 3;
        s.comOn = rng() % 2;
        s.comMax = 8;
        s.hideMulti = rng() % 2;
        // Kept within the primer length, since a longer 3' piece is refused by invalidField. The
        // fixed 3' lengths 2 and 3 fit the shortest primer of 3.
        s.m = std::min<qint64>(s.L, 3 + qint64(rng() % 4));
        s.productOn = rng() % 2;
        s.plMin = 10;
        s.plMax = 40;
        // Every fourth trial is circular.
        s.bioProperty = trial % 4 == 0 ? 3 : 0;
        ASSERT_TRUE(s.invalidField().isEmpty());
        const PrimerResult fast = run(rows, s), lit = literalSearch(rows, s);
        EXPECT_EQ(fast.primers, lit.primers) << "trial " << trial;
        EXPECT_EQ(fast.T, lit.T);
        found += int(fast.primers.size());
    }
    EXPECT_GT(found, 100); // the cases exercise the checks, not only empty lists
}

TEST(PrimerSearch, CancelKeepsWhatWasFound) {
    PrimerSettings s;
    s.L = 5;
    // The flag is already false when the search starts, so it has to stop before storing a primer,
    // although the row has 8 windows of 5.
    std::atomic<bool> running{false};
    const PrimerResult r = PrimerSearch::search(
        rowsOf({"ACGTACGTACGT"}), PrimerSearch::changeRange(rowsOf({"ACGTACGTACGT"}), false), s, &running);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.primers.empty());
}

} // namespace
