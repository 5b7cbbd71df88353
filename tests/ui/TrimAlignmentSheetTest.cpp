// The Trim & Alignment sheet and the reverse complement command on a document window.
#include "ui/TrimAlignmentSheet.h"

#include "analysis/NucleotideCode.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks trimming, alignment and reverse complementing through the window's actions and the
// sheet's buttons. The fixture opens FASTA text in a window, triggers the alignment command and
// keeps the sheet that comes up. Tests then look at the sheet's state, the undo count and an
// archive of the document, which together show whether a command took one step or changed nothing.
// Answers to questions are put in press before the click that raises them. Random sequences come
// from fixed seeds, so a test sees the same rows on each run.
QByteArray randomBases(std::mt19937& rng, int n) {
    QByteArray s(n, 'A');
    for (char& c : s)
        c = "ACGT"[rng() % 4];
    return s;
}

class TrimAlignment : public alxtest::WindowFixture {
protected:
    // Opens the rows and brings up the sheet on them. The sheet pointer is set only if a window
    // opened, so tests that use the sheet assert on both.
    MyDocumentWindow* open(const QByteArray& fasta) {
        MyDocumentWindow* w = openFasta(fasta);
        if (w) {
            w->action(QStringLiteral("alignment:"))->trigger();
            sheet = w->trimAlignmentSheet();
        }
        return w;
    }
    // The spy is made before the click because a run may end inside it. In that case the count is
    // already above zero and waiting would miss the signal; otherwise it waits up to 20 seconds.
    bool pressAndWait(QPushButton* button) {
        QSignalSpy ended(sheet, &TrimAlignmentSheet::alignmentEnded);
        button->click();
        return ended.count() > 0 || ended.wait(20000);
    }
    // Turns the document's data into bytes, so one comparison covers all that the archive stores
    // and not just the sequences.
    static QByteArray archived(const MyDocumentWindow* w) { return archiveFactorDic(w->document()->factorDic()); }

    TrimAlignmentSheet* sheet = nullptr;
};

} // namespace

TEST_F(TrimAlignment, SheetControls) {
    MyDocumentWindow* w = open(">a\nACGTACGTAC\n>b\nACGTACGTAC\n");
    ASSERT_TRUE(w && sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowLength()->minimum(), 5);
    EXPECT_EQ(sheet->windowLength()->maximum(), 34);
    EXPECT_EQ(sheet->windowLength()->value(), 10);
    EXPECT_TRUE(sheet->useReference()->isChecked());
    EXPECT_EQ(sheet->trimAndAlignment()->text(), QStringLiteral("Trim && Alignment")); // shown as "Trim & Alignment"
    // Switching trimming off renames the main button and disables the trim-only one, which would
    // have nothing to do.
    sheet->trimButton()->setChecked(false);
    EXPECT_EQ(sheet->trimAndAlignment()->text(), QStringLiteral("Alignment"));
    EXPECT_FALSE(sheet->trimOnly()->isEnabled());
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    // Amino acids: the commands stay disabled.
    w->document()->factorDic().gBioProperty = 1;
    // The property was set directly on the data, so the actions have to be validated again to
    // notice it.
    w->validateMenuItems();
    EXPECT_FALSE(w->action(QStringLiteral("alignment:"))->isEnabled());
}

// Row r1 has 5 N, 12 bases and 3 N, 20 columns in all. Trimming should therefore select columns 1
// to 5 and 18 to 20, one record for each end, and leave the reference unselected. The picture is
// checked too, since correct records could still be drawn in the wrong cells.
TEST_F(TrimAlignment, TrimOnlyHighlightsExactlyTheTrimmedColumns) {
    MyDocumentWindow* w = open(">ref\nACGTTGCAACGTAGGT\n>r1\nNNNNNACGTTGCAACGTNNN\n");
    ASSERT_TRUE(w && sheet);
    sheet->windowLength()->setValue(5);
    const qsizetype undo = w->document()->undoCount();
    sheet->trimOnly()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    const FactorDic& d = w->document()->factorDic();
    ASSERT_EQ(d.gSelectedDicArray.size(), 2u);
    const SequencePtr r1 = d.gSequenceArray[1];
    MyViewWidget* view = w->myView();
    const QImage image = view->renderArea(QRectF(QPointF(0, 0), view->view().frameSize()));
    const QColor selected = QColor::fromRgbF(1, 0, 1);
    const double h = view->view().frameSize().height();
    // Tells whether a column of r1 is drawn as selected. It looks at the 25 pixels around the
    // middle of the cell, and one match is enough, because the letter may cover some of them.
    auto selectedCell = [&](qint64 column) {
        const MyView& v = view->view();
        const int x = int(v._getXofCharNo(column) + v.gCharSpace / 2);
        // The view measures y upwards from the bottom and the image downwards from the top, so the
        // value is taken from the full height.
        const int y = int(h - v._getYatOtherBoxOf(r1.get(), column, 0) - v.gLineHeight / 2.0);
        int n = 0;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                // Each channel may differ by less than 40, which allows for smoothing at the edges
                // of letters.
                const QColor c = image.pixelColor(x + dx, y + dy);
                n += qAbs(c.red() - selected.red()) < 40 && qAbs(c.green() - selected.green()) < 40 &&
                     qAbs(c.blue() - selected.blue()) < 40;
            }
        return n > 0;
    };
    // Columns 6 to 17 must come out unselected, so a highlight that is too wide fails as well as
    // one that is too narrow.
    for (qint64 m = 1; m <= 20; ++m)
        EXPECT_EQ(selectedCell(m), m <= 5 || m >= 18) << "column " << m;
    if (qEnvironmentVariableIsSet("ALX_SCREENSHOTS")) image.save(qEnvironmentVariable("ALX_SCREENSHOTS") + "/trim.png");
}

TEST_F(TrimAlignment, PromptDeletesOnlyThatRow) {
    MyDocumentWindow* w = open(">ref\nACGTTGCAACGTAGGTACGTTGCA\n>bad\nNNNNNNNNNNNNNNNN\n>r\nACGTTGCAACGTAGG\n");
    ASSERT_TRUE(w && sheet);
    FactorDic& d = w->document()->factorDic();
    d.gSequenceArray[0]->setNameSelected(true); // an upper row whose name is selected stays
    // Holding these pointers lets the later comparison show that the same two sequences remain, in
    // their old order.
    const SequencePtr ref = d.gSequenceArray[0], r = d.gSequenceArray[2];
    const qsizetype undo = w->document()->undoCount();
    press = QStringList{QStringLiteral("Delete sequence")};
    sheet->trimAndAlignment()->click();
    // Deleting the row ends this attempt: the sheet stays open and no alignment starts, so the
    // user has to press again.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isAligning());
    EXPECT_EQ(d.gSequenceArray, (SequenceArray{ref, r}));
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    // "Stop trimming" changes nothing and takes no step.
    press = QStringList{QStringLiteral("Stop trimming")};
    // Spoils the remaining read without an undo step. The archive is taken afterwards, so it
    // already holds this change and shows only what the command does.
    d.gSequenceArray[1]->setgSequence("NNNNNNNNNNNN");
    const QByteArray before = archived(w);
    sheet->trimAndAlignment()->click();
    EXPECT_EQ(archived(w), before);
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
}

// The row mid is cut from offset 300 of the reference and rc from offset 100, then reverse
// complemented. They should land behind 300 and 100 spaces, with rc turned round (direction -1).
// The twelve junk rows, eight T between runs of N, should find no place.
TEST_F(TrimAlignment, AlignmentLandsInOneUndoStepAndNamesTheUnplaced) {
    std::mt19937 rng(11);
    const QByteArray ref = randomBases(rng, 800);
    QByteArray fasta = ">ref\n" + ref + "\n>mid\n" + ref.mid(300, 200) + "\n>rc\n" +
                       NucleotideCode::setComplement(ref.mid(100, 150)) + "\n";
    for (int k = 0; k < 12; ++k)
        fasta += ">junk" + QByteArray::number(k) + "\n" + QByteArray(40, 'N') + "TTTTTTTT" + QByteArray(20, 'N') + "\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w && sheet);
    sheet->trimButton()->setChecked(false); // "Alignment" does not trim
    const QByteArray before = archived(w);
    const qsizetype undo = w->document()->undoCount();
    ASSERT_TRUE(pressAndWait(sheet->trimAndAlignment()));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    const FactorDic& d = w->document()->factorDic();
    EXPECT_EQ(d.gSequenceArray[1]->gFrontSpace(), 300);
    EXPECT_EQ(d.gSequenceArray[2]->gFrontSpace(), 100);
    EXPECT_EQ(d.gSequenceArray[2]->gSequenceDic().direction, -1);
    ASSERT_FALSE(alerts.isEmpty());
    // The message is shortened with an ellipsis, while the detail text lists the names from junk0
    // to junk11.
    EXPECT_TRUE(alerts.last().endsWith(QStringLiteral(", … were not aligned.")));
    EXPECT_TRUE(details.last().startsWith(QStringLiteral("junk0, junk1, ")));
    EXPECT_TRUE(details.last().endsWith(QStringLiteral("junk11 were not aligned.")));
    ASSERT_TRUE(w->document()->myUndo());
    // A single undo has to bring back the exact bytes, including the direction of rc and the
    // spaces before both placed rows.
    EXPECT_EQ(archived(w), before);
}

TEST_F(TrimAlignment, CloseWhileRunningCancelsAndChangesNothing) {
    std::mt19937 rng(12);
    const QByteArray ref = randomBases(rng, 20000);
    QByteArray fasta = ">ref\n" + ref + "\n";
    // 400 rows of 700 bases against a reference of 20,000 give enough work for the run to be still
    // going when the close button is pressed.
    for (int k = 0; k < 400; ++k)
        fasta += ">junk" + QByteArray::number(k) + "\n" + randomBases(rng, 700) + "\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w && sheet);
    const QByteArray before = archived(w);
    const qsizetype undo = w->document()->undoCount();
    QSignalSpy ended(sheet, &TrimAlignmentSheet::alignmentEnded);
    sheet->trimAndAlignment()->click();
    ASSERT_TRUE(sheet->isAligning());
    EXPECT_FALSE(sheet->trimAndAlignment()->isEnabled());
    // During a run this button cancels and leaves the sheet open with a message. Only the second
    // press, with no run left, closes it.
    sheet->closeButton()->click();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(20000));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->alignmentText()->text(), QStringLiteral("Alignment was canceled."));
    EXPECT_EQ(archived(w), before);
    EXPECT_EQ(w->document()->undoCount(), undo);
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(TrimAlignment, ClosingTheDocumentMidRunJoins) {
    std::mt19937 rng(13);
    QByteArray fasta = ">ref\n" + randomBases(rng, 20000) + "\n";
    for (int k = 0; k < 400; ++k)
        fasta += ">junk" + QByteArray::number(k) + "\n" + randomBases(rng, 700) + "\n";
    MyDocumentWindow* w = open(fasta);
    ASSERT_TRUE(w && sheet);
    sheet->trimAndAlignment()->click();
    w->close(); // cancels and joins the worker; nothing is left running
    EXPECT_FALSE(sheet->isAligning());
}

// Row a is selected whole and row b only in columns 2 to 4. There CGT becomes ACG, so ACGTACGTAC
// turns into AACGACGTAC.
TEST_F(TrimAlignment, ReverseComplementCommand) {
    MyDocumentWindow* w = open(">a\nAACCGGTTAC\n>b\nACGTACGTAC\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    const QByteArray before = archived(w);
    d.gSelectedDicArray = {alxtest::record<SelectionDic>(d.gSequenceArray[0], 1, 10),
                           alxtest::record<SelectionDic>(d.gSequenceArray[1], 2, 4)};
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("revAndComp:"))->isEnabled());
    const qsizetype undo = w->document()->undoCount();
    press = QStringList{QStringLiteral("OK")};
    alerts.clear();
    w->action(QStringLiteral("revAndComp:"))->trigger();
    // Two rows are changed but only one question comes up, as only b is selected in part.
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("A part of data will be changed.")}));
    EXPECT_EQ(d.gSequenceArray[0]->gSequence(), QByteArray("GTAACCGGTT"));
    EXPECT_EQ(d.gSequenceArray[1]->gSequence(), QByteArray("AACGACGTAC"));
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    // Cancel at the question of the first part: nothing more changes, no step.
    press = QStringList{QStringLiteral("Cancel")};
    d.gSelectedDicArray = {alxtest::record<SelectionDic>(d.gSequenceArray[1], 2, 4)};
    w->action(QStringLiteral("revAndComp:"))->trigger();
    EXPECT_EQ(d.gSequenceArray[1]->gSequence(), QByteArray("AACGACGTAC"));
    EXPECT_EQ(w->document()->undoCount(), undo + 1);
    // The cancelled command took no step, so this undo reaches back to the first one and restores
    // row a.
    ASSERT_TRUE(w->document()->myUndo());
    d.gSelectedDicArray.clear();
    EXPECT_EQ(d.gSequenceArray[0]->gSequence(), QByteArray("AACCGGTTAC"));
    (void)before;
}

// A real read from a sequencing machine against the reverse complement of its bases 100..700, and an
// unrelated read: the first flips onto the reference, the second is named in the final alert.
TEST_F(TrimAlignment, RealReads) {
    bool ok = false;
    const QString abi = QStringLiteral("/usr/share/doc/python-biopython-doc/Tests/Abi/");
    QStringList reads;
    for (const char* name : {"3730", "3100"}) {
        const QByteArray bytes = alxtest::runProgram(alxtest::findProgram(QStringLiteral("gzip")),
                                                     {"-dc", abi + QLatin1String(name) + ".ab1.gz"}, {}, &ok);
        ASSERT_TRUE(ok) << "python-biopython-doc is needed";
        QFile f(dir.filePath(QLatin1String(name) + QStringLiteral(".ab1")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        reads << f.fileName();
    }
    std::vector<Diagnostic> notes;
    // A document without a window reads the first file just to get its base calls, from which the
    // reference is built.
    MyDocument probe(*defaults);
    ASSERT_TRUE(probe.readFromFile(reads[0], QStringLiteral("ABIF"), &notes))
        << (notes.empty() ? "" : qPrintable(notes[0].key + notes[0].detail));
    const QByteArray calls = probe.factorDic().gSequenceArray[0]->gSequence();
    // The reference is 600 bases long, offsets 100 to 699 of the read, reverse complemented. The
    // read must be turned round to match it.
    MyDocumentWindow* w = open(">reference\n" + NucleotideCode::setComplement(calls.mid(100, 600)) + "\n");
    ASSERT_TRUE(w); // one row: the sheet opens once the reads are in
    w->document()->insertFiles(reads, &notes);
    // The files went into the document directly, so the window has to take over the new data
    // before its command is used.
    w->setFactorDicToClasses();
    ASSERT_EQ(w->document()->factorDic().gSequenceArray.size(), 3u);
    w->action(QStringLiteral("alignment:"))->trigger();
    sheet = w->trimAlignmentSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(pressAndWait(sheet->trimAndAlignment()));
    const FactorDic& d = w->document()->factorDic();
    EXPECT_EQ(d.gSequenceArray[1]->gSequenceDic().direction, -1);
    // Once the read is turned round, its bases past offset 699 lie to the left of the reference,
    // which needs spaces in front to make room.
    EXPECT_GT(d.gSequenceArray[0]->gFrontSpace(), 0); // the reference moved right by the overhang
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last(), QStringLiteral("3100 was not aligned."));
    if (qEnvironmentVariableIsSet("ALX_SCREENSHOTS")) {
        w->resize(1100, 420);
        w->show();
        const MyView& v = w->myView()->view();
        const SequencePtr& ref = d.gSequenceArray[0];
        // Scrolls to the first base of the reference, which is the column after its front spaces,
        // so the picture shows where the two rows begin to overlap.
        w->myView()->scrollPoint(MyView::getArcCenterPoint(v.getPointOf(ref.get(), ref->gFrontSpace() + 1),
                                                           w->myView()->visibleRect().size()));
        sheet->show();
        w->grab().save(qEnvironmentVariable("ALX_SCREENSHOTS") + "/real-reads.png");
        w->action(QStringLiteral("alignment:"))->trigger();
        sheet->grab().save(qEnvironmentVariable("ALX_SCREENSHOTS") + "/sheet.png");
    }
}
