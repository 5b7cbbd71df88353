#include "document/FindView.h"

#include <gtest/gtest.h>

namespace {

SequencePtr row(const char* name, const QByteArray& residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QString::fromLatin1(name);
    s->setgSequence(residues);
    s->setgFrontSpace(SeqInt(front));
    return s;
}

FindDicPtr hit(const SequencePtr& s, const char* item, const char* term, qint64 charNo, qint64 charNo2,
               bool forward = true) {
    auto h = std::make_shared<FindDic>();
    h->Sequence = s;
    h->charNo = charNo;
    h->charNo2 = charNo2;
    h->Comment = QString::fromLatin1(item);
    h->Contents = QString::fromLatin1(term);
    h->direction = forward ? QStringLiteral("5'->3'") : QStringLiteral("3'->5'");
    h->Identity = QStringLiteral("1.00 (4/4)");
    return h;
}

// The rows of the table as "item:row:charNo" in order.
QStringList shown(const FindView& v) {
    QStringList out;
    for (const FindDicPtr& r : v.gFindArray())
        out << QStringLiteral("%1:%2:%3")
                   .arg(*r->Comment, r->Sequence ? r->Sequence->gSequenceName() : QStringLiteral("-"))
                   .arg(r->charNo);
    return out;
}

struct Fixture {
    FactorDic dic;
    FindView view;
    void open(const LibraryDicArray& items, const FindDicArray& forward, const FindDicArray& complementary = {}) {
        view.setgAllDicArray(items);
        view.addOArray(forward, 1);
        view.addOArray(complementary, 2);
        view.addOArray(forward, 7); // any other tag does nothing
        EXPECT_TRUE(view.setFactorDic(dic));
    }
    QStringList filter(qint64 tag) {
        view.groupFindMatrix = tag;
        view.setgFindArray();
        return shown(view);
    }
};

LibraryDicPtr item(const char* name, const char* term) {
    return LibraryDic::makeItem(QString::fromLatin1(name), QString::fromLatin1(term), QString());
}

TEST(FindView, FiltersByHowOftenAnItemWasHit) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(40, 'A')), b = row("B", QByteArray(40, 'A'));
    f.dic.gSequenceArray = {a, b};
    // "twice" hit twice in A and once in B, "once" once in B, "never" not at all.
    f.open({item("twice", "ACGT"), item("once", "GGGG"), item("never", "TTTT")},
           {hit(a, "twice", "ACGT", 3, 6), hit(a, "twice", "ACGT", 20, 23), hit(b, "once", "GGGG", 9, 12)},
           {hit(b, "twice", "ACGT", 30, 33, false)});
    struct Case {
        qint64 tag;
        QStringList rows;
    };
    const Case cases[] = {
        {0, {"twice:A:3", "twice:A:20", "once:B:9", "twice:B:30"}},
        {1, {"once:B:9"}},
        {2, {"twice:A:3", "twice:A:20", "twice:B:30"}},
        {4, {"once:B:9", "twice:B:30"}},
        {9, {"never:-:0"}},
        {7, {"twice:A:3", "twice:A:20", "once:B:9", "twice:B:30"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.filter(c.tag), c.rows) << "tag " << c.tag;
    f.filter(9);
    EXPECT_EQ(*f.view.gFindArray()[0]->direction, QStringLiteral("ND"));
    EXPECT_EQ(*f.view.gFindArray()[0]->Identity, QStringLiteral("ND"));

    // Two items, one hit twice and one never: tag 1 shows nothing.
    Fixture g;
    g.dic.gSequenceArray = {a};
    g.open({item("x", "AAAA"), item("y", "CCCC")}, {hit(a, "x", "AAAA", 1, 4), hit(a, "x", "AAAA", 5, 8)});
    EXPECT_TRUE(g.filter(1).isEmpty());
    EXPECT_EQ(g.filter(2).size(), 2);
    EXPECT_EQ(g.filter(9), QStringList({"y:-:0"}));
}

// Tag 3: hits found in every row that spans them; rows, not hits, are counted.
TEST(FindView, ConservedHitsCountRows) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(21, 'A'), 9), b = row("B", QByteArray(21, 'A'), 9),
                      c = row("C", QByteArray(21, 'A'), 9), late = row("late", QByteArray(18, 'A'), 12);
    f.dic.gSequenceArray = {a, b, c, late};
    f.open({item("p", "AAAA")}, {hit(a, "p", "AAAA", 12, 15), hit(b, "p", "AAAA", 12, 15)});
    EXPECT_TRUE(f.filter(3).isEmpty()); // two of the three spanning rows ("late" starts at 13)
    f.open({item("p", "AAAA")},
           {hit(a, "p", "AAAA", 12, 15), hit(b, "p", "AAAA", 12, 15), hit(c, "p", "AAAA", 12, 15)});
    EXPECT_EQ(f.filter(3).size(), 3);
    // A palindrome hit on both strands of two rows of three is not conserved; on all three it is.
    const FindDicArray fw{hit(a, "pal", "GAATTC", 12, 17), hit(b, "pal", "GAATTC", 12, 17)};
    const FindDicArray rv{hit(a, "pal", "GAATTC", 12, 17, false), hit(b, "pal", "GAATTC", 12, 17, false)};
    f.open({item("pal", "GAATTC")}, fw, rv);
    EXPECT_TRUE(f.filter(3).isEmpty());
    FindDicArray fw3 = fw, rv3 = rv;
    fw3.push_back(hit(c, "pal", "GAATTC", 12, 17));
    rv3.push_back(hit(c, "pal", "GAATTC", 12, 17, false));
    f.open({item("pal", "GAATTC")}, fw3, rv3);
    EXPECT_EQ(f.filter(3).size(), 6);
}

// Tag 9 with the 3'-end option: a hit of the term's last residues removes its item.
TEST(FindView, NotFoundListAndHideEqualBoxes) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(40, 'A'));
    f.dic.gSequenceArray = {a};
    auto box = [&](qint64 from, qint64 to, const char* comment) {
        auto b = std::make_shared<BoxDic>();
        b->Sequence = a;
        b->charNo = from;
        b->charNo2 = to;
        b->Comment = QString::fromLatin1(comment);
        return b;
    };
    f.dic.gBoxArray = {box(10, 24, "p"), box(30, 34, "q")};
    f.open({item("p", "CCCCCCCCCCAAAAA"), item("q", "AAAAA")},
           {hit(a, "p", "AAAAA", 20, 24), hit(a, "q", "AAAAA", 30, 34)});
    EXPECT_TRUE(f.filter(9).isEmpty());
    f.view.hideEq2BOX = true;
    EXPECT_EQ(f.filter(0), QStringList({"p:A:20"})); // the box 30-34 of "q" equals its hit
    f.view.findUse3 = true;
    f.view.use3Count = 5;
    // The same 3' end and at least 5 columns: hidden; the box of "q" spans only 4.
    EXPECT_EQ(f.filter(0), QStringList({"q:A:30"}));
    f.dic.gBoxArray = {box(20, 24, "p")};
    f.view.setFactorDic(f.dic);
    EXPECT_EQ(f.filter(0), QStringList({"p:A:20", "q:A:30"}));
}

TEST(FindView, HeaderClicksAlternateAndTheFlagIsShared) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(40, 'A'));
    f.dic.gSequenceArray = {a};
    f.open({}, {hit(a, "b", "T", 5, 5), hit(a, "a", "T", 30, 30), hit(a, "c", "T", 12, 12)});
    f.filter(0);
    FindView::sortAscending() = true;
    f.view.sortBy(QStringLiteral("charNo"));
    EXPECT_EQ(shown(f.view), QStringList({"b:A:5", "c:A:12", "a:A:30"}));
    f.view.sortBy(QStringLiteral("charNo"));
    EXPECT_EQ(shown(f.view), QStringList({"a:A:30", "c:A:12", "b:A:5"}));
    FindView other; // another sheet continues the same flag
    EXPECT_TRUE(FindView::sortAscending());
    f.view.sortBy(QStringLiteral("Comment"));
    EXPECT_EQ(shown(f.view), QStringList({"a:A:30", "b:A:5", "c:A:12"}));
}

TEST(FindView, MatchLines) {
    FindView v;
    FactorDic dic;
    const SequencePtr s = row("seq1", "TTCG-TTAAC", 2);
    dic.gSequenceArray = {s};
    v.setFactorDic(dic);
    // A "3'->5'" hit of AACG shows the term as CGTT; the gap is skipped.
    const std::optional<FindView::Match> m = v._drawContents(*hit(s, "item", "AACG", 5, 9, false));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->nameText, QStringLiteral("seq1\nitem"));
    EXPECT_EQ(m->dpText, QStringLiteral("CGTT"));
    EXPECT_EQ(m->dpText2, QStringLiteral("****"));
    EXPECT_EQ(m->dpText3, QStringLiteral("CGTT"));
    EXPECT_EQ(v._drawContents(*hit(s, "i", "TTCA", 3, 6))->dpText2, QStringLiteral("*** "));
    EXPECT_FALSE(v._drawContents(FindDic{}));
    // Across the origin: a circular row goes on at its start, a linear one stops at its end.
    dic.gBioProperty = 3;
    v.setFactorDic(dic);
    EXPECT_EQ(v._drawContents(*hit(s, "o", "AACTT", 10, 14))->dpText, QStringLiteral("AACTT"));
    dic.gBioProperty = 0;
    v.setFactorDic(dic);
    EXPECT_EQ(v._drawContents(*hit(s, "o", "AACTT", 10, 14))->dpText, QStringLiteral("AAC"));
}

TEST(FindView, CsvQuotesOnlyWhatNeedsIt) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(40, 'A'));
    f.dic.gSequenceArray = {a};
    f.open({}, {hit(a, "Eco,RI", "GAATTC", 3, 8), hit(a, "say \"hi\"", "AA", 12, 13), hit(a, "plain", "A", 7, 7)});
    f.filter(0);
    EXPECT_EQ(f.view.csvText(), QStringLiteral("Item,Term,Column,Direction,Identity,\n"
                                               "\"Eco,RI\",GAATTC,3,5'->3',1.00 (4/4),\n"
                                               "\"say \"\"hi\"\"\",AA,12,5'->3',1.00 (4/4),\n"
                                               "plain,A,7,5'->3',1.00 (4/4),\n"));
}

TEST(FindView, OverviewTrianglesAndClickTest) {
    Fixture f;
    const SequencePtr a = row("A", QByteArray(100, 'A')), b = row("B", QByteArray(50, 'A'), 50);
    f.dic.gSequenceArray = {a, b};
    f.open({}, {hit(a, "p", "AAAA", 41, 60)}, {hit(a, "p", "AAAA", 41, 60, false)});
    f.filter(0);
    const FindView::OverviewGeometry g = f.view.overview(220, 120, {}, {});
    ASSERT_EQ(g.bars.size(), 2u);
    EXPECT_DOUBLE_EQ(g.bars[0].y, 60); // row 0 at the top (y up): (2 - 1 - 0) * 100 / 2 + 10
    EXPECT_DOUBLE_EQ(g.bars[1].x, 110);
    ASSERT_EQ(g.triangles.size(), 2u);
    const FindView::Triangle& fw = g.triangles[0];
    const FindView::Triangle& rv = g.triangles[1];
    EXPECT_DOUBLE_EQ(fw.sideX, 90);
    EXPECT_DOUBLE_EQ(fw.tipX, 130);
    EXPECT_LT(rv.tipX, rv.sideX);      // points left
    EXPECT_LT(rv.centerY, fw.centerY); // below the forward one
    EXPECT_DOUBLE_EQ(fw.centerY, 100); // 10 below the band's top (60 + 50)
    // Inside near the side, outside near the tip at the same height, outside the band.
    EXPECT_EQ(g.rowsAt(92, 104), std::vector<size_t>{0});
    EXPECT_TRUE(g.rowsAt(128, 104).empty());
    EXPECT_TRUE(g.rowsAt(5, 5).empty());
    EXPECT_EQ(g.rowsAt(128, 70), std::vector<size_t>{1});
    // Selected: larger.
    const FindView::OverviewGeometry s = f.view.overview(220, 120, {true, false}, {});
    EXPECT_EQ(s.triangles[0].size, 16);
    EXPECT_EQ(s.rowsAt(92, 107), std::vector<size_t>{0});
    EXPECT_TRUE(g.rowsAt(92, 107).empty());
    // Tag 9 draws no triangle.
    f.filter(9);
    EXPECT_TRUE(f.view.overview(220, 120, {}, {}).triangles.empty());
}

// No shown row, or only empty ones: the frame alone, no division by zero.
TEST(FindView, OverviewWithoutResidues) {
    FindView v;
    FactorDic dic;
    EXPECT_FALSE(v.setFactorDic(dic));
    EXPECT_TRUE(v.overview(200, 100, {}, {}).bars.empty());
    dic.gSequenceArray = {row("empty", QByteArray())};
    EXPECT_FALSE(v.setFactorDic(dic));
    const FindView::OverviewGeometry g = v.overview(200, 100, {}, {});
    EXPECT_TRUE(g.bars.empty());
    EXPECT_DOUBLE_EQ(g.frame.width, 200);
}

TEST(FindView, HitsToRecordsAndBoxes) {
    Fixture f;
    const SequencePtr a = row("A", "GAATTCAAAACCCC");
    f.dic.gSequenceArray = {a};
    f.open({}, {hit(a, "eco", "GAATTC", 1, 6), hit(a, "aa", "AAAA", 7, 10)}, {hit(a, "cc", "GGGG", 11, 14, false)});
    f.filter(0);
    f.view.setFindDic(f.dic, {0, 2});
    ASSERT_EQ(f.dic.gFindDicArrayF.size(), 1u);
    ASSERT_EQ(f.dic.gFindDicArrayR.size(), 1u);
    EXPECT_NE(f.dic.gFindDicArrayF[0], f.view.gFindArray()[0]); // copies
    f.view.setBOX(f.dic, {0, 1, 2});
    ASSERT_EQ(f.dic.gBoxArray.size(), 3u);
    EXPECT_EQ(f.dic.gBoxArray[0]->Property, 3); // GAATTC is a palindrome
    EXPECT_EQ(f.dic.gBoxArray[1]->Property, 1);
    EXPECT_EQ(f.dic.gBoxArray[2]->Property, 2);
    EXPECT_EQ(f.dic.gBoxArray[1]->Comment, QStringLiteral("aa"));
}

} // namespace
