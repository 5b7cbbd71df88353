#include "views/GapCounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

// Against the row's own count, over drawings at random columns with edits between them of every kind an
// edit may be: residues typed, deleted or replaced in place, the front space moved, a row put in another's place.
TEST(GapCounts, SameAsTheRowsOwnCountAcrossEdits) {
    std::mt19937 rng(26);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::shared_ptr<Sequence>> rows;
    for (int r = 0; r < 6; ++r) {
        auto s = std::make_shared<Sequence>();
        QByteArray residues(200 + pick(400), 'A');
        for (char& c : residues)
            c = "AC-G-T"[pick(6)];
        s->setgSequence(residues);
        s->setgFrontSpace(SeqInt(pick(30)));
        rows.push_back(s);
    }
    GapCounts counts;
    for (int pass = 0; pass < 400; ++pass) {
        counts.beginPass();
        // A drawing: some rows at a few columns, near each other or far apart, past either end too.
        for (int k = 0; k < 8; ++k) {
            const Sequence& s = *rows[size_t(pick(int(rows.size())))];
            const qint64 m = pick(3) == 0 ? qint64(pick(700)) - 20 : s.gFrontSpace() + pick(50) * 10;
            ASSERT_EQ(counts.HiFnCount(s, m), s.HiFnCount(m)) << "pass " << pass << " column " << m;
        }
        Sequence& s = *rows[size_t(pick(int(rows.size())))];
        switch (pick(5)) {
        case 0:
            s.insertString(QByteArray(1 + pick(3), "-A"[pick(2)]), pick(int(s.gSequence().size())));
            break;
        case 1:
            if (s.gSequence().size() > 10) s.deleteCharactersInRange(pick(int(s.gSequence().size()) - 5), 1 + pick(4));
            break;
        case 2: // in place: the same length
            s.gSequence()[pick(int(s.gSequence().size()))] = "-C"[pick(2)];
            break;
        case 3:
            s.setgFrontSpace(SeqInt(pick(30)));
            break;
        default: { // a new row object in an old one's place (possibly at its address)
            auto copy = s.copyWithZone();
            rows[size_t(pick(int(rows.size())))] = copy;
            break;
        }
        }
    }
}

// A row drawn in one pass and not in the next leaves no buffer held: an edit of it then copies nothing.
TEST(GapCounts, RowsNotDrawnForAWholePassAreLetGo) {
    Sequence s;
    s.setgSequence(QByteArray("AC-GT--A"));
    GapCounts counts;
    counts.beginPass();
    EXPECT_EQ(counts.HiFnCount(s, 8), 3);
    EXPECT_FALSE(s.gSequence().isDetached());
    counts.beginPass();
    EXPECT_FALSE(s.gSequence().isDetached()); // kept for one more pass
    counts.beginPass();
    EXPECT_TRUE(s.gSequence().isDetached());
}
