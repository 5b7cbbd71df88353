// The tree sheet on a document window: trees, the method switch, bad input, cancelling and the picture.
#include "ui/TreeWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/TreeViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace {

Font dejaVu() {
    Font f;
    f.name = QStringLiteral("DejaVu Sans");
    f.size = 14;
    return f;
}

// Rows of one random ancestor, each with a few changes of its own.
QByteArray relatedFasta(int rows, int columns, unsigned seed, const char* prefix = "n") {
    std::mt19937 rng(seed);
    static const char bases[] = "ACGT";
    QByteArray ancestor(columns, 'A');
    for (char& c : ancestor)
        c = bases[rng() % 4];
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        QByteArray row = ancestor;
        for (char& c : row)
            if (rng() % 12 == 0) c = bases[rng() % 4];
        out += ">" + QByteArray(prefix) + QByteArray::number(r) + "\n" + row + "\n";
    }
    return out;
}

bool dark(const QImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return false;
    return qGray(img.pixel(x, y)) < 128;
}
bool darkNear(const QImage& img, QPointF p) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dark(img, int(std::floor(p.x())) + dx, int(std::floor(p.y())) + dy)) return true;
    return false;
}

class TreeSheet : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message + QLatin1Char('|') + r.detail;
            return 0;
        });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    // Opens the rows and the tree sheet on them; waits for the first outcome.
    bool open(const QByteArray& fasta, int method = 0) {
        const QString p = dir.filePath(QStringLiteral("f%1.fas").arg(++files));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        f.close();
        window = controller->openDocument(p);
        if (!window) return false;
        window->resize(900, 700);
        window->show();
        window->showTreeWindow();
        sheet = window->treeWindow();
        sheet->treeView()->view().setLabelFont(dejaVu());
        QSignalSpy ended(sheet, &TreeWindow::treeEnded);
        if (!ended.wait(20000)) return false;
        if (method != 0) {
            sheet->gMethodButton()->setCurrentIndex(sheet->gMethodButton()->findData(method));
            if (!ended.wait(20000)) return false;
        }
        return true;
    }
    QImage picture() const { return sheet->treeView()->grab().toImage(); }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    int files = 0;
    std::unique_ptr<DocumentController> controller;
    MyDocumentWindow* window = nullptr;
    TreeWindow* sheet = nullptr;
    QStringList alerts;
};

} // namespace

TEST_F(TreeSheet, TreeOfTheShownRowsAndTheMethodSwitch) {
    ASSERT_TRUE(open(">a\nACGTACGTAA\n>b\nACGTACGTTA\n>c\nACGAACGTTT\n>d\nTCGAACGATT\n"));
    EXPECT_TRUE(window->action(QStringLiteral("treeView:"))->isEnabled());
    const QString nj = sheet->gTreeText()->toPlainText();
    EXPECT_TRUE(nj.startsWith(QLatin1Char('('))) << nj.toStdString();
    EXPECT_EQ(nj.count(QLatin1Char(',')), 3); // four leaves, the last three nodes at the top
    EXPECT_EQ(sheet->treeView()->view().gNameArray().size(), 4u);
    EXPECT_TRUE(alerts.isEmpty());

    QSignalSpy ended(sheet, &TreeWindow::treeEnded);
    sheet->gMethodButton()->setCurrentIndex(1);
    ASSERT_TRUE(ended.wait(10000));
    const QString upgma = sheet->gTreeText()->toPlainText();
    EXPECT_NE(upgma, nj);
    EXPECT_TRUE(upgma.endsWith(QLatin1String(");")));
    // The sliders lay the picture out again; the text stays.
    const QRectF frame = sheet->treeView()->view().frame();
    sheet->gSakuraSlider()->setValue(100);
    EXPECT_NE(sheet->treeView()->view().frame(), frame);
    EXPECT_EQ(sheet->gTreeText()->toPlainText(), upgma);

    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->gTreeText()->toPlainText().isEmpty());
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(TreeSheet, InputThatMakesNoTree) {
    struct Case {
        const char* what;
        QByteArray fasta;
        QString alert;
    };
    const Case cases[] = {
        {"two rows", ">a\nACGT\n>b\nACGA\n", Messages::text("tooSmallN") + "|"},
        {"a pair without a site", ">a\nACGT\n>b\nACGT\n>c\nNNNN\n",
         Messages::text("noOverlap") + "|a and c share no site."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        ASSERT_TRUE(open(c.fasta));
        EXPECT_EQ(alerts, QStringList{c.alert});
        EXPECT_TRUE(sheet->gTreeText()->toPlainText().isEmpty());
        EXPECT_TRUE(sheet->treeView()->view().gNameArray().empty());
        EXPECT_TRUE(sheet->treeView()->view().branchPath().empty());
        EXPECT_FALSE(window->isWindowModified());
        sheet->closeButton()->click();
    }
    EXPECT_EQ(Messages::text("tooSmallN"), "Needs at least 3 sequences.");
}

// Pairs too distant to measure take the largest distance (at least 1), and the sheet says how many and which first.
TEST_F(TreeSheet, SaturatedPairsAreNamed) {
    ASSERT_TRUE(open(">a\nACGTACGTAC\n>b\nACGTACGTAC\n>c\nCATGCATGCA\n"));
    EXPECT_EQ(sheet->gTreeText()->toPlainText(), "(a:0.00000, b:0.00000, c:1.00000);");
    EXPECT_TRUE(sheet->statusText()->text().contains(QLatin1String("2 pair")));
    EXPECT_TRUE(sheet->statusText()->text().contains(QLatin1String("a and c")));
    EXPECT_TRUE(alerts.isEmpty());
}

// The close button of a running tree cancels it: no text, no picture. A second press closes.
TEST_F(TreeSheet, CloseCancelsARunningTree) {
    ASSERT_TRUE(open(relatedFasta(40, 50, 3)));
    ASSERT_FALSE(sheet->gTreeText()->toPlainText().isEmpty());
    const QByteArray big = relatedFasta(1800, 400, 4);
    const QString p = dir.filePath(QStringLiteral("big.fas"));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(big);
    f.close();
    MyDocumentWindow* w = controller->openDocument(p);
    ASSERT_TRUE(w);
    w->show();
    w->showTreeWindow();
    TreeWindow* s = w->treeWindow();
    ASSERT_TRUE(s->isComputing());
    QSignalSpy ended(s, &TreeWindow::treeEnded);
    s->closeButton()->click();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(20000));
    EXPECT_TRUE(s->gTreeText()->toPlainText().isEmpty());
    EXPECT_TRUE(s->treeView()->view().gNameArray().empty());
    EXPECT_TRUE(s->isVisible());
    s->closeButton()->click();
    EXPECT_FALSE(s->isVisible());
}

// A branch ends on the screen where the layout puts it: the picture is flipped once, paths and labels together.
TEST_F(TreeSheet, RadialBranchEndsAtItsPixel) {
    // Three rows in equal wedges (240, 0 and 120 degrees); the third is far from the others, so its mirror image
    // on the first branch's way lies well beyond that branch's tip.
    std::mt19937 rng(5);
    QByteArray ancestor(300, 'A');
    for (char& c : ancestor)
        c = "ACGT"[rng() % 4];
    QByteArray fasta;
    const unsigned every[3] = {40, 40, 4};
    for (int r = 0; r < 3; ++r) {
        QByteArray row = ancestor;
        for (char& c : row)
            if (rng() % every[r] == 0) c = c == 'A' ? 'C' : 'A';
        fasta += ">n" + QByteArray::number(r) + "\n" + row + "\n";
    }
    ASSERT_TRUE(open(fasta));
    sheet->gSakuraSlider()->setValue(100);
    sheet->gZoomSlider()->setValue(15);
    const TreeView& view = sheet->treeView()->view();
    ASSERT_EQ(view.branchPath().size(), 3u);
    const QImage img = picture();
    if (qEnvironmentVariableIsSet("ALX_TREE_PNG")) img.save(qEnvironmentVariable("ALX_TREE_PNG") + "/nj.png");
    const QPointF tip = view.branchPath()[2].back(), from = view.branchPath()[2].front();
    ASSERT_GT(tip.y() - from.y(), 60); // a long branch, going up
    const QPointF at = sheet->treeView()->toWidget(tip);
    EXPECT_TRUE(darkNear(img, at)) << at.x() << "," << at.y();
    EXPECT_TRUE(darkNear(img, (at + sheet->treeView()->toWidget(from)) / 2)); // and the line to it
    const QPointF unflipped = sheet->treeView()->toWidget(QPointF(tip.x(), 2 * from.y() - tip.y()));
    EXPECT_FALSE(darkNear(img, unflipped)) << unflipped.x() << "," << unflipped.y();
    // Its label stands centred on the tip, above it.
    const QRectF label = view._getRectAt(2);
    EXPECT_NEAR(label.center().x(), tip.x(), 1e-6);
    EXPECT_NEAR(label.y(), tip.y(), 1e-6);
}

TEST_F(TreeSheet, DendrogramLeavesEndInOneColumn) {
    ASSERT_TRUE(open(relatedFasta(10, 150, 6), 1));
    const TreeView& view = sheet->treeView()->view();
    ASSERT_EQ(view.gNameArray().size(), 10u);
    const QImage img = picture();
    if (qEnvironmentVariableIsSet("ALX_TREE_PNG")) img.save(qEnvironmentVariable("ALX_TREE_PNG") + "/upgma.png");
    std::set<int> ends;
    for (const NameRectDic& l : view.gNameArray()) {
        const int y = int(std::floor(sheet->treeView()->toWidget(QPointF(0, l.y + 7.0)).y()));
        // Left of the label: white back to the end of the leaf's line, 5 points before the label.
        const int labelX = int(std::lround(sheet->treeView()->toWidget(QPointF(l.x, 0)).x()));
        int lineEnd = labelX - 1;
        while (lineEnd > 0 && !dark(img, lineEnd, y))
            --lineEnd;
        ends.insert(lineEnd);
        EXPECT_EQ(labelX - (lineEnd + 1), 5) << qPrintable(l.name);
        EXPECT_TRUE(dark(img, lineEnd - 3, y)) << qPrintable(l.name); // a line, not a speck
        // The label's ink begins at its rectangle.
        int ink = labelX - 1;
        while (ink < img.width() && !dark(img, ink, y))
            ++ink;
        EXPECT_GE(ink, labelX) << qPrintable(l.name);
        EXPECT_LE(ink, labelX + 3) << qPrintable(l.name);
    }
    EXPECT_EQ(ends.size(), 1u);
}

// 2,000 leaves: every label inside the picture. (The radial picture of so many leaves, whose labels start in one
// heap, is timed in bench/tree_bench; ALX_TREE_PNG=DIR draws both here for a look.)
TEST_F(TreeSheet, TwoThousandLeaves) {
    const bool look = qEnvironmentVariableIsSet("ALX_TREE_PNG");
    const QString dirName = qEnvironmentVariable("ALX_TREE_PNG");
    if (look) {
        ASSERT_TRUE(open(relatedFasta(2000, 300, 7, "row")));
        const QImage nj = picture();
        nj.save(dirName + "/nj2000.png");
        nj.scaledToWidth(1400, Qt::SmoothTransformation).save(dirName + "/nj2000s.png");
        nj.copy(nj.width() / 2 - 500, nj.height() / 2 - 400, 1000, 800).save(dirName + "/nj2000c.png");
        QSignalSpy ended(sheet, &TreeWindow::treeEnded);
        sheet->gMethodButton()->setCurrentIndex(1);
        ASSERT_TRUE(ended.wait(20000));
    } else {
        // A sheet of the test's own that starts with UPGMA.
        ASSERT_TRUE(open(">a\nACGT\n>b\nACGT\n>c\nACGA\n"));
        sheet->closeButton()->click();
        const QString p = dir.filePath(QStringLiteral("big.fas"));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(relatedFasta(2000, 300, 7, "row"));
        f.close();
        window = controller->openDocument(p);
        ASSERT_TRUE(window);
        window->show();
        sheet = new TreeWindow(window);
        sheet->treeView()->view().setLabelFont(dejaVu());
        sheet->gMethodButton()->blockSignals(true);
        sheet->gMethodButton()->setCurrentIndex(1);
        sheet->gMethodButton()->blockSignals(false);
        sheet->open();
        QSignalSpy ended(sheet, &TreeWindow::treeEnded);
        sheet->setgSeqArray(window->document()->factorDic());
        ASSERT_TRUE(ended.wait(20000));
    }
    const TreeView& view = sheet->treeView()->view();
    ASSERT_EQ(view.gNameArray().size(), 2000u);
    const QRectF frame = view.frame().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    for (const NameRectDic& l : view.gNameArray())
        ASSERT_TRUE(frame.contains(l.rect())) << qPrintable(l.name);
    // Leaves 14 x m apart (m = 30 x 0.05), and a label's height beyond the first and last lines.
    EXPECT_NEAR(view.frame().height(), 1999 * 14 * 1.5 + view.gNameArray()[0].height, 1e-6);
    if (look) {
        const QImage upgma = picture();
        upgma.copy(0, 0, upgma.width(), 1200).save(dirName + "/upgma2000.png");
    }
}
