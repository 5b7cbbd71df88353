/*
 * Runs primer searches on small documents and checks the sheet and the map that show them. The
 * fixture's open() builds a document and connects the views to it, and find() searches the shown
 * rows and hands the result to the PrimerView. From there tableAction() chooses a row, and
 * dpFindResult() turns that choice into find hits (false) or a box (true) in the document's
 * FactorDic. Map tests read the recorded drawing and feed points from it back into primersAt().
 */
#include "views/PrimerView.h"

#include "analysis/BioFunctions.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "views/MyView.h"

#include <gtest/gtest.h>

namespace {

SequencePtr row(const char* name, const char* residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(name);
    s->setgSequence(residues);
    s->setgFrontSpace(front);
    return s;
}

// Holds one document with its views. Members are destroyed in reverse order, so the views go
// before the document and the metrics they were given pointers to, and the defaults go last.
class Primers : public ::testing::Test {
protected:
    void SetUp() override { MyDocument::initialize(*defaults); }
    // Puts the same row pointers in both arrays, so shown rows and stored rows are the same
    // objects. The old document dies at the first line, so the views must be pointed at the new
    // one before they are used again.
    void open(std::vector<SequencePtr> rows, qint64 bioProperty = 0) {
        doc = std::make_unique<MyDocument>(*defaults);
        FactorDic& d = doc->factorDic();
        d.gBioProperty = bioProperty;
        d.gSequenceArray = rows;
        d.gSuperSeqArray = rows;
        view.setFactorDic(doc->sharedFactorDic());
        view.makeBOXs();
        bio.setFactorDic(doc->sharedFactorDic());
        primers.setFactorDic(doc.get(), &view, &bio, false);
    }
    // Takes the settings by value: the caller's copy stays as written and can be passed to a
    // second find(). The search and setResult() get the same completed settings, so the view reads
    // the result with the values that produced it.
    void find(PrimerSettings s) {
        primers.completeSettings(s);
        primers.setResult(PrimerSearch::search(primers.rows(), primers.range(), s), s);
    }
    // Draws the map afresh at 420 by 240 and keeps the operations of one kind and colour; colour
    // is what tells forward, reverse and selected marks apart.
    std::vector<DrawOp> ops(DrawOp::Kind kind, PackedColor color, const std::set<qint64>& selected = {}) {
        DrawList list;
        primers.drawRect(420, 240, selected, list);
        std::vector<DrawOp> out;
        for (const DrawOp& op : list.ops)
            if (op.kind == kind && op.color == color) out.push_back(op);
        return out;
    }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics;
    MyView view{&metrics};
    BioFunctions bio;
    PrimerView primers;
};

TEST_F(Primers, SortingAlternatesWithOneSharedFlag) {
    open({row("a", "ACGTTGCAAGGC")});
    PrimerSettings s;
    s.L = 4;
    s.dir3 = true;
    find(s);
    ASSERT_GT(primers.gArray().size(), 4u);
    // The flag is static and outlives a test, so it is set here to give a known start. Each
    // sortBy() uses it and then flips it: ascending here, descending for the other view, ascending
    // again, then descending.
    PrimerView::sortAscending() = true;
    primers.sortBy(QStringLiteral("first"));
    EXPECT_TRUE(std::is_sorted(primers.gArray().begin(), primers.gArray().end(),
                               [](const PrimerDic& a, const PrimerDic& b) { return a.first < b.first; }));
    // Another sheet continues the alternation.
    PrimerView other;
    // This view has no search result, yet its sort still flips the flag. Without that call the
    // next sort of primers would come out descending.
    other.setFactorDic(doc.get(), &view, &bio, false);
    other.sortBy(QStringLiteral("first"));
    primers.sortBy(QStringLiteral("first"));
    EXPECT_TRUE(std::is_sorted(primers.gArray().begin(), primers.gArray().end(),
                               [](const PrimerDic& a, const PrimerDic& b) { return a.first < b.first; }));
    primers.sortBy(QStringLiteral("first"));
    EXPECT_TRUE(std::is_sorted(primers.gArray().begin(), primers.gArray().end(),
                               [](const PrimerDic& a, const PrimerDic& b) { return a.first > b.first; }));
    EXPECT_EQ(primers.objectValue(0, QStringLiteral("direction")), QStringLiteral("3'->5'"));
    EXPECT_EQ(PrimerView::columnKeys(), (QStringList{"direction", "first", "last", "com1"}));
}

TEST_F(Primers, RowClickPartnersAndResults) {
    const char* residues = "ACGTTTGGCCAAACGTAGGCTTACGATCGAAC";
    open({row("a", residues), row("b", residues, 0), row("short", "ACG", 0)});
    PrimerSettings s;
    s.L = 6;
    s.dir3 = true;
    find(s);
    ASSERT_FALSE(primers.gArray().empty());
    EXPECT_EQ(primers.gRowID(), -1);
    EXPECT_FALSE(primers.dpFindResult(false)); // nothing chosen
    // fwd, and rev further down, point into gArray(), so they are last used before the second
    // find() replaces the result.
    const auto fwd = std::find_if(primers.gArray().begin(), primers.gArray().end(), [](auto& p) { return p.forward; });
    const qint64 r = fwd - primers.gArray().begin();
    const PrimerView::RowClick click = primers.tableAction(r);
    // first counts from 1 and mid() from 0, hence the - 1: a primer with first = 1 reads mid(0,
    // 6), "ACGTTT".
    EXPECT_EQ(click.dpText, QLatin1String(QByteArray(residues).mid(int(fwd->first - 1), 6)));
    EXPECT_FALSE(click.beep);
    EXPECT_GT(click.selection.size(), 1u); // the row and its reverse partners
    for (qint64 i : click.selection)
        EXPECT_TRUE(i == r || !primers.gArray()[size_t(i)].forward);

    // Find hits on every row that covers the primer; one undo step.
    const qsizetype undo = doc->undoCount();
    ASSERT_TRUE(primers.dpFindResult(false));
    EXPECT_EQ(doc->undoCount(), undo + 1);
    // A reference to the live dictionary, so the box added further down shows up through it as
    // well.
    const FactorDic& d = doc->factorDic();
    // The row "short" has 3 residues and cannot cover a primer 6 long, so the count comes to 2,
    // one hit each for "a" and "b".
    ASSERT_EQ(d.gFindDicArrayF.size(), fwd->first <= 3 && fwd->last <= 3 ? 3u : 2u);
    EXPECT_EQ(d.gFindDicArrayF[0]->charNo, fwd->first);

    // A reverse primer's box goes to the first covering row with its own sequence in the comment.
    const auto rev = std::find_if(primers.gArray().begin(), primers.gArray().end(), [](auto& p) { return !p.forward; });
    const PrimerView::RowClick rc = primers.tableAction(rev - primers.gArray().begin());
    ASSERT_TRUE(primers.dpFindResult(true));
    ASSERT_EQ(d.gBoxArray.size(), 1u);
    // Rows "a" and "b" have equal residues; comparing the pointers is what shows that the first
    // one was taken.
    EXPECT_EQ(d.gBoxArray[0]->Sequence, d.gSequenceArray[0]);
    EXPECT_EQ(d.gBoxArray[0]->Property, 2);
    EXPECT_EQ(d.gBoxArray[0]->Comment,
              QStringLiteral("%1 (%2~%3)").arg(rc.dpPrimerText).arg(rev->first).arg(rev->last));

    // A new search resets the chosen row.
    find(s);
    EXPECT_EQ(primers.gRowID(), -1);
    EXPECT_FALSE(primers.dpFindResult(true));
}

TEST_F(Primers, AminoColumnsAndTranslatedCodons) {
    // M and W have one codon each (ATG and TGG), so the back-translated text is unambiguous and
    // can be compared literally.
    open({row("p", "MWMWMWMWMW")}, 1);
    PrimerSettings s;
    s.L = 18;
    find(s);
    // Positions count nucleotides: 4 is the first base of codon 2, a W. Eighteen bases from there
    // are six codons, WMWMWM.
    auto it = std::find_if(primers.gArray().begin(), primers.gArray().end(), [](auto& p) { return p.first == 4; });
    ASSERT_NE(it, primers.gArray().end());
    const PrimerView::RowClick click = primers.tableAction(it - primers.gArray().begin());
    EXPECT_EQ(click.dpText, QStringLiteral("TGGATGTGGATGTGGATG(WMWMWM)"));
    ASSERT_TRUE(primers.dpFindResult(false));
    ASSERT_EQ(doc->factorDic().gFindDicArrayF.size(), 1u);
    // The hit is stored in residues, not bases: (4 - 1) / 3 + 1 = 2 for the start, and the last
    // base, 21, gives 21 / 3 = 7.
    EXPECT_EQ(doc->factorDic().gFindDicArrayF[0]->charNo, 2);
    EXPECT_EQ(doc->factorDic().gFindDicArrayF[0]->charNo2, 7);
}

TEST_F(Primers, MapTrianglesAndClicks) {
    const char* residues = "ACGTTTGGCCAAACGTAGGCTTACGATCGAAC";
    open({row("a", residues), row("b", residues)});
    PrimerSettings s;
    s.L = 6;
    s.dir3 = true;
    find(s);
    const FactorDic& d = doc->factorDic();
    const auto forward = ops(DrawOp::Polyline, packColor(d.gFindColorF));
    const auto reverse = ops(DrawOp::Polyline, packColor(d.gFindColorR));
    ASSERT_FALSE(forward.empty());
    ASSERT_FALSE(reverse.empty());
    // Forward: above the lanes (H' + 26 = 226), tip right; reverse: below (6), tip left.
    for (const DrawOp& t : forward) {
        EXPECT_EQ(t.points[0].y(), 226);
        EXPECT_GT(t.points[2].x(), t.points[0].x());
    }
    for (const DrawOp& t : reverse) {
        EXPECT_EQ(t.points[0].y(), 6);
        EXPECT_LT(t.points[2].x(), t.points[0].x());
    }
    // A click inside the first forward triangle selects its primer.
    const QPointF inside = (forward[0].points[0] + forward[0].points[1] + forward[0].points[2]) / 3;
    const std::set<qint64> hits = primers.primersAt(inside, 420, 240);
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(primers.gArray()[size_t(*hits.begin())].forward);
    EXPECT_EQ(ops(DrawOp::Polygon, packColor(d.gSelectedColor), hits).size(), hits.size());
    // A forward-arrow box made from that primer selects the same row.
    primers.tableAction(*hits.begin());
    ASSERT_TRUE(primers.dpFindResult(true));
    const BoxDic& box = *d.gBoxArray.back();
    // y grows upward: lane 0 spans 120 to 220, and 220 - 25 = 195 is the middle of its upper half.
    const double laneTop = 20 + 200 - 0.25 * 100; // lane 0: lower edge 120, height 100; the upper half
    // The map is 400 wide from x = 10 for 32 columns, 12.5 each. A box at charNo 3 gives 2 * 400 /
    // 32 + 10 = 35, and the + 1 moves the point off the box's left edge.
    const double x = double(((box.charNo - 1) * 400) / 32 + 10) + 1;
    EXPECT_TRUE(primers.primersAt(QPointF(x, laneTop), 420, 240).count(*hits.begin()));
}

TEST_F(Primers, NoShownRowsGiveAnEmptyMap) {
    open({});
    // An empty range leaves no columns to place primers on; drawing then ends after the background
    // and a click finds nothing.
    EXPECT_TRUE(primers.range().empty());
    DrawList list;
    primers.drawRect(300, 200, {}, list);
    EXPECT_EQ(list.ops.size(), 2u); // the white fill and the frame
    EXPECT_TRUE(primers.primersAt(QPointF(10, 10), 300, 200).empty());
}

} // namespace
