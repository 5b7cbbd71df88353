// The alignment view frozen for drawing on a worker: it draws what the live view drew when it was taken,
// whatever the document does afterwards.
#include "views/AlignmentSnapshot.h"
#include "document/WorkerThread.h"
#include "views/AlignmentRenderer.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace alxtest;

namespace {

// Every field of every operation, so that two lists compare as a whole.
QStringList described(const DrawList& list) {
    QStringList out;
    for (const DrawOp& op : list.ops)
        out << QStringLiteral("%1 %2 %3 %4,%5 %6x%7 %8 %9 %10 %11")
                   .arg(int(op.kind))
                   .arg(int(op.glyph))
                   .arg(op.color, 8, 16)
                   .arg(op.x)
                   .arg(op.y)
                   .arg(op.w)
                   .arg(op.h)
                   .arg(op.text)
                   .arg(op.lineWidth)
                   .arg(op.fill, 8, 16)
                   .arg(op.points.size());
    return out;
}

QStringList drawing(const MyView& view) {
    const QRectF all(QPointF(0, 0), view.frameSize());
    AlignmentRenderer renderer(view);
    DrawList list;
    renderer.renderBase(all, list);
    renderer.renderOverlays(all, list);
    return described(list);
}

// Rows of several lengths with boxes of several shapes (one of them switched off), a selection and hits
// of both strands, in settings that differ from the defaults.
struct Document : ViewFixture {
    Document() {
        dic->gCharPerLine = 7;
        dic->gBoxMargin = 2;
        dic->gIdentityMode = 1;
        add(row("alpha", "ACGTACGTACGTAC", 2));
        add(row("beta", "ACGAACGTTCGTACGGA"));
        add(row("gamma", "TCGAAC", 5, 10));
        const SequenceArray& rows = dic->gSequenceArray;
        for (qint64 shape : {0, 1, 2, 3, 5}) {
            auto box = record<BoxDic>(rows[size_t(shape % 3)], 3 + shape, 6 + shape);
            box->Property = shape;
            box->Comment = QStringLiteral("box %1").arg(shape);
            dic->gBoxArray.push_back(box);
        }
        dic->gSelectedDicArray.push_back(record<SelectionDic>(rows[1], 2, 9));
        dic->gFindDicArrayF.push_back(record<FindDic>(rows[0], 4, 6));
        dic->gFindDicArrayR.push_back(record<FindDic>(rows[2], 6, 8));
        layout();
        view.setBoxDisplayMatrix([](qint64 p) { return p != 2; });
        view.gBackGroundColor = Color::rgb(0.9f, 0.9f, 1.0f); // the view's own, not yet in the dictionary
        view.makeBOXs();
    }
    std::unique_ptr<AlignmentSnapshot> snapshot() const {
        auto s = std::make_unique<AlignmentSnapshot>(view, std::make_unique<FixedTextMetrics>(7.0, 14.0));
        s->layout();
        return s;
    }
    // Edits of every kind the document may make while a picture is drawn.
    void edit() {
        SequenceArray& rows = dic->gSequenceArray;
        rows[0]->setgSequence(QByteArray("TTTTTTTTTTTTTTTTTTTTTTTT"));
        rows[1]->setgSequenceName(QStringLiteral("renamed"));
        if (!dic->gBoxArray.empty()) {
            dic->gBoxArray.front()->charNo2 += 1;
            dic->gBoxArray.pop_back();
        }
        dic->gSelectedDicArray.clear();
        if (rows.size() > 2) rows.erase(rows.begin() + 2);
        rows.push_back(row("delta", "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG"));
        dic->gCharPerLine = 11;
        view.setFactors();
        view.makeBOXs();
    }
};

} // namespace

TEST(AlignmentSnapshot, DrawsAsTheLiveViewAndKeepsThatPictureThroughEdits) {
    Document doc;
    const QStringList live = drawing(doc.view);
    const auto snapshot = doc.snapshot();
    EXPECT_EQ(snapshot->view().frameSize(), doc.view.frameSize());
    EXPECT_EQ(snapshot->view().gDrawBoxArray().size(), doc.view.gDrawBoxArray().size());
    EXPECT_EQ(drawing(snapshot->view()), live);
    EXPECT_TRUE(live.join(u'\n').contains(QStringLiteral("box 1"))) << "the fixture draws its boxes";
    EXPECT_FALSE(live.join(u'\n').contains(QStringLiteral("box 2"))) << "a shape switched off stays off";

    doc.edit();
    ASSERT_NE(drawing(doc.view), live) << "the edits change the live picture";
    EXPECT_EQ(drawing(snapshot->view()), live);
    // Laid out again, it still stands as it was taken.
    auto again = const_cast<AlignmentSnapshot*>(snapshot.get());
    again->layout();
    EXPECT_EQ(drawing(snapshot->view()), live);
}

TEST(AlignmentSnapshot, RecordsNameTheCopiedRowsNeverTheLiveOnes) {
    Document doc;
    const auto snapshot = doc.snapshot();
    const FactorDic& frozen = snapshot->view().factorDic();
    ASSERT_EQ(frozen.gSequenceArray.size(), doc.dic->gSequenceArray.size());
    for (size_t i = 0; i < frozen.gSequenceArray.size(); ++i) {
        EXPECT_NE(frozen.gSequenceArray[i], doc.dic->gSequenceArray[i]);
        EXPECT_EQ(frozen.gSequenceArray[i], frozen.gSuperSeqArray[i]) << "a row held twice is copied once";
    }
    auto isFrozenRow = [&frozen](const SequencePtr& s) {
        return std::find(frozen.gSequenceArray.begin(), frozen.gSequenceArray.end(), s) != frozen.gSequenceArray.end();
    };
    for (const BoxDicPtr& box : frozen.gBoxArray)
        EXPECT_TRUE(isFrozenRow(box->Sequence));
    for (const FindDicPtr& hit : frozen.gFindDicArrayF)
        EXPECT_TRUE(isFrozenRow(hit->Sequence));
    for (const SelectionDicPtr& selection : frozen.gSelectedDicArray)
        EXPECT_TRUE(isFrozenRow(selection->Sequence));
}

// The worker lays out and draws the snapshot while the main thread edits the document it came from.
TEST(AlignmentSnapshot, AWorkerDrawsItWhileTheDocumentIsEdited) {
    Document doc;
    const QStringList live = drawing(doc.view);
    std::shared_ptr<AlignmentSnapshot> snapshot = doc.snapshot();
    std::atomic<bool> go{false};
    QStringList drawn;
    WorkerThread worker;
    ASSERT_TRUE(worker.start([&](const std::atomic<bool>&) {
        while (!go.load()) {
        }
        for (int i = 0; i < 20; ++i) {
            snapshot->layout();
            drawn = drawing(snapshot->view());
        }
    }));
    go.store(true);
    for (int i = 0; i < 20; ++i)
        doc.edit();
    worker.wait();
    EXPECT_EQ(drawn, live);
}
