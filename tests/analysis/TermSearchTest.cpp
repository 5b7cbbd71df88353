/*
 * Pins down TermSearch with small rows whose hits can be worked out by hand. Most tests start from
 * plain(), change some settings and call find, which fills in the layout extent, runs FindTerm and
 * gives back hits as row index, first and last column and identity text. find also runs the
 * one-start reference and compares the number of hits per strand. The remaining tests call single
 * steps directly: the percentage conversion, the identity text, the head appended to circular
 * rows, the removal of twins and the stop flag.
 */
#include "analysis/TermSearch.h"
#include "PlainTermSearch.h"

#include <QLocale>

#include <gtest/gtest.h>

using alxtest::makeRows;

namespace {

struct Hit {
    int row;
    qint64 charNo, charNo2;
    QString identity;
    bool operator==(const Hit& o) const {
        return row == o.row && charNo == o.charNo && charNo2 == o.charNo2 && identity == o.identity;
    }
};
std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "row " << h.row << " " << h.charNo << "-" << h.charNo2 << " " << h.identity.toStdString();
}

struct Found {
    std::vector<Hit> F, R;
};

// The settings of a linear DNA document with every switch off.
TermSearchSettings plain() {
    TermSearchSettings s;
    s.gbFindHiFn = false;
    s.gbFindWithCode = false;
    s.gFindComp = false;
    return s;
}

// FindTerm over the rows, the layout extent taken from them; hits named by row index. Checks that the
// one-start reference finds the same.
Found find(TermSearchSettings s, const SequenceArray& rows, const QString& T1, const QString& T2 = {}) {
    // s is a copy, so the caller can use one settings object for several row arrays and each call
    // gets a fresh extent.
    layoutExtent(rows, &s.gFrontLenMin, &s.gSeqLenMax);
    const TermSearch ts(s);
    const std::vector<TermSearchRow> snap = snapshotRows(rows);
    const std::optional<FindResult> r = ts.FindTerm(snap, T1, T2);
    auto index = [&rows](const SequencePtr& p) { return int(std::find(rows.begin(), rows.end(), p) - rows.begin()); };
    Found out;
    if (r) {
        for (const FindDicPtr& h : r->F)
            out.F.push_back({index(h->Sequence), h->charNo, h->charNo2, h->Identity.value_or(QString())});
        for (const FindDicPtr& h : r->R)
            out.R.push_back({index(h->Sequence), h->charNo, h->charNo2, h->Identity.value_or(QString())});
    }
    const std::optional<FindResult> ref = alxtest::plainFindTerm(ts, snap, T1, T2);
    EXPECT_EQ(r.has_value(), ref.has_value());
    if (r && ref) {
        EXPECT_EQ(r->F.size(), ref->F.size());
        EXPECT_EQ(r->R.size(), ref->R.size());
    }
    return out;
}

TEST(TermSearch, MinimumForPercent) {
    // The needed count is rounded up, not to the nearest: 75 percent of 3 is 2.25 and gives 3, 85
    // percent of 10 is 8.5 and gives 9. A product too large for the result type ends at INT64_MAX.
    const struct {
        double percent;
        qint64 length, k;
    } cases[] = {{100, 3, 3}, {90, 10, 9}, {85, 10, 9}, {50, 3, 2},
                 {80, 10, 8}, {75, 3, 3},  {0, 5, 0},   {1e300, 4, INT64_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(TermSearch::minimumForPercent(c.percent, c.length), c.k) << c.percent << " of " << c.length;
}

TEST(TermSearch, IdentityTextIsTheSameInEveryLocale) {
    const QLocale before;
    // German writes a decimal comma and groups thousands with a dot, so locale-aware formatting
    // would give "0,90" and "12.345". The default locale belongs to the whole process and is put
    // back at the end; the checks in between are EXPECT, which do not leave the test early.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TermSearch::identityText(9, 10), QStringLiteral("0.90 (9/10)"));
    EXPECT_EQ(TermSearch::identityText(2, 3), QStringLiteral("0.67 (2/3)"));
    EXPECT_EQ(TermSearch::identityText(3, 3), QStringLiteral("1.00 (3/3)"));
    EXPECT_EQ(TermSearch::identityText(12345, 12345), QStringLiteral("1.00 (12345/12345)"));
    QLocale::setDefault(before);
}

TEST(TermSearch, ComparisonRules) {
    TermSearchSettings gaps = plain();
    gaps.gbFindHiFn = true;
    TermSearchSettings x = plain();
    x.gbFindWithX = true;
    TermSearchSettings folding = plain();
    folding.bUpperLower = true;
    TermSearchSettings code = plain();
    code.gbFindWithCode = true;
    // With both switches on, a row letter matches only if its bases all lie within the term
    // letter's: R in the row is A or G and fails against G, while A in the row passes against R.
    TermSearchSettings codeOnly = code;
    codeOnly.findWithCodeOnlyTerm = true;
    TermSearchSettings aminoCode = code;
    aminoCode.gBioProperty = 1;
    const struct {
        const char* what;
        TermSearchSettings settings;
        QByteArray row;
        QString term;
        std::vector<Hit> F;
    } cases[] = {
        {"gaps are skipped and widen the hit", gaps, "AC--G", "ACG", {{0, 1, 5, "1.00 (3/3)"}}},
        {"gaps are compared when not skipped", plain(), "AC--G", "ACG", {}},
        {"a hit never begins on a gap", gaps, "A-CG", "CG", {{0, 3, 4, "1.00 (2/2)"}}},
        {"a gap that ends the row is compared", gaps, "AC-", "C-", {{0, 2, 3, "1.00 (2/2)"}}},
        {"X matches any residue", x, "ACGTATG", "AXG", {{0, 1, 3, "1.00 (3/3)"}, {0, 5, 7, "1.00 (3/3)"}}},
        {"X matches a gap that is not skipped", x, "A-G", "AXG", {{0, 1, 3, "1.00 (3/3)"}}},
        {"lower-case x is an ordinary character", x, "ACG", "AxG", {}},
        {"X without the switch is an ordinary character", plain(), "ACG", "AXG", {}},
        {"case folding", folding, "ACG", "acg", {{0, 1, 3, "1.00 (3/3)"}}},
        {"no case folding", plain(), "ACG", "acg", {}},
        {"codes do not fold case", code, "ACG", "acg", {}},
        {"codes match overlapping base sets", code, "ACGT", "NYS", {{0, 1, 3, "1.00 (3/3)"}}},
        {"a code in the row matches a term base", code, "ARG", "AGG", {{0, 1, 3, "1.00 (3/3)"}}},
        {"only-term codes: the row's set must lie in the term's", codeOnly, "ARG", "AGG", {}},
        {"only-term codes: a term code admits its bases", codeOnly, "AAG", "ARG", {{0, 1, 3, "1.00 (3/3)"}}},
        {"amino-acid documents match no codes", aminoCode, "ACG", "ANG", {}},
    };
    for (const auto& c : cases) {
        const Found f = find(c.settings, makeRows({{c.row, 0}}), c.term);
        EXPECT_EQ(f.F, c.F) << c.what;
        EXPECT_TRUE(f.R.empty()) << c.what;
    }
}

TEST(TermSearch, ThresholdsAndModes) {
    TermSearchSettings s = plain();
    s.findPercent1 = 50; // 2 of 3
    Found f = find(s, makeRows({{"ATCATG", 0}}), "ATG");
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 1, 3, "0.67 (2/3)"}, {0, 4, 6, "1.00 (3/3)"}}));

    // Mode 1: term 2 decides where term 1 matches, and its hit is recorded.
    s = plain();
    s.gFindMatrix = 1;
    s.findNum2 = 5;
    // Term 2 needs 5 of 6 at a place where ATG matches. Row 0 has ATGAAT with 5, row 1 has ATGCCC
    // with only 3 and is dropped, and row 2 matches in full from column 3. The hits are 6 columns
    // wide, the width of term 2.
    f = find(s, makeRows({{"ATGAATCC", 0}, {"ATGCCC", 0}, {"CCATGAAA", 0}}), "ATG", "ATGAAA");
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 1, 6, "0.83 (5/6)"}, {2, 3, 8, "1.00 (6/6)"}}));

    // Mode 0 searches term 2 on its own with its count; mode 3 never searches it.
    s = plain();
    s.findNum2 = 2;
    f = find(s, makeRows({{"CCAAG", 0}}), "CCA", "AAA");
    // Term 1's hit comes first, then those of AAA with at least 2 matches: CAA at column 2 and AAG
    // at column 3. CCA at column 1 has a single A and is no hit for term 2.
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 1, 3, "1.00 (3/3)"}, {0, 2, 4, "0.67 (2/3)"}, {0, 3, 5, "0.67 (2/3)"}}));
    s.gFindMatrix = 3;
    f = find(s, makeRows({{"CCAAG", 0}}), "CCA", "AAA");
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 1, 3, "1.00 (3/3)"}}));

    // Column numbers count the front space.
    f = find(plain(), makeRows({{"GATC", 7}}), "ATC");
    // ATC begins at residue 2, and 7 + 2 gives column 9.
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 9, 11, "1.00 (3/3)"}}));
}

TEST(TermSearch, ComplementaryStrand) {
    TermSearchSettings s = plain();
    s.gFindComp = true;
    Found f = find(s, makeRows({{"CCGTTCC", 0}}), "AAC");
    EXPECT_TRUE(f.F.empty());
    EXPECT_EQ(f.R, (std::vector<Hit>{{0, 3, 5, "1.00 (3/3)"}}));

    // A palindromic site is found on both strands at the same columns.
    f = find(s, makeRows({{"TTGAATTCTT", 0}}), "GAATTC");
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 3, 8, "1.00 (6/6)"}}));
    EXPECT_EQ(f.R, f.F);

    // The X wildcard stays a wildcard on the complementary strand.
    s.gbFindWithX = true;
    f = find(s, makeRows({{"CCGATT", 0}}), "AAXC"); // reverse complement GXTT
    EXPECT_EQ(f.R, (std::vector<Hit>{{0, 3, 6, "1.00 (4/4)"}}));
}

TEST(TermSearch, AtLeastOneMatchIsNeeded) {
    TermSearchSettings s = plain();
    s.findPercent1 = 0;
    EXPECT_TRUE(find(s, makeRows({{"CCCCCC", 0}}), "AAA").F.empty());
    // A minimum of 0 still demands one match: CCA, CAC and ACC each hold one A and are found, CCC
    // at column 1 is not.
    EXPECT_EQ(find(s, makeRows({{"CCCACC", 0}}), "AAA").F.size(), 3u);
    s.findPercent1 = 100;
    s.findNum2 = 0;
    EXPECT_TRUE(find(s, makeRows({{"CCCCCC", 0}}), "", "GG").F.empty());
    s.findNum2 = -4;
    EXPECT_EQ(find(s, makeRows({{"CCCCGC", 0}}), "", "GG").F.size(), 2u);
}

TEST(TermSearch, NoHitRunsPastTheEndOfALinearRow) {
    TermSearchSettings s = plain();
    s.gbFindHiFn = true;
    s.findPercent1 = 50;
    // From residue 2 the term, widened by the gap, would end after the row's last residue.
    const SequencePtr row = makeRows({{"ACG-T", 0}})[0];
    const TermSearch ts([&] {
        TermSearchSettings t = s;
        layoutExtent({row}, &t.gFrontLenMin, &t.gSeqLenMax);
        return t;
    }());
    // C, G and T match, 3 of 4, which is above the 2 needed at 50 percent. Still no hit results,
    // because the fourth letter would fall in column 6 of a 5-column row.
    EXPECT_EQ(ts.theCheckCore(row, QStringLiteral("CGTA"), 2, 2), nullptr);
    EXPECT_TRUE(find(s, {row}, "CGTA").F.empty());
    // A term longer than the row finds nothing in it.
    EXPECT_TRUE(find(plain(), makeRows({{"AC", 0}}), "ACG").F.empty());
}

TEST(TermSearch, CircularOrigin) {
    QByteArray hundred(100, 'T');
    hundred[0] = 'G';
    hundred[98] = 'A';
    hundred[99] = 'C';
    TermSearchSettings circular = plain();
    circular.gBioProperty = 3;
    // A is at column 99, C at 100 and G at 1. The hit keeps counting past the end, so its last
    // column is 101 and not 1.
    EXPECT_EQ(find(circular, makeRows({{hundred, 0}}), "ACG").F, (std::vector<Hit>{{0, 99, 101, "1.00 (3/3)"}}));
    EXPECT_TRUE(find(plain(), makeRows({{hundred, 0}}), "ACG").F.empty());
    // A row that does not span the layout is searched as a linear row.
    const Found f = find(circular, makeRows({{hundred, 0}, {hundred, 3}}), "ACG");
    // The extent of the two rows together covers 103 columns while each row has 100, so neither
    // spans it.
    EXPECT_TRUE(f.F.empty());

    // With the complementary strand: CGT on the reverse strand across the origin.
    circular.gFindComp = true;
    // The row alone sets the extent, so it spans the layout in spite of its front space of 5,
    // which moves column 99 to 104.
    EXPECT_EQ(find(circular, makeRows({{hundred, 5}}), "CGT").R, (std::vector<Hit>{{0, 104, 106, "1.00 (3/3)"}}));
}

TEST(TermSearch, CircularRowsYieldNoDuplicateHits) {
    TermSearchSettings s = plain();
    s.gBioProperty = 3;
    s.findNum2 = 2;
    // The head appended for the longer term must not find the shorter term's hits at the start again.
    const Found f = find(s, makeRows({{"GTAAAAAAAA", 0}}), "CCCCCCCC", "GT");
    // An 8-letter term needs a head of 7 letters, in which GT would show up again at columns 11
    // and 12.
    EXPECT_EQ(f.F, (std::vector<Hit>{{0, 1, 2, "1.00 (2/2)"}}));
    // The same term twice: twins are cleaned.
    s.findPercent1 = 100;
    EXPECT_EQ(find(s, makeRows({{"TAAAAAAAAG", 0}}), "GT", "GT").F, (std::vector<Hit>{{0, 10, 11, "1.00 (2/2)"}}));
}

TEST(TermSearch, HeadAppendedForTheOriginCountsItsGaps) {
    TermSearchSettings s = plain();
    s.gBioProperty = 3;
    const SequenceArray rows = makeRows({{"A-C-GTTTTT", 0}, {"ACGTACGTAC", 0}, {"ACG", 4}});
    layoutExtent(rows, &s.gFrontLenMin, &s.gSeqLenMax);
    const TermSearch ts(s);
    // For row 0 the head must supply three letters, A, C and G, and takes the two gaps between
    // them along: 3 + 2 = 5.
    const struct {
        size_t row;
        qint64 L, appended;
        QByteArray residues;
    } cases[] = {
        {0, 4, 5, "A-C-GTTTTTA-C-G"}, // L - 1 = 3 widened by the gaps among residues 2 .. 4
        {1, 4, 3, "ACGTACGTACACG"},
        {1, 1, 0, "ACGTACGTAC"},  // a term of one residue needs no head
        {1, 11, 0, "ACGTACGTAC"}, // longer than the row
        {2, 3, 0, "ACG"},         // does not span the layout
    };
    for (const auto& c : cases) {
        TermSearchRow copy{rows[c.row], rows[c.row]->gSequence(), rows[c.row]->gFrontSpace()};
        EXPECT_EQ(ts.addStringForPlasmidFind(copy, c.L), c.appended) << c.row << " " << c.L;
        EXPECT_EQ(copy.residues, c.residues);
        EXPECT_EQ(rows[c.row]->gSequence().size(), c.row == 2 ? 3 : 10) << "the row itself is not changed";
    }
    EXPECT_FALSE(TermSearch(plain()).plasmidCheck(10, 4));
}

TEST(TermSearch, CleanArrayRemovesLaterTwins) {
    const SequenceArray rows = makeRows({{"ACGT", 0}, {"ACGT", 0}});
    FindDicArray a;
    // Entries 2 and 4 repeat row, first and last column of entry 0 and are removed although they
    // do not follow it directly. Entry 1 lies in another row and entry 3 begins elsewhere, so both
    // stay.
    for (auto [row, from, to] : {std::tuple{0, 1, 3}, {1, 1, 3}, {0, 1, 3}, {0, 2, 3}, {0, 1, 3}}) {
        auto d = std::make_shared<FindDic>();
        d->Sequence = rows[size_t(row)];
        d->charNo = from;
        d->charNo2 = to;
        a.push_back(d);
    }
    const FindDicArray before = a;
    TermSearch::_cleanArray(a);
    // Comparing the pointers shows that the first of the equal entries survives and that the old
    // order is kept.
    EXPECT_EQ(a, (FindDicArray{before[0], before[1], before[3]}));
}

TEST(TermSearch, ClearedRunningFlagEndsTheSearch) {
    const SequenceArray rows = makeRows({{"ACGTACGT", 0}});
    const TermSearch ts(plain());
    std::atomic<bool> running{false};
    SearchControl control;
    // The control holds only a pointer, so the later change of running is seen without setting it
    // again; running has to outlive the search.
    control.gbContinue = &running;
    EXPECT_FALSE(ts.FindTerm(snapshotRows(rows), QStringLiteral("ACG"), {}, control));
    running = true;
    EXPECT_TRUE(ts.FindTerm(snapshotRows(rows), QStringLiteral("ACG"), {}, control));
}

} // namespace
