// The open-reading-frame sheet on a document window: the map's pixels, picking, the longest ORFs and boxes.
#include "ui/ORFView.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

class ORFSheet : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([](const AlertRequest&) { return 0; });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    ORFView* open(const QByteArray& fasta, bool reverse) {
        const QString p = dir.filePath(QStringLiteral("f%1.fas").arg(++files));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        f.close();
        window = controller->openDocument(p);
        if (!window) return nullptr;
        window->show();
        EXPECT_TRUE(window->action(QStringLiteral("ORF:"))->isEnabled());
        window->action(QStringLiteral("ORF:"))->trigger();
        ORFView* v = window->orfView();
        v->resize(800, 600);
        v->bRevDisp()->setChecked(reverse);
        v->waitForSearch();
        QCoreApplication::processEvents();
        v->mapArea()->viewport()->repaint();
        return v;
    }
    // The viewport's pixel row of a map height (y up).
    static int pixelY(ORFView* v, double y) {
        return int(v->map().height() - y - v->mapArea()->verticalScrollBar()->value());
    }
    static bool isGreen(QRgb c) { return qGreen(c) > 100 && qRed(c) < 80 && qBlue(c) < 80; }
    static bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<DocumentController> controller;
    QTemporaryDir dir;
    int files = 0;
    MyDocumentWindow* window = nullptr;
};

TEST_F(ORFSheet, StartAndStopsStandInTheirFrameRows) {
    ORFView* v = open(">one\nATGAAATAG\n", false);
    ASSERT_TRUE(v);
    const QImage& img = v->mapArea()->mapImage();
    ASSERT_FALSE(img.isNull());
    const ORFMap& m = v->map();
    img.save(QDir::temp().filePath(QStringLiteral("alignarix-orf-one.png")));
    // Frame rows of the block from the top: frame 0, 1, 2 (local rows 2, 1, 0).
    auto marks = [&](qint64 local, bool green) {
        std::vector<int> xs;
        const int y = pixelY(v, m.rowY(0, local) + 5); // 5 points above the row's bottom
        for (int x = 0; x < img.width(); ++x)
            if (green ? isGreen(img.pixel(x, y)) : isRed(img.pixel(x, y))) xs.push_back(x);
        return xs;
    };
    EXPECT_EQ(marks(2, true), std::vector<int>{int(m.x(1))});   // ATG at 1
    EXPECT_EQ(marks(2, false), std::vector<int>{int(m.x(10))}); // TAG ends at 9
    EXPECT_TRUE(marks(1, true).empty());
    EXPECT_EQ(marks(1, false), std::vector<int>{int(m.x(5))}); // TGA at 2 - 4 is a stop of frame 1
    EXPECT_TRUE(marks(0, true).empty() && marks(0, false).empty());
}

TEST_F(ORFSheet, PicksLongestOrfsAndBoxes) {
    ORFView* v = open(">first\nCCATGCCCTGATGAAAAAATAAGG\n>second\nTTATTTCATCCC\n>third\nATGAAATAG\n", true);
    ASSERT_TRUE(v);
    const ORFMap& m = v->map();
    // A click right of the third row's start in the top frame row picks ATGAAATAG.
    const QPoint click(int(m.x(2)), pixelY(v, m.rowY(2, 5) + 15));
    QTest::mouseClick(v->mapArea()->viewport(), Qt::LeftButton, {}, click);
    ASSERT_EQ(v->gORFArray().size(), 1u);
    EXPECT_EQ(v->gORFArray()[0]->charNo, 1);
    EXPECT_EQ(v->gORFArray()[0]->charNo2, 9);
    EXPECT_EQ(v->ORFText()->text(), QStringLiteral("third : 1 ~ 9"));
    EXPECT_TRUE(v->gMakeBOX()->isEnabled());
    // The same click again removes it.
    QTest::mouseClick(v->mapArea()->viewport(), Qt::LeftButton, {}, click);
    EXPECT_TRUE(v->gORFArray().empty());
    EXPECT_TRUE(v->ORFText()->text().isEmpty());

    // A reverse start of the second row (CAT at 7 - 9, read leftwards to TTA at 1 - 3).
    const QPoint reverse(int(m.x(9)) - 1,
                         pixelY(v, m.rowY(1, 2 - m.row(1)->startFrame(m.row(1)->startsR[0], true)) + 15));
    QTest::mouseClick(v->mapArea()->viewport(), Qt::LeftButton, {}, reverse);
    ASSERT_EQ(v->gORFArray().size(), 1u);
    EXPECT_EQ(std::pair(v->gORFArray()[0]->charNo, v->gORFArray()[0]->charNo2), std::pair(qint64(9), qint64(1)));

    v->gSearchLongest()->click();
    ASSERT_EQ(v->gORFArray().size(), 3u);
    EXPECT_EQ(std::pair(v->gORFArray()[0]->charNo, v->gORFArray()[0]->charNo2), std::pair(qint64(1), qint64(9)));
    EXPECT_EQ(std::pair(v->gORFArray()[2]->charNo, v->gORFArray()[2]->charNo2), std::pair(qint64(11), qint64(22)));
    QCoreApplication::processEvents();
    v->mapArea()->viewport()->repaint();
    const QImage shot = v->grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("alignarix-orf-map.png")));

    MyDocument* doc = window->document();
    v->gMakeBOX()->click();
    EXPECT_TRUE(v->gORFArray().empty());
    ASSERT_EQ(doc->factorDic().gBoxArray.size(), 3u);
    EXPECT_EQ(doc->factorDic().gBoxArray[1]->charNo, 1); // the reverse ORF, exchanged
    EXPECT_EQ(doc->factorDic().gBoxArray[1]->charNo2, 9);
    window->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_TRUE(doc->factorDic().gBoxArray.empty());
}

TEST_F(ORFSheet, EmptyRowsDrawAnEmptyMap) {
    ORFView* v = open(">a\n--\n>b\n-\n", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->map().gMaxLength(), 0);
    QTest::mouseClick(v->mapArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    v->gSearchLongest()->click();
    EXPECT_TRUE(v->gORFArray().empty());
}

TEST_F(ORFSheet, BigDocumentsSearchOnAWorker) {
    std::mt19937 rng(12);
    QByteArray fasta;
    for (int r = 0; r < 60; ++r) {
        QByteArray row(50000, 'A');
        for (char& c : row)
            c = "ACGT"[rng() % 4];
        fasta += ">r" + QByteArray::number(r) + "\n" + row + "\n";
    }
    ORFView* v = open(fasta, false);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->map().gMaxLength(), 50000);
    const size_t starts = v->map().row(0)->starts.size();
    EXPECT_GT(starts, 0u);
    // The reverse frames: a new search on the worker; Close cancels it and keeps the sheet open.
    v->bRevDisp()->setChecked(true);
    EXPECT_TRUE(v->isSearching());
    EXPECT_FALSE(v->gSearchLongest()->isEnabled());
    v->reject();
    EXPECT_FALSE(v->isSearching());
    EXPECT_TRUE(v->isVisible());
    // Again, to its end: the same starts on the given strand, and now the complementary ones.
    v->hiFnChanged();
    v->waitForSearch();
    EXPECT_FALSE(v->isSearching());
    ASSERT_EQ(v->map().rowsPerBlock(), 7);
    EXPECT_EQ(v->map().row(0)->starts.size(), starts);
    EXPECT_FALSE(v->map().row(0)->startsR.empty());
    v->gSearchLongest()->click();
    EXPECT_EQ(v->gORFArray().size(), 60u);
    v->reject();
    EXPECT_FALSE(v->isVisible());
}

} // namespace
