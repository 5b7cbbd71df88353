/*
 * Builds random search cases and checks that TermSearch::FindTerm returns the same hits as the
 * reference plainFindTerm, hit by hit and in the same order. Each case is drawn from one seeded
 * generator, so the seed in a failure message is enough to repeat it. A case holds rows, two terms
 * and settings, and snapshotRows turns the rows into the input that both searches share. A second
 * test runs several searches at the same time over one snapshot and compares each with what it
 * finds alone.
 */
#include "PlainTermSearch.h"
#include "analysis/TermSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

using Rng = std::mt19937;

QByteArray randomResidues(Rng& rng, qint64 length, const char* alphabet) {
    const int n = int(strlen(alphabet));
    QByteArray s(qsizetype(length), 'A');
    for (qint64 i = 0; i < length; ++i) {
        // One draw in six writes a run of 1 to 4 gaps, cut short at the end of the row. The inner
        // loop moves i past the run, so the step back after it makes up for the outer loop's own
        // increment.
        if (rng() % 6 == 0) { // runs of gaps
            for (qint64 r = rng() % 4; r >= 0 && i < length; --r, ++i)
                s.data()[i] = '-';
            --i;
        } else {
            s.data()[i] = alphabet[rng() % unsigned(n)];
        }
    }
    return s;
}

// A term cut from a row (or made up), with a few letters changed to codes, X, other cases or anything.
QString randomTerm(Rng& rng, const QByteArray& from, qint64 length) {
    static const char kOther[] = "ACGTNRYacgtnXxKM-*";
    QString t;
    // A source no longer than the term starts at 0 and its missing letters become 'A'. The test
    // also keeps the modulus above zero when the source is empty.
    const qint64 start = from.size() > length ? qint64(rng() % unsigned(from.size() - length)) : 0;
    for (qint64 i = 0; i < length; ++i) {
        char c = start + i < from.size() ? from.constData()[start + i] : 'A';
        if (c == '-' || rng() % 5 == 0) c = kOther[rng() % (sizeof kOther - 1)];
        t += QLatin1Char(c);
    }
    return t;
}

struct Case {
    TermSearchSettings settings;
    SequenceArray rows;
    QString T1, T2;
};

Case randomCase(Rng& rng) {
    Case c;
    TermSearchSettings& s = c.settings;
    // The value 3 stands here twice, so half the cases are circular documents.
    const qint64 types[] = {0, 1, 3, 3};
    s.gBioProperty = types[rng() % 4];
    const qint64 modes[] = {0, 1, 3, 0, 2};
    s.gFindMatrix = modes[rng() % 5];
    s.gbFindWithX = rng() % 2;
    s.gbFindHiFn = rng() % 3 != 0;
    s.gbFindWithCode = rng() % 2;
    s.gFindComp = rng() % 2;
    s.bUpperLower = rng() % 2;
    s.findWithCodeOnlyTerm = rng() % 3 == 0;
    // 120 asks for more matches than a term has letters, and 0 asks for none.
    const double percents[] = {0, 50, 75, 90, 100, 33.3, 120};
    s.findPercent1 = percents[rng() % 7];
    const bool longTerms = rng() % 8 == 0; // several counter words, or the one-start comparison
    const char* alphabet = rng() % 3 == 0 ? "ACGTacgtNRYWSKMn?" : "ACGT";
    const int rowCount = 1 + int(rng() % 5);
    const qint64 front = rng() % 3;
    for (int r = 0; r < rowCount; ++r) {
        const qint64 length = longTerms ? 200 + qint64(rng() % 300) : qint64(rng() % 60);
        const qint64 rowFront = rng() % 3 == 0 ? front + qint64(rng() % 4) : front;
        c.rows.push_back(alxtest::makeRows({{randomResidues(rng, length, alphabet), rowFront}})[0]);
    }
    // Rows of equal length that start together span the layout.
    if (rng() % 2)
        for (SequencePtr& row : c.rows) {
            row->setgFrontSpace(SeqInt(front));
            // leftJustified with truncation pads short rows with 'A' and cuts long ones, so every
            // row gets the length of row 0.
            row->setgSequence(row->gSequence().leftJustified(c.rows[0]->gSequence().size(), 'A', true));
        }
    const QByteArray& source = c.rows[rng() % c.rows.size()]->gSequence();
    const qint64 maxTerm = longTerms ? 300 : 12;
    const qint64 l1 = rng() % 6 == 0 ? 0 : 1 + qint64(rng() % unsigned(maxTerm));
    // In mode 1, where term 2 is compared at the places of term 1, half the cases force equal
    // lengths.
    const qint64 l2 =
        s.gFindMatrix == 1 && rng() % 2 ? l1 : (rng() % 3 == 0 ? 0 : 1 + qint64(rng() % unsigned(maxTerm)));
    c.T1 = randomTerm(rng, source, l1);
    c.T2 = randomTerm(rng, source, l2);
    // Runs from -1 to l2 + 1, so counts below zero and beyond the term's length are tried as well.
    s.findNum2 = qint64(rng() % unsigned(l2 + 3)) - 1;
    // Taken last, because the rows may have been moved and resized above, and the extent decides
    // which rows span the layout.
    layoutExtent(c.rows, &s.gFrontLenMin, &s.gSeqLenMax);
    return c;
}

void expectSame(const FindDicArray& fast, const FindDicArray& plain, const char* strand, int seed) {
    ASSERT_EQ(fast.size(), plain.size()) << strand << " seed " << seed;
    for (size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i]->Sequence, plain[i]->Sequence) << strand << " seed " << seed << " hit " << i;
        ASSERT_EQ(fast[i]->charNo, plain[i]->charNo) << strand << " seed " << seed << " hit " << i;
        ASSERT_EQ(fast[i]->charNo2, plain[i]->charNo2) << strand << " seed " << seed << " hit " << i;
        ASSERT_EQ(fast[i]->Identity, plain[i]->Identity) << strand << " seed " << seed << " hit " << i;
    }
}

// The bit-parallel search against the one-start reference on random rows with gaps, codes, both cases,
// circular rows, every mode and switch; on several threads.
TEST(TermSearchDifferential, FastSearchEqualsTheOneStartComparison) {
    int withHits = 0;
    for (int seed = 0; seed < 3000; ++seed) {
        Rng rng{unsigned(seed)};
        const Case c = randomCase(rng);
        const TermSearch ts(c.settings);
        const std::vector<TermSearchRow> rows = snapshotRows(c.rows);
        SearchControl control;
        control.threads = 1 + seed % 3;
        const std::optional<FindResult> fast = ts.FindTerm(rows, c.T1, c.T2, control);
        const std::optional<FindResult> plain = alxtest::plainFindTerm(ts, rows, c.T1, c.T2);
        // An empty result on one side only is a failure; on both sides there is nothing further to
        // compare.
        ASSERT_EQ(fast.has_value(), plain.has_value()) << "seed " << seed;
        if (!fast) continue;
        ++withHits;
        expectSame(fast->F, plain->F, "F", seed);
        expectSame(fast->R, plain->R, "R", seed);
    }
    EXPECT_GT(withHits, 1000); // the cases exercise hits, not only misses
}

// Searches with other terms on threads of their own over the same rows find what they find alone.
TEST(TermSearchDifferential, SearchesRunAtOnce) {
    Rng rng(7);
    SequenceArray rows;
    for (int r = 0; r < 40; ++r)
        rows.push_back(alxtest::makeRows({{randomResidues(rng, 3000, "ACGT"), 0}})[0]);
    TermSearchSettings s;
    s.findPercent1 = 80;
    s.gBioProperty = 3;
    layoutExtent(rows, &s.gFrontLenMin, &s.gSeqLenMax);
    const std::vector<TermSearchRow> snap = snapshotRows(rows);
    std::vector<QString> terms;
    for (int t = 0; t < 6; ++t)
        terms.push_back(QString::fromLatin1(randomResidues(rng, 10, "ACGTN").replace('-', 'A')));
    // together has its full size before a thread starts, so each thread writes its own element and
    // the vector never moves under them.
    std::vector<std::optional<FindResult>> alone, together(terms.size());
    for (const QString& t : terms)
        alone.push_back(TermSearch(s).FindTerm(snap, t, {}));
    std::vector<std::thread> threads;
    // i is captured by value since the loop goes on changing it while the threads run; the rest is
    // shared by reference until the joins below.
    for (size_t i = 0; i < terms.size(); ++i)
        threads.emplace_back([&, i] {
            SearchControl control;
            control.threads = 2;
            together[i] = TermSearch(s).FindTerm(snap, terms[i], {}, control);
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < terms.size(); ++i) {
        ASSERT_TRUE(alone[i] && together[i]);
        expectSame(together[i]->F, alone[i]->F, "F", int(i));
        expectSame(together[i]->R, alone[i]->R, "R", int(i));
    }
}

} // namespace
