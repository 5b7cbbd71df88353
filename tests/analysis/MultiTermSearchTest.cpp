/*
 * Checks a search that takes many terms in one pass against a reference that searches for each
 * term alone. Rows, terms and switches are drawn from a numbered seed, both searches read the same
 * snapshot, and their hit lists are compared hit by hit. The layout's extent has to be in the
 * settings before a search is built from them. A second test starts a large run with its running
 * flag already cleared and expects empty results.
 */
#include "analysis/MultiTermSearch.h"
#include "PlainTermSearch.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Rng = std::mt19937;

// Mostly plain bases (what the seeds serve), with runs of gaps and, in some rows, a few codes and lower case.
QByteArray randomRow(Rng& rng, qint64 length, bool withCodes) {
    static const char kCodes[] = "NRYacgtn?KM";
    QByteArray s(qsizetype(length), 'A');
    for (qint64 i = 0; i < length; ++i) {
        const unsigned r = rng() % 100;
        // The ranges are tested in order: r from 0 to 7 gives a gap (8 in 100), 8 to 11 a code if
        // withCodes is set, and the rest a plain base. The minus 1 keeps the terminating zero of
        // kCodes out of the draw.
        s.data()[i] = r < 8 ? '-' : (withCodes && r < 12) ? kCodes[rng() % (sizeof kCodes - 1)] : "ACGT"[rng() % 4];
    }
    return s;
}

// A term cut from a row's residues (gaps left out), with some letters changed, sometimes to codes or "X".
QString randomTerm(Rng& rng, const QByteArray& from, qint64 length, bool withCodes) {
    QByteArray plain = from;
    plain.replace("-", "");
    QString t;
    // The strict comparison keeps the modulus above zero. A row with no more residues than the
    // term is cut from 0, and the loop fills what is missing with A.
    const qint64 start = plain.size() > length ? qint64(rng() % unsigned(plain.size() - length)) : 0;
    for (qint64 i = 0; i < length; ++i) {
        char c = start + i < plain.size() ? plain.constData()[start + i] : 'A';
        if (rng() % 8 == 0) c = "ACGT"[rng() % 4];
        if (withCodes && rng() % 10 == 0) c = "NRYXa"[rng() % 5];
        t += QLatin1Char(c);
    }
    return t;
}

// A failed ASSERT leaves just this function, so the caller goes on with the next term. The sizes
// are compared first because the loop indexes both lists by the size of one. Hits are paired by
// index, so their order must agree too.
void expectSame(const FindDicArray& shared, const FindDicArray& alone, int seed, size_t term, const char* strand) {
    ASSERT_EQ(shared.size(), alone.size()) << "seed " << seed << " term " << term << " " << strand;
    for (size_t i = 0; i < shared.size(); ++i) {
        ASSERT_EQ(shared[i]->Sequence, alone[i]->Sequence) << "seed " << seed << " term " << term << " hit " << i;
        ASSERT_EQ(shared[i]->charNo, alone[i]->charNo) << "seed " << seed << " term " << term << " hit " << i;
        ASSERT_EQ(shared[i]->charNo2, alone[i]->charNo2) << "seed " << seed << " term " << term << " hit " << i;
        ASSERT_EQ(shared[i]->Identity, alone[i]->Identity) << "seed " << seed << " term " << term << " hit " << i;
    }
}

// One pass for many terms against the term search of each term alone, on random rows with gaps, codes,
// both cases and circular rows, every switch, 1 and several workers.
TEST(MultiTermSearch, EqualsTheTermSearchOfEachTermAlone) {
    // Counted once per seed, outside the loop over thread counts. The bound at the end is strict:
    // of 3000 terms, at least 1001 must be seeded.
    qint64 seededTerms = 0, allTerms = 0;
    for (int seed = 0; seed < 300; ++seed) {
        Rng rng(static_cast<unsigned>(seed));
        TermSearchSettings s;
        s.gBioProperty = rng() % 3 == 0 ? 3 : 0;
        s.gFindMatrix = rng() % 2 ? 2 : 4;
        s.gbFindHiFn = rng() % 4 != 0;
        s.gbFindWithCode = rng() % 2;
        s.gbFindWithX = rng() % 3 == 0;
        s.gFindComp = rng() % 4 != 0;
        s.bUpperLower = rng() % 3 == 0;
        s.findWithCodeOnlyTerm = rng() % 4 == 0;
        const double percents[] = {100, 95, 90, 85, 80, 70, 50};
        s.findPercent1 = percents[rng() % 7];
        SequenceArray rows;
        const int rowCount = 1 + int(rng() % 4);
        const bool span = rng() % 2;
        for (int r = 0; r < rowCount; ++r) {
            const qint64 length = 30 + qint64(rng() % 400);
            rows.push_back(
                alxtest::makeRows({{randomRow(rng, length, rng() % 3 == 0), span ? 0 : qint64(rng() % 5)}})[0]);
        }
        // The last argument also cuts longer rows: lengths 100, 60 and 300 all become 100, the
        // second filled up with C. The extent must be taken after this, since the lengths change
        // here.
        if (span) // rows that span the layout: circular searches run across the origin
            for (SequencePtr& row : rows)
                row->setgSequence(row->gSequence().leftJustified(rows[0]->gSequence().size(), 'C', true));
        layoutExtent(rows, &s.gFrontLenMin, &s.gSeqLenMax);
        std::vector<QString> terms;
        const bool codes = rng() % 3 == 0;
        for (int t = 0, n = 1 + int(rng() % 40); t < n; ++t)
            terms.push_back(randomTerm(rng, rows[rng() % rows.size()]->gSequence(), 1 + qint64(rng() % 30), codes));

        const std::vector<TermSearchRow> snapshot = snapshotRows(rows);
        const MultiTermSearch multi(s, terms);
        for (int threads : {1, 5}) {
            SearchControl control;
            control.threads = threads;
            const std::vector<FindResult> shared = multi.run(snapshot, control);
            ASSERT_EQ(shared.size(), terms.size());
            for (size_t t = 0; t < terms.size(); ++t) {
                // A term without a result counts as two empty lists, which the shared search must
                // then return as well.
                const std::optional<FindResult> alone = TermSearch(s).FindTerm(snapshot, terms[t], QString());
                expectSame(shared[t].F, alone ? alone->F : FindDicArray{}, seed, t, "F");
                expectSame(shared[t].R, alone ? alone->R : FindDicArray{}, seed, t, "R");
            }
        }
        for (size_t t = 0; t < terms.size(); ++t)
            seededTerms += multi.seeded(t);
        allTerms += qint64(terms.size());
    }
    // The seeds are what is tested: most terms must take them.
    EXPECT_GT(seededTerms * 3, allTerms);
}

TEST(MultiTermSearch, ClearedRunningFlagEndsEarly) {
    Rng rng(7);
    SequenceArray rows;
    for (int r = 0; r < 50; ++r)
        rows.push_back(alxtest::makeRows({{randomRow(rng, 20000, false), 0}})[0]);
    TermSearchSettings s;
    s.findPercent1 = 90;
    layoutExtent(rows, &s.gFrontLenMin, &s.gSeqLenMax);
    std::vector<QString> terms(100, QStringLiteral("ACGTACGTACGTACGTACGT"));
    // Already false when run starts, and control holds its address, so it has to outlive the run.
    const std::atomic<bool> stopped{false};
    SearchControl control;
    control.gbContinue = &stopped;
    control.threads = 4;
    for (const FindResult& r : MultiTermSearch(s, terms).run(snapshotRows(rows), control)) {
        EXPECT_TRUE(r.F.empty());
        EXPECT_TRUE(r.R.empty());
    }
}

} // namespace
