#include "views/ORFMap.h"
#include "ViewFixtures.h"

#include <gtest/gtest.h>

namespace {

using alxtest::row;

ORFSettings circularSettings(const SequenceArray& rows, qint64 type, bool rev) {
    static const CodonTableDic table = CodonTableDic::universal();
    static const CodonTranslator translator(&table);
    FactorDic dic;
    dic.gSequenceArray = rows;
    dic.gBioProperty = type;
    return ORFSettings::fromFactorDic(dic, translator, true, false, rev);
}

// Reverse ORFs across the origin of a circular row are drawn in two pieces, also when the stop ends in the
// row's last column (charNo2 0).
TEST(ORFMap, ReverseOrfsAcrossTheOriginSplitInTwo) {
    struct Case {
        const char* name;
        qint64 a, e;
        std::vector<std::pair<qint64, qint64>> drawn;
    };
    const std::vector<Case> cases = {
        {"stop in the last column", 5, 0, {{5, 1}, {12, 12}}},
        {"stop further back", 5, -3, {{5, 1}, {12, 9}}},
        {"inside the row", 9, 4, {{9, 4}}},
    };
    for (const Case& c : cases) {
        alxtest::ViewFixture fx;
        fx.dic->gBioProperty = 3;
        const SequencePtr s = row("c", "TACATAAAAAAT");
        fx.add(s);
        fx.layout();
        const SelectionDicArray orfs = {std::make_shared<SelectionDic>(SelectionDic{s, c.a, c.e, {}})};
        std::vector<std::pair<qint64, qint64>> got;
        for (const SelectionDicPtr& p : fx.view.checkArrayForPlasmid(orfs, true))
            got.emplace_back(p->charNo, p->charNo2);
        EXPECT_EQ(got, c.drawn) << c.name;
    }
}

TEST(ORFMap, GeometryPlacesAndPicks) {
    const SequenceArray rows = {row("a", "ATGAAATAGCCC"), row("b", "CCCATG--AAATGA", 2)};
    const std::vector<ORFRow> hits = ORFSearch::hiFnChanged(rows, circularSettings(rows, 0, true));
    const ORFMap map(&hits, true, 120 + 2 * 10, 10, 10, true);
    EXPECT_EQ(map.gMaxLength(), 2 + 12); // row b: 2 empty columns and 12 residues without its gaps
    EXPECT_EQ(map.height(), 2 * 7 * 30 + 20);
    EXPECT_EQ(map.x(1), 10);
    EXPECT_EQ(map.x(8), 10 + 7 * 120 / 14);
    // Row b is the lowest block; its top frame row (frame 0 of the given strand) is local row 5.
    const std::optional<ORFMapPlace> place = map.placeAt(QPointF(50, 10 + 5 * 30 + 3));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->row, 1u);
    EXPECT_FALSE(place->reverse);
    EXPECT_EQ(place->g, 2);
    EXPECT_FALSE(map.placeAt(QPointF(50, 10 + 6 * 30 + 3))); // the label row
    EXPECT_TRUE(map.placeAt(QPointF(50, 10 + 30 + 3))->reverse);
    // Row b's ATG at columns 6-8 is map position 6 (frame 2, frame row 3: g 0); its TGA ends at 16 (position 14).
    const std::optional<ORFMapPlace> frame2 = map.placeAt(QPointF(0, 10 + 3 * 30 + 3));
    ASSERT_TRUE(frame2);
    const std::optional<CodonHit> start = map.startAt(*frame2, double(map.x(8)));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->charNo, 6);
    EXPECT_EQ(ORFSearch::orfOfStart(*map.row(1), *start, false)->charNo2, 16);
    EXPECT_FALSE(map.startAt(*frame2, double(map.x(5)))); // left of every start of that frame
    // A picked ORF is a rectangle over its frame row from its start to past its stop.
    std::vector<ORFMapItem> items;
    map.drawSelected({std::make_shared<SelectionDic>(SelectionDic{rows[1], 6, 16, {}})}, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rect, QRectF(double(map.x(6)), 10 + 3 * 30, double(map.x(15) - map.x(6)), 30));

    const std::vector<ORFRow> none;
    const ORFMap empty(&none, false, 300, 10, 10, true);
    EXPECT_EQ(empty.gMaxLength(), 0);
    EXPECT_EQ(empty.x(5), 10); // no division by zero
    empty.drawMap(0, 1000, items);
    EXPECT_FALSE(empty.placeAt(QPointF(20, 20)));
}

} // namespace
