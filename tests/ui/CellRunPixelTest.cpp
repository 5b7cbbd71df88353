// The screen draws residues as runs of cached cells; the picture must be the one that a Fill and a
// Glyph per cell give, on the bundled example and on random documents with boxes, selections and hits.
#include "formats/DocumentArchive.h"
#include "support/TestSupport.h"
#include "ui/AlignmentPainter.h"
#include "ui/MyViewWidget.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;

namespace {

// The reference drawing must mark selections in the widget's own highlight colour, or each
// selected cell would count as a difference.
Color highlightOf(const QWidget& w) {
    const QColor c = w.palette().color(QPalette::Highlight);
    return Color::rgb(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
}

// The area drawn cell by cell, as print and EPS draw it, with a painter of its own.
QImage cellByCell(MyViewWidget& w, const QRectF& area) {
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    // setCellRuns is not called here, unlike in cellRuns below, so the list is the one the
    // renderer makes by default.
    AlignmentRenderer renderer(w.view());
    renderer.setSelectedControlColor(highlightOf(w));
    AlignmentPainter ap(w.metrics(), w.view().gFont);
    const double h = w.view().frameSize().height();
    // The last argument is the distance from the area's lower edge to the frame's: for a frame 300
    // high and an area at y 27 with height 197 it is 300 - 224 = 76.
    ap.setFlip(h, area.x(), h - (area.y() + area.height()));
    DrawList list;
    renderer.renderBase(area, list);
    renderer.renderOverlays(area, list);
    ap.paint(painter, list);
    return image;
}

// Counts the run operations in the base list. If the renderer made none, both pictures would be
// drawn cell by cell and their agreement would prove nothing about runs.
qsizetype cellRuns(const MyView& v, const QRectF& area) {
    AlignmentRenderer renderer(v);
    renderer.setCellRuns(true);
    DrawList list;
    renderer.renderBase(area, list);
    return std::count_if(list.ops.begin(), list.ops.end(), [](const DrawOp& op) { return op.kind == DrawOp::Cells; });
}

// The first differing pixel, for the failure message.
QString firstDifference(const QImage& a, const QImage& b) {
    // Sizes are compared first, since the loops read both images at positions taken from the first
    // one.
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

void expectSamePicture(MyViewWidget& w, const QRectF& area, const char* what) {
    const QImage runs = w.renderArea(area);
    const QImage cells = cellByCell(w, area);
    // Both pictures are brought to one pixel format, and an empty string stands for no difference,
    // so a failure prints the first differing position and its two values.
    EXPECT_EQ(
        firstDifference(runs.convertToFormat(QImage::Format_ARGB32), cells.convertToFormat(QImage::Format_ARGB32)),
        QString())
        << what;
}

SequencePtr randomRow(std::mt19937& rng, int index, int columns) {
    // Capital A, C, G and T fill 12 of the 23 places, so they make up about half of the residues;
    // the rest are gaps, small letters and rarer signs.
    static const char residues[] = "ACGTACGTACGT--NacgtRY?*";
    auto s = std::make_shared<Sequence>();
    QString name = QStringLiteral("row%1").arg(index);
    name += QString(int(rng() % 12), QLatin1Char('x'));
    s->setgSequenceName(name);
    // The length runs from 1 to columns and is never 0, which randomDocument relies on when it
    // takes a remainder by it.
    QByteArray r(int(1 + rng() % quint32(columns)), 'A');
    for (char& c : r)
        c = residues[rng() % (sizeof(residues) - 1)];
    // sizeof counts the closing zero of the string, hence the 1 taken off.
    s->setgSequence(r);
    s->setgFrontSpace(SeqInt(rng() % 30));
    // About one row in three starts at a number from -49 to 0, the others at 0 to 999.
    s->setgStartNumber(SeqInt(rng() % 3 == 0 ? -int(rng() % 50) : int(rng() % 1000)));
    return s;
}

// Each draw comes from the caller's generator, so a draw added, removed or moved here changes
// every later document of the same seed.
std::shared_ptr<FactorDic> randomDocument(std::mt19937& rng) {
    auto d = std::make_shared<FactorDic>();
    d->gAttributeDic.NSFont = Font{QStringLiteral("DejaVuSansMono"), float(9 + rng() % 6), {0, 1, 0, 0}, 30, {}};
    d->gCharPerLine = 10 + qint64(rng() % 40);
    d->gCharSpace = 7 + qint64(rng() % 8); // narrow cells let some letters reach into their neighbours
    d->gLineHeight = 11 + qint64(rng() % 8);
    d->gBoxMargin = qint64(rng() % 3);
    d->gNameMargin = rng() % 5 == 0 ? 2 : 10;
    d->gIdentityMode = qint64(rng() % 4);
    d->gAppointedNumber = 2;
    d->bAddColor = qint64(rng() % 3);
    d->bReplaceDot = rng() % 3 == 0;
    d->bCharColor = rng() % 2 == 0;
    d->bLeftNumber = rng() % 2 == 0;
    d->bRightNumber = rng() % 2 == 0;
    d->gBioProperty = qint64(rng() % 2);
    d->gIdentityColor = rng() % 4 == 0 ? Color::rgb(1, 1, 0, 0.5f) : Color::rgb(1, 1, 0);
    d->gBackGroundColor = Color::whiteColor();
    const int rows = 3 + int(rng() % 20);
    for (int i = 0; i < rows; ++i) {
        const SequencePtr s = randomRow(rng, i, 160);
        d->gSequenceArray.push_back(s);
        d->gSuperSeqArray.push_back(s);
    }
    const qint64 shapes[] = {0, 1, 2, 3, 4, 5, 86};
    for (int i = 0, n = int(rng() % 12); i < n; ++i) {
        const SequencePtr& s = d->gSequenceArray[rng() % d->gSequenceArray.size()];
        // Columns count from 1 and include the front space: with a front space of 4 and 10
        // residues the row covers columns 5 to 14.
        const qint64 first = s->gFrontSpace() + 1, len = s->gSequence().size();
        auto b = record<BoxDic>(s, first + qint64(rng() % quint32(len)), 0);
        // The end depends on the random start, so it is set after the record is made. It is cut at
        // the row's last column; a box starting at 12 in a row that ends at 14 cannot go past 14.
        b->charNo2 = std::min(first + len - 1, b->charNo + qint64(rng() % 40));
        b->Property = shapes[rng() % 7];
        if (rng() % 2) b->Comment = QStringLiteral("box %1").arg(i);
        if (rng() % 2) b->BoxColor = Color::rgb(0.2f, 0.6f, 1.0f);
        d->gBoxArray.push_back(b);
    }
    for (int i = 0, n = int(rng() % 5); i < n; ++i) {
        const SequencePtr& s = d->gSequenceArray[rng() % d->gSequenceArray.size()];
        const qint64 first = s->gFrontSpace() + 1;
        // One selection in three has both columns 0. The others end 30 columns after the row's
        // first, which can lie past the end of a short row, as can the hits below.
        if (rng() % 3 == 0)
            d->gSelectedDicArray.push_back(record<SelectionDic>(s, 0, 0));
        else
            d->gSelectedDicArray.push_back(record<SelectionDic>(s, first + qint64(rng() % 20), first + 30));
        d->gFindDicArrayF.push_back(record<FindDic>(s, first + qint64(rng() % 40), first + 45));
    }
    return d;
}

} // namespace

TEST(CellRunPixels, ExampleDocumentAsCellByCell) {
    QFile file(dataPath(QStringLiteral("../../resources/examples/example.alrx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    FactorDicReadResult read = unarchiveFactorDic(file.readAll());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    auto dic = std::make_shared<FactorDic>(std::move(read.dic));
    MyViewWidget w;
    w.view().setFactorDic(dic);
    w.view().tidyDocument();
    w.refresh();
    const QRectF all(QPointF(0, 0), w.view().frameSize());
    // Checked before any comparison, so that the pictures below are known to test runs.
    EXPECT_GT(cellRuns(w.view(), all), 0); // the residues do go as runs
    expectSamePicture(w, all, "the whole example");
    // An area that cuts through cells and rows.
    expectSamePicture(w, QRectF(33, 27, 301, 197), "part of the example");
    // Both settings take the values 1 and 2 in turn. They are changed in the document itself, so
    // refresh has to come before the comparison.
    for (qint64 mode : {1, 2}) {
        dic->gIdentityMode = mode;
        dic->bAddColor = mode;
        w.refresh();
        expectSamePicture(w, all, "the example under an identity rule");
    }
}

TEST(CellRunPixels, RandomDocumentsAsCellByCell) {
    // The fixed seed gives the same documents on each run, so the round named in a failure can be
    // reached again.
    std::mt19937 rng(26);
    for (int round = 0; round < 40; ++round) {
        const std::shared_ptr<FactorDic> dic = randomDocument(rng);
        MyViewWidget w;
        w.view().setFactorDic(dic);
        w.view().tidyDocument();
        w.refresh();
        const QSizeF frame = w.view().frameSize();
        const std::string what = "round " + std::to_string(round);
        expectSamePicture(w, QRectF(QPointF(0, 0), frame), what.c_str());
        // The part starts in the upper half of the frame and may run past its edges. max keeps the
        // divisor at 1 or more when the frame is very low.
        const double x = double(rng() % 80), y = double(rng() % quint32(std::max(1.0, frame.height() / 2)));
        expectSamePicture(w, QRectF(x, y, 200 + rng() % 200, 100 + rng() % 200), what.c_str());
    }
}

// The screen keeps its picture between paints and paints again only the bands an edit changed: after
// each edit the viewport shows what a whole new drawing of it shows.
TEST(CellRunPixels, EditsRepaintOnlyTheirBands) {
    std::mt19937 rng(15);
    for (int round = 0; round < 6; ++round) {
        const std::shared_ptr<FactorDic> dic = randomDocument(rng);
        MyViewWidget w;
        w.resize(520, 330);
        w.view().setFactorDic(dic);
        w.view().tidyDocument();
        w.refresh();
        // Scrolled away from the origin, so that the kept picture must also agree with the scroll
        // offset.
        w.scrollPoint(QPointF(double(rng() % 40), double(rng() % 60)));
        // Without this first paint the first edit would find no earlier picture and would not test
        // a partial repaint.
        w.viewport()->grab(); // the kept picture
        for (int edit = 0; edit < 12; ++edit) {
            SequenceArray& rows = dic->gSequenceArray;
            Sequence& s = *rows[rng() % rows.size()];
            const qint64 at = qint64(rng() % quint32(s.gSequence().size()));
            if (rng() % 3 == 0)
                s.deleteCharactersInRange(at, 1);
            else
                s.insertString(QByteArray(1, "ACGT-"[rng() % 5]), at);
            // Now and then the selection goes along with the edit, so its old marks must vanish
            // from rows the edit itself did not touch.
            if (rng() % 5 == 0) dic->gSelectedDicArray.clear();
            w.view().finishEdit();
            w.afterLayout();
            // Grabbed only after finishEdit and afterLayout, and without a refresh, which would
            // hide a band that was wrongly left unpainted.
            const QImage shown = w.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // A grab is scaled by the device pixel ratio, so at a ratio other than 1 this stops
            // the test before pixels of two scales are compared.
            ASSERT_EQ(shown.size(), w.viewport()->size());
            // visibleRect is the part of the document now scrolled into view, drawn afresh with
            // nothing kept from earlier edits.
            const QImage whole = cellByCell(w, w.visibleRect()).convertToFormat(QImage::Format_ARGB32);
            // Stops at the first difference, since later edits would start from a picture that is
            // already wrong.
            ASSERT_EQ(firstDifference(shown, whole), QString()) << "round " << round << " edit " << edit;
        }
    }
}
