// A view laid out again after each edit keeps what the edit left alone; its layout must be the one a
// fresh view makes of the same document.
#include "views/MyView.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Varies what a layout can depend on: name width, length (0 gives an empty row), front space, and
// start numbers from -300 to 1699, whose printed widths differ. The residues are all the same
// letter.
SequencePtr randomRow(std::mt19937& rng, int index) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(QStringLiteral("r%1").arg(index) + QString(int(rng() % 6), QLatin1Char('n')));
    s->setgSequence(QByteArray(int(rng() % 300), 'A'));
    s->setgFrontSpace(SeqInt(rng() % 120));
    s->setgStartNumber(SeqInt(int(rng() % 2000) - 300));
    return s;
}

// The sizes are asserted before the loops because both arrays are indexed with the same counters.
// A failed ASSERT leaves only this function, so the caller has to look for fatal failures itself.
void expectSameLayout(const MyView& kept, const MyView& fresh, const std::string& what) {
    const DrawBoxArray& a = kept.gDrawBoxArray();
    const DrawBoxArray& b = fresh.gDrawBoxArray();
    ASSERT_EQ(a.size(), b.size()) << what;
    EXPECT_EQ(kept.frameSize(), fresh.frameSize()) << what;
    EXPECT_EQ(kept.gFrontLenMin(), fresh.gFrontLenMin()) << what;
    EXPECT_EQ(kept.gSeqLenMax(), fresh.gSeqLenMax()) << what;
    EXPECT_EQ(kept.gSeqNumMax(), fresh.gSeqNumMax()) << what;
    EXPECT_EQ(kept.gLogSeqNumMax(), fresh.gLogSeqNumMax()) << what;
    EXPECT_EQ(kept.gNameLenMax(), fresh.gNameLenMax()) << what;
    ASSERT_EQ(a.rowCount(), b.rowCount()) << what;
    for (qsizetype k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].y, b[k].y) << what << " block " << k;
        EXPECT_EQ(a[k].rows, b[k].rows) << what << " block " << k;
        EXPECT_EQ(a[k].deltaY, b[k].deltaY) << what << " block " << k;
        ASSERT_EQ(a.rowsOf(k), b.rowsOf(k)) << what << " block " << k;
    }
    for (qint64 r = 0; r < a.rowCount(); ++r) {
        EXPECT_EQ(a.row(r), b.row(r)) << what;
        // The lookup from row object to index must follow rows that were inserted, erased or
        // swapped.
        EXPECT_EQ(a.rowOf(a.row(r).get()), r) << what;
        EXPECT_EQ(a.span(r), b.span(r)) << what << " row " << r;
    }
}

} // namespace

TEST(IncrementalLayout, SameAsAFreshLayoutAfterRandomEdits) {
    std::mt19937 rng(2026);
    for (int document = 0; document < 12; ++document) {
        auto dic = std::make_shared<FactorDic>();
        dic->gCharPerLine = 10 + qint64(rng() % 60);
        dic->gBoxMargin = qint64(rng() % 4) - 1; // overlapping blocks too
        dic->bLeftNumber = rng() % 2 == 0;
        for (int i = 0, n = 1 + int(rng() % 40); i < n; ++i) {
            const SequencePtr s = randomRow(rng, i);
            dic->gSequenceArray.push_back(s);
            dic->gSuperSeqArray.push_back(s);
        }
        // One view lives through all 150 edits, so anything stale it keeps after one edit is still
        // there to show up in a later comparison.
        MyView kept;
        kept.setFactorDic(dic);
        kept.makeBOXs();
        for (int edit = 0; edit < 150; ++edit) {
            SequenceArray& rows = dic->gSequenceArray;
            // The modulo needs at least one row, which holds because the erasing case runs only
            // with more than one. That case does not touch s, whose row may be the one erased.
            Sequence& s = *rows[rng() % rows.size()];
            switch (rng() % 9) {
            case 0:
            case 1: // typing: one residue in
                s.insertString(QByteArray("C"), qint64(rng() % quint32(s.gSequence().size() + 1)));
                break;
            case 2:
            case 3: // deleting: a few residues out
                if (!s.gSequence().isEmpty()) {
                    const qint64 at = qint64(rng() % quint32(s.gSequence().size()));
                    // The length is capped at what remains after the start, so the range never
                    // runs past the row's end.
                    s.deleteCharactersInRange(at, std::min<qint64>(1 + rng() % 60, s.gSequence().size() - at));
                }
                break;
            case 4: // sliding
                s.setgFrontSpace(SeqInt(std::max<qint64>(0, s.gFrontSpace() + qint64(rng() % 41) - 20)));
                break;
            case 5:
                s.setgSequenceName(QStringLiteral("renamed%1").arg(rng() % 100000));
                break;
            case 6:
                s.setgStartNumber(SeqInt(int(rng() % 200000) - 1000));
                break;
            case 7: // rows in, out, or moved
                // With a single row left, this falls through to an insertion or a swap of the row
                // with itself.
                if (rng() % 2 && rows.size() > 1) {
                    rows.erase(rows.begin() + qsizetype(rng() % rows.size()));
                } else if (rng() % 2) {
                    rows.insert(rows.begin() + qsizetype(rng() % (rows.size() + 1)), randomRow(rng, 1000 + edit));
                } else {
                    std::swap(rows.front(), rows.back());
                }
                break;
            default: // a long row appears or goes: the block count changes
                // A jump between 2000 and 5 residues changes the number of blocks at once, where
                // typing mostly leaves it alone.
                s.setgSequence(QByteArray(int(rng() % 2 ? 2000 : 5), 'G'));
                break;
            }
            kept.makeBOXs();
            // The reference view has no earlier layout to reuse, so its result depends on the
            // document alone.
            MyView fresh;
            fresh.setFactorDic(dic);
            fresh.makeBOXs();
            expectSameLayout(kept, fresh, "document " + std::to_string(document) + " edit " + std::to_string(edit));
            // Stops at the first structural mismatch, since later edits would only repeat it.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}
