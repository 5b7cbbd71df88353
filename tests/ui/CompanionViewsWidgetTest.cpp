// The trace window, the translation window and the back-translation sheet of a document window.
// With ALX_PICTURES set to a folder, the windows are also written there as PNG files.
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "icons/CustomIcon.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/AminoViewWindow.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/NtViewSheet.h"
#include "ui/PrintedPage.h"
#include "ui/WaveViewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Folder of the gzipped reads that packaged() unpacks. The tests built on real traces skip
// themselves when 310.ab1 can't be had from here.
const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";

// Without ALX_PICTURES this does nothing. The result of save is not looked at, so a folder that
// can't be written to does not fail a test.
void savePicture(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("ALX_PICTURES");
    if (!folder.isEmpty()) image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

// Each test gets a fresh fixture with its own defaults, folder and controller. A test writes or
// unpacks input with write() or packaged(), opens it through the controller, places the cursor
// with cursorAfter(), and then drives the companion windows through the document window's actions,
// as the menus would.
class CompanionViews : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        // Alerts are recorded and answered with 0, so a test can go on without a user and later
        // check the text. The lambda holds this, which is why TearDown has to take the hook out
        // before the fixture goes.
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            return 0;
        });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        // The controller goes first, while the hook is still in place, so an alert raised during
        // its destruction still finds a live list. Only then is the hook removed.
        controller.reset();
        setAlertHook({});
    }
    // Returns the path of the written file. The file is closed by the destructor of f, so the
    // bytes are on disk by the time the caller opens the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    // A packaged read, unpacked; empty when the package is missing.
    QString packaged(const char* name) {
        bool ok = false;
        // The -dc options make gzip write to standard output, so the packaged file stays as it is
        // and the unpacked bytes come back as the program's output.
        const QByteArray bytes =
            alxtest::runProgram(QStringLiteral("gzip"),
                                {QStringLiteral("-dc"), QString::fromLatin1(kAbiFolder) + QLatin1Char('/') +
                                                            QLatin1String(name) + QStringLiteral(".gz")},
                                {}, &ok);
        // A failed run and an empty output both end as an empty path, which is what the callers
        // test before they skip.
        return ok && !bytes.isEmpty() ? write(QString::fromLatin1(name), bytes) : QString();
    }
    // Sets the cursor straight in the view's state, without mouse or keys, then calls
    // afterLayout(). The position n counts residues before the cursor: with 0 it stands in front
    // of the first one, so a typed base becomes the new first base.
    static void cursorAfter(MyDocumentWindow* w, int row, qint64 n) {
        MyView& v = w->myView()->view();
        v.bCursor = true;
        v.gCursorPoint = v.cursorPointAfter(w->document()->factorDic().gSequenceArray[size_t(row)].get(), n);
        w->myView()->afterLayout();
    }

    // Declared before the controller, so that it is destroyed after it: the controller is built on
    // these defaults.
    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
    QStringList alerts;
};

TEST_F(CompanionViews, TraceWindowFollowsTheCursorAndClipsItsCurves) {
    const QString read310 = packaged("310.ab1");
    if (read310.isEmpty()) GTEST_SKIP() << "python-biopython-doc is missing";
    MyDocumentWindow* w = controller->openDocument(read310);
    ASSERT_TRUE(w);
    std::vector<Diagnostic> notes;
    const QStringList more = {packaged("3730.ab1"), packaged("3100.ab1")};
    // Two more reads join the first, so the alignment has three rows, and the trace window is
    // expected to show three panels below.
    w->document()->insertFiles(more, &notes);
    w->show();
    // Tiling is off while no companion window is open. The state is worked out again by
    // validateMenuItems(), so that call has to come between opening the trace window and the
    // second check.
    EXPECT_FALSE(w->action(QStringLiteral("setViews:"))->isEnabled());
    cursorAfter(w, 0, 120);
    w->action(QStringLiteral("waveView:"))->trigger();
    WaveViewWindow* wave = w->waveWindow();
    ASSERT_TRUE(wave && wave->isVisible());
    w->validateMenuItems();
    EXPECT_TRUE(w->action(QStringLiteral("setViews:"))->isEnabled());
    // This is a copy; the changed values take effect only through setControls().
    WaveControls c = wave->controls();
    c.numPop = 0;
    c.Emphasis = true;
    wave->setControls(c);
    wave->resize(900, 800);
    // Lets the resize and the layout it causes happen before positions and panels are read.
    QApplication::processEvents();
    EXPECT_EQ(wave->waveView().gPosition(), 120);
    EXPECT_EQ(wave->waveView().gSequence(), w->document()->factorDic().gSequenceArray[0]);
    const size_t panels = wave->canvas()->layoutResult().panels.size();
    EXPECT_EQ(panels, 3u);

    // A key in the trace window moves the alignment view's cursor; the panels follow.
    const qsizetype steps = w->document()->undoCount(); // the inserted reads
    // The four keys make a closed loop: Right goes from 120 to 121, Down to row 1, Up back to row
    // 0 and Left back to 120. The pictures taken afterwards therefore show residue 120 of the
    // first read again.
    QTest::keyClick(wave, Qt::Key_Right);
    EXPECT_EQ(wave->waveView().gPosition(), 121);
    QTest::keyClick(wave, Qt::Key_Down);
    EXPECT_EQ(wave->waveView().gSequence(), w->document()->factorDic().gSequenceArray[1]);
    QTest::keyClick(wave, Qt::Key_Up);
    QTest::keyClick(wave, Qt::Key_Left);
    EXPECT_EQ(wave->waveView().gPosition(), 120);
    EXPECT_EQ(w->document()->undoCount(), steps) << "moving the cursor is no edit";

    // No curve pixel above a panel's clip line, 36 points below its top.
    const QImage image = wave->canvas()->grab().toImage();
    savePicture(wave->grab().toImage(), "trace-310-residue120.png");
    const WaveLayout& l = wave->canvas()->layoutResult();
    int curvePixels = 0;
    for (const WavePanel& p : l.panels) {
        // Layout coordinates grow upwards and image rows grow downwards, so the edge that QRectF
        // calls bottom() is the panel's upper edge on screen. In a frame 800 high, a panel with y
        // 600 and height 200 has bottom() 800 and starts at row 0.
        const int top = int(l.frame.height() - p.rect.bottom()); // device row of the panel's top
        const int clip = top + 36;
        // The range is drawn in by a pixel at each end, so the panel's border and the clip line
        // are not judged. With top at 0, clip is 36 and rows 1 to 34 are read.
        for (int y = top + 1; y < clip - 1; ++y)
            for (int x = int(p.rect.left()) + 1; x < int(p.rect.right()) - 1; ++x) {
                // The three tests below each want one strong channel and two weak ones. Magenta is
                // strong in both red and blue, so it matches none of them and the cursor block is
                // passed over.
                const QColor px = image.pixelColor(x, y);
                // A curve's red, blue or green; the cursor block is magenta.
                const bool coloured = (px.red() > 150 && px.green() < 100 && px.blue() < 100) ||
                                      (px.blue() > 150 && px.red() < 100 && px.green() < 100) ||
                                      (px.green() > 120 && px.red() < 100 && px.blue() < 100);
                EXPECT_FALSE(coloured) << "at " << x << "," << y;
                // This leaves the whole test, not just the loop, so the checks further down are
                // skipped as well.
                if (coloured) return; // one report is enough
            }
        // Counts strongly coloured pixels from the clip line down; black, white and grey have
        // saturation 0. Without this count, the check above the line would also pass on a picture
        // with no curves at all.
        for (int y = clip; y < top + int(p.rect.height()); ++y)
            for (int x = int(p.rect.left()); x < int(p.rect.right()); ++x)
                if (image.pixelColor(x, y).saturation() > 80) ++curvePixels;
    }
    EXPECT_GT(curvePixels, 1000) << "the curves are drawn below the line";

    // Closing the document window closes the trace window with it.
    w->close();
    EXPECT_FALSE(wave->isVisible());
}

// printWaveView: every panel of the grid, also those scrolled out of view, shrunk to the page width.
TEST_F(CompanionViews, TraceWindowPrintsItsWholeGrid) {
    const QString read310 = packaged("310.ab1");
    if (read310.isEmpty()) GTEST_SKIP() << "python-biopython-doc is missing";
    // pdftoppm turns PDF pages into images, and the printed page can only be compared as an image.
    if (alxtest::findProgram(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    MyDocumentWindow* w = controller->openDocument(read310);
    ASSERT_TRUE(w);
    std::vector<Diagnostic> notes;
    w->document()->insertFiles({packaged("3730.ab1"), packaged("3100.ab1")}, &notes);
    w->show();
    cursorAfter(w, 0, 120);
    w->action(QStringLiteral("waveView:"))->trigger();
    WaveViewWindow* wave = w->waveWindow();
    ASSERT_TRUE(wave);
    WaveControls c = wave->controls();
    c.AutoFit = false; // panels of 200 points: the grid is taller than the window
    c.sHight = 200;
    wave->setControls(c);
    // At 200 points a panel, two panels are already taller than this window of 300, so part of the
    // grid is scrolled out of view.
    wave->resize(700, 300);
    QApplication::processEvents();

    QSizeF size;
    // picture() also fills in the size. It must equal the frame on screen, while its list has to
    // hold more drawing steps than the canvas's own, which covers what is in view.
    const DrawList all = wave->picture(&size);
    const WaveLayout& shown = wave->canvas()->layoutResult();
    EXPECT_EQ(size, shown.frame.size());
    EXPECT_GT(all.ops.size(), shown.list.ops.size()) << "the panels out of view are drawn too";

    const QString pdf = dir.filePath(QStringLiteral("trace.pdf"));
    const std::optional<QPageLayout> printed = alxtest::printToPdf(wave, QStringLiteral("printWaveView"), pdf);
    ASSERT_TRUE(printed);
    const QPageLayout& layout = *printed;

    // The page against the whole grid painted as the screen paints it.
    WaveLayout whole = shown;
    whole.list = all;
    whole.panels.clear();
    const QtTextMetrics metrics;
    WaveViewCanvas canvas(metrics);
    canvas.setLayoutResult(whole);
    const QImage screen = canvas.renderImage();
    const QImage page = alxtest::printedPage(pdf, 1);
    ASSERT_FALSE(page.isNull());
    // The whole grid is placed on a page with the layout the print run really used, so margins and
    // paper size are the same on both sides.
    const QImage expected = alxtest::expectedFirstPage(screen, layout);
    savePicture(page, "trace-printed.png");
    savePicture(expected, "trace-expected.png");
    EXPECT_LT(alxtest::meanDifference(page, expected), 0.02);
    // A page that is mostly white differs little from anything else that is mostly white, so a
    // small difference alone proves little. The page must be three times further from a blank one:
    // with 0.01 against the expected page, it needs more than 0.03 against the blank.
    QImage blank = expected;
    blank.fill(Qt::white);
    EXPECT_GT(alxtest::meanDifference(page, blank), 3 * alxtest::meanDifference(page, expected));
}

TEST_F(CompanionViews, TranslationWindowIsReadOnlyAndMapsSelectionsBack) {
    // The first row reads ATG GCC AAA TTT GGG CCC, which gives MAKFGP. The second reads ATG AAA
    // TTT TAG, which gives MKF and a stop, written as an asterisk.
    MyDocumentWindow* w =
        controller->openDocument(write(QStringLiteral("two.fas"), ">one\nATGGCCAAATTTGGGCCC\n>two\nATGAAATTTTAG\n"));
    ASSERT_TRUE(w);
    w->show();
    w->action(QStringLiteral("aminoView:"))->trigger();
    AminoViewWindow* amino = w->aminoWindow();
    ASSERT_TRUE(amino && amino->isVisible());
    const FactorDic& t = *amino->aminoView2().factorDic();
    ASSERT_EQ(t.gSequenceArray.size(), 2u);
    EXPECT_EQ(t.gSequenceArray[0]->gSequence(), QByteArray("MAKFGP"));
    EXPECT_EQ(t.gSequenceArray[1]->gSequence(), QByteArray("MKF*"));
    // Frame index 1 starts one base later, so the second row is cut as A, TGA, AAT, TTT, AG. The
    // single leading base shows as x, the codons give *NF, and the two bases left over show as X.
    amino->gFrameSelector()->setCurrentIndex(1);
    EXPECT_EQ(amino->aminoView2().factorDic()->gSequenceArray[1]->gSequence(), QByteArray("x*NFX"));
    amino->gFrameSelector()->setCurrentIndex(0);

    // Typing, Delete and Backspace change nothing there.
    MyViewWidget* view = amino->view();
    MyView& v = view->view();
    v.bCursor = true;
    v.gCursorPoint = v.cursorPointAfter(amino->aminoView2().factorDic()->gSequenceArray[0].get(), 2);
    view->setFocus();
    // A letter, both delete keys and the gap key would change the row or the undo count in an
    // editable view. The row, the count and the modified flag are all compared afterwards.
    for (int key : {int(Qt::Key_A), int(Qt::Key_Backspace), int(Qt::Key_Delete), int(Qt::Key_Minus)})
        QTest::keyClick(view, Qt::Key(key));
    EXPECT_EQ(amino->aminoView2().factorDic()->gSequenceArray[0]->gSequence(), QByteArray("MAKFGP"));
    EXPECT_EQ(w->document()->undoCount(), 0);
    EXPECT_FALSE(w->isWindowModified());

    // A click on a name selects the nucleotide row.
    const QPointF namePoint = v.getPointOf(amino->aminoView2().factorDic()->gSequenceArray[1].get(), 1) -
                              QPointF(v.gCharSpace * 3, -v.gLineHeight / 2.0);
    const QPoint at = view->widgetPointOf(QPointF(double(v.gHMargin) + 2, namePoint.y())).toPoint();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    const FactorDic& d = w->document()->factorDic();
    ASSERT_EQ(d.gSelectedDicArray.size(), 1u);
    EXPECT_TRUE(d.gSelectedDicArray[0]->isNameRecord());
    // The selection is made in the document's own data: the record points to the nucleotide row
    // with the same index, not to the translated row that was clicked.
    EXPECT_EQ(d.gSelectedDicArray[0]->Sequence, d.gSequenceArray[1]);
    EXPECT_TRUE(d.gSequenceArray[1]->bNameSelected());

    // An edit in the document reaches the translation at the end of the event-loop turn.
    w->document()->factorDic().gSelectedDicArray.clear();
    w->document()->factorDic().gSequenceArray[1]->setNameSelected(false);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_FALSE(amino->isActiveWindow());
    cursorAfter(w, 0, 0);
    w->myView()->setFocus();
    QTest::keyClick(w->myView(), Qt::Key_C);
    ASSERT_EQ(w->document()->factorDic().gSequenceArray[0]->gSequence(), QByteArray("cATGGCCAAATTTGGGCCC"));
    // The translation is brought up to date from the event loop, not inside the key event, so the
    // events must run before it is read.
    QApplication::processEvents();
    // With the new base in front, the row is cut as cAT GGC CAA ATT TGG GCC C. That gives HGQIWA,
    // and the one base left over shows as x.
    EXPECT_EQ(amino->aminoView2().factorDic()->gSequenceArray[0]->gSequence(), QByteArray("HGQIWAx"));
    // Only the edited row was translated again; the second row kept its translation.
    EXPECT_EQ(amino->aminoView2().translatedRows(), 1);

    // Saving: "-AA" and ".alra" (".alrx" in the 32-bit build), the translated rows only.
#if defined(ALIGNARIX32)
    const QString extension = QStringLiteral("alrx");
#else
    const QString extension = QStringLiteral("alra");
#endif
    EXPECT_EQ(amino->proposedName(), w->document()->displayName() + QStringLiteral("-AA"));
    const QString saved = dir.filePath(QStringLiteral("out"));
    // The path is given without an extension and the writer adds it, so "out" becomes "out.alra"
    // or "out.alrx".
    ASSERT_TRUE(amino->writeAminoFile(saved));
    ASSERT_TRUE(QFile::exists(saved + QLatin1Char('.') + extension));
#if defined(ALIGNARIX32)
    // On a session bus with gvfs (CustomIcon.TranslationOnTheSessionBus) the file gets the amino-acid icon.
    if (qEnvironmentVariableIsSet("ALX_SESSION_BUS")) {
        EXPECT_TRUE(CustomIcon::customIconOf(saved + QStringLiteral(".alrx")).endsWith(QStringLiteral("/AaImage.png")));
    }
#endif
    MyDocumentWindow* back = controller->openDocument(saved + QLatin1Char('.') + extension);
    ASSERT_TRUE(back);
    // The saved file opens as an amino-acid document, which is what the value 1 means here, with
    // both translated rows in it.
    EXPECT_EQ(back->document()->factorDic().gBioProperty, 1);
    EXPECT_EQ(back->document()->factorDic().gSuperSeqArray.size(), 2u);
    // With a folder that doesn't exist, the call returns false and leaves no file behind.
    EXPECT_FALSE(amino->writeAminoFile(dir.filePath(QStringLiteral("no/such/folder/x"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no/such/folder/x.") + extension)));
    // The save panel: a sheet on the translation window, proposing the name.
    amino->makeAminoFile();
    auto* panel = amino->findChild<QFileDialog*>(QStringLiteral("makeAminoFilePanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->defaultSuffix(), extension);
    panel->reject();
    // The status field of the translation window.
    w->setNumAndName(QStringLiteral("status"), StatusSender::TranslationView);
    EXPECT_EQ(amino->seqTextAminoView()->text(), QStringLiteral("status"));

    savePicture(amino->grab().toImage(), "translation.png");
    w->close();
    EXPECT_FALSE(amino->isVisible());
}

TEST_F(CompanionViews, BackTranslationSheetAndTiling) {
    MyDocumentWindow* w = controller->openDocument(write(QStringLiteral("p.fas"), ">p\nMKLWF\n"));
    ASSERT_TRUE(w);
    w->action(QStringLiteral("setProperty:")); // the type menu: amino acids
    FactorDic& d = w->document()->factorDic();
    d.gBioProperty = 1;
    // Residues 2 to 4 of MKLWF are K, L and W. The command needs an amino-acid document with a
    // selection, and validateMenuItems() has to run after both are set.
    d.gSelectedDicArray = {alxtest::record<SelectionDic>(d.gSequenceArray[0], 2, 4)};
    w->validateMenuItems();
    ASSERT_TRUE(w->action(QStringLiteral("NtView:"))->isEnabled());
    w->action(QStringLiteral("NtView:"))->trigger();
    NtViewSheet* sheet = w->ntView();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    const QString text = sheet->codonTextView()->toPlainText();
    // Each residue stands over the middle base of its codon. The second line is the ambiguous
    // form: AAR for AAA or AAG, YTN for the leucine codons, TGG for tryptophan. Below the rule the
    // single codons begin with AAA, TTA and TGG.
    EXPECT_TRUE(text.startsWith(QStringLiteral(" K  L  W \nAARYTNTGG\n---------\nAAATTATGG\n"))) << text.toStdString();
    EXPECT_TRUE(sheet->codonTextView()->isReadOnly());
    EXPECT_EQ(sheet->codonTextView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Sorting without usage counts: the alert, and the box goes off.
    sheet->sortUsage()->click();
    EXPECT_FALSE(sheet->sortUsage()->isChecked());
    EXPECT_EQ(alerts.last(), QStringLiteral("You need to fill codon usage of codon table."));
    // A blank now follows each codon, so every column is four characters wide and the residue line
    // ends in two spaces.
    sheet->insertSpace()->click();
    EXPECT_TRUE(sheet->codonTextView()->toPlainText().startsWith(QStringLiteral(" K   L   W  \n")));
    savePicture(sheet->grab().toImage(), "backtranslation.png");
    sheet->done(0);
}

TEST_F(CompanionViews, TiledWindows) {
    const QString read310 = packaged("310.ab1");
    if (read310.isEmpty()) GTEST_SKIP() << "python-biopython-doc is missing";
    MyDocumentWindow* w = controller->openDocument(read310);
    ASSERT_TRUE(w);
    std::vector<Diagnostic> notes;
    w->document()->insertFiles({packaged("3730.ab1")}, &notes);
    w->show();
    cursorAfter(w, 0, 120);
    w->action(QStringLiteral("waveView:"))->trigger();
    w->action(QStringLiteral("aminoView:"))->trigger();
    w->action(QStringLiteral("setViews:"))->trigger();
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    const QRect a = w->geometry(), t = w->waveWindow()->geometry(), m = w->aminoWindow()->geometry();
    // x plus width is used because QRect::right() is one less than the real edge. The trace window
    // ends at the right edge of the usable screen, and the translation window at its lower edge.
    EXPECT_NEAR(t.x() + t.width(), screen.x() + screen.width(), 1);
    EXPECT_GE(t.width(), 200);
    EXPECT_NEAR(m.y() + m.height(), screen.y() + screen.height(), 1);
    EXPECT_EQ(a.width(), m.width());
    // Above the translation and left of the trace (the window may keep a few points of its own minimum).
    EXPECT_LE(a.y() + a.height(), m.y() + 2);
    EXPECT_LE(a.x() + a.width(), t.x() + 2);
    // The three windows where the tiling put them, in one picture.
    QImage all(screen.size(), QImage::Format_ARGB32);
    all.fill(Qt::darkGray);
    QPainter p(&all);
    // Each window is drawn at its place relative to the usable screen's corner, since that corner
    // need not be at 0,0.
    for (QWidget* win :
         {static_cast<QWidget*>(w), static_cast<QWidget*>(w->aminoWindow()), static_cast<QWidget*>(w->waveWindow())})
        p.drawImage(win->geometry().topLeft() - screen.topLeft(), win->grab().toImage());
    p.end();
    savePicture(all, "tiled.png");
    w->close();
}

} // namespace
