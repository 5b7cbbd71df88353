#include "views/MyViewKeyboard.h"
#include "views/MyViewMouse.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {
std::map<qint64, char> columnsOf(const Sequence& s) {
    std::map<qint64, char> out;
    for (qint64 i = 0; i < s.gSequence().size(); ++i)
        out[s.gFrontSpace() + 1 + i] = s.gSequence().constData()[i];
    return out;
}
} // namespace

// Deleting a block of columns over all rows keeps every other column aligned: closing up, the
// columns right of the block move left by its width in every row; with Shift, the columns left of
// it move right by its width. Rows that start or end inside the block included.
TEST(WholeColumnDelete, KeepsTheOtherColumnsAligned) {
    for (bool shift : {false, true}) {
        ViewFixture fx;
        fx.add(row("spans", "ACGTACGTACGTACGTACGT")); // 1..20
        fx.add(row("startsInside", "TTGGCCAA", 8));   // 9..16
        fx.add(row("endsInside", "GGATCCAT"));        // 1..8
        fx.add(row("before", "ACG"));                 // 1..3
        fx.add(row("after", "TTTTAAAA", 14));         // 15..22
        fx.add(row("insideOnly", "CC", 6));           // 7..8 (wholly inside: keeps its last residue)
        fx.layout();
        std::vector<std::map<qint64, char>> before;
        for (const SequencePtr& s : fx.dic->gSequenceArray)
            before.push_back(columnsOf(*s));
        const qint64 c1 = 6, c2 = 12, w = c2 - c1 + 1;
        MyViewMouse(fx.view)._CommandShiftSelect(c1, c2);
        fx.view.gbCommandShift = true;
        fx.view.gbShiftOn = shift;
        MyViewKeyboard keyboard(fx.view);
        ASSERT_TRUE(keyboard.delete_());
        // Closing up moves the right side left; with Shift the left side moves right.
        auto moved = [&](qint64 m) { return shift ? (m < c1 ? m + w : m) : (m > c2 ? m - w : m); };
        // Every row but the last (its residues all lie in the block, so it keeps them) must end up
        // the same, up to one shift of the whole alignment by the tidy-up.
        std::optional<qint64> offset;
        for (size_t r = 0; r + 1 < fx.dic->gSequenceArray.size(); ++r) {
            std::map<qint64, char> want;
            for (const auto& [m, ch] : before[r])
                if (m < c1 || m > c2) want[moved(m)] = ch;
            const std::map<qint64, char> got = columnsOf(*fx.dic->gSequenceArray[r]);
            ASSERT_FALSE(got.empty());
            if (!offset) offset = got.begin()->first - want.begin()->first;
            std::map<qint64, char> shifted;
            for (const auto& [m, ch] : want)
                shifted[m + *offset] = ch;
            EXPECT_EQ(got, shifted) << (shift ? "shift, " : "") << "row " << r;
        }
    }
}
