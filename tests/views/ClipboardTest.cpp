/*
 * Checks copy, paste and the related commands of the clipboard class against an in-memory
 * pasteboard. Copy puts the selected residues on the pasteboard together with the boxes that lie
 * inside the selection. Paste filters the text, inserts it at the cursor or over the selection,
 * shifts the records behind it and adds the copied boxes if they belong to that text. It returns
 * an empty string when there is nothing to report and a message key when it refuses. Cursor points
 * are computed from the layout, so the tests lay the view out before they set one.
 */
#include "views/MyViewClipboard.h"
#include "views/ViewFixtures.h"

#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// The colour is there to show that a pasted box keeps its attributes. Its parts are exact binary
// fractions, so comparing them for equality is sound.
BoxDicPtr addBox(FactorDic& d, const SequencePtr& s, qint64 c1, qint64 c2, const char* comment = "") {
    auto b = record<BoxDic>(s, c1, c2);
    b->Comment = QString::fromLatin1(comment);
    b->BoxColor = Color::rgb(0.25f, 0.5f, 0.75f);
    d.gBoxArray.push_back(b);
    return b;
}

// Keeps the order of the array, so expected lists depend on it; a pasted box comes last.
std::vector<std::pair<qint64, qint64>> boxesOf(const FactorDic& d, const SequencePtr& s) {
    std::vector<std::pair<qint64, qint64>> out;
    for (const BoxDicPtr& b : d.gBoxArray)
        if (b->Sequence == s) out.emplace_back(b->charNo, b->charNo2);
    return out;
}

} // namespace

// Copy in one document, paste in another: the text and the box inside it arrive at the right columns.
TEST(Clipboard, BoxesTravelWithTheirResidues) {
    MemoryPasteboard pasteboard;
    ViewFixture source;
    const SequencePtr from = row("from", residues(40).constData());
    source.add(from);
    addBox(*source.dic, from, 12, 15, "inside");
    addBox(*source.dic, from, 18, 25, "across the end");
    addBox(*source.dic, from, 5, 30, "around");
    // Of the three boxes only 12..15 lies wholly within columns 11..20. One sticks out at the end
    // and one surrounds the selection, and neither is copied.
    source.dic->gSelectedDicArray.push_back(record<SelectionDic>(from, 11, 20));
    source.layout();
    MyViewKeyboard copierKeys(source.view);
    MyViewClipboard copier(source.view, copierKeys, pasteboard);
    ASSERT_TRUE(copier.copy());
    EXPECT_EQ(pasteboard.string(), QString::fromLatin1(residues(40).mid(10, 10)));
    ASSERT_EQ(source.view.gPasteBoxArray.size(), 1u);
    // Copied boxes are stored relative to the selection: 12 - 10 = 2 and 15 - 10 = 5.
    EXPECT_EQ(source.view.gPasteBoxArray[0]->charNo, 2);
    EXPECT_EQ(source.view.gPasteBoxArray[0]->charNo2, 5);

    ViewFixture target;
    const SequencePtr to = row("to", QByteArray(60, 'T').constData());
    target.add(to);
    addBox(*target.dic, to, 45, 50, "moves");
    addBox(*target.dic, to, 10, 20, "stays");
    target.layout();
    target.view.bCursor = true;
    // The cursor stands after residue 40, so the insertion begins at column 41.
    target.view.gCursorPoint = target.view.cursorPointAfter(to.get(), 40);
    MyViewKeyboard pasterKeys(target.view);
    MyViewClipboard paster(target.view, pasterKeys, pasteboard);
    EXPECT_EQ(paster.paste(true), QString());
    EXPECT_EQ(to->gSequence().mid(40, 10), residues(40).mid(10, 10));
    EXPECT_EQ(to->gSequence().size(), 70);
    // Ten residues go in after 40. The box at 45..50 moves to 55..60, the one at 10..20 lies
    // before the cursor and stays, and the pasted box lands at 40 + 2 = 42 to 40 + 5 = 45.
    EXPECT_EQ(boxesOf(*target.dic, to), (std::vector<std::pair<qint64, qint64>>{{55, 60}, {10, 20}, {42, 45}}));
    const BoxDicPtr pasted = target.dic->gBoxArray.back();
    EXPECT_EQ(pasted->Comment, QStringLiteral("inside"));
    EXPECT_EQ(pasted->BoxColor, Color::rgb(0.25f, 0.5f, 0.75f));
    // The cursor stands after the pasted text.
    qint64 n = 0;
    EXPECT_EQ(target.view.getSeqAndNumber(target.view.gCursorPoint, &n), to);
    // 40 plus the ten pasted residues.
    EXPECT_EQ(n, 50);
}

TEST(Clipboard, TextFromElsewhereBringsNoBoxes) {
    MemoryPasteboard pasteboard;
    ViewFixture fx;
    const SequencePtr s = row("s", residues(30).constData());
    fx.add(s);
    addBox(*fx.dic, s, 2, 4);
    fx.dic->gSelectedDicArray.push_back(record<SelectionDic>(s, 1, 5));
    fx.layout();
    MyViewKeyboard clipKeys(fx.view);
    MyViewClipboard clip(fx.view, clipKeys, pasteboard);
    ASSERT_TRUE(clip.copy());
    // As long as the copied text on purpose: a comparison by length could not tell the two apart.
    // The view still holds the box from its own copy, which must not come along.
    pasteboard.setString(QStringLiteral("GGGGG")); // another program copied text
    // With the selection gone, the paste goes in at the cursor instead of replacing the selected
    // residues.
    fx.dic->gSelectedDicArray.clear();
    fx.view.bCursor = true;
    fx.view.gCursorPoint = fx.view.cursorPointAfter(s.get(), 20);
    EXPECT_EQ(clip.paste(true), QString());
    EXPECT_EQ(s->gSequence().mid(20, 5), QByteArray("GGGGG"));
    EXPECT_EQ(fx.dic->gBoxArray.size(), 1u);

    // Data of another text, or data that is no box list, is ignored too.
    pasteboard.setContents(QStringLiteral("CC"), archiveBoxPaste(QStringLiteral("AA"), fx.view.gPasteBoxArray));
    clip.paste(true);
    pasteboard.setContents(QStringLiteral("CC"), QByteArray("not an archive"));
    clip.paste(true);
    EXPECT_EQ(fx.dic->gBoxArray.size(), 1u);
}

TEST(Clipboard, PasteOverASelection) {
    MemoryPasteboard pasteboard;
    pasteboard.setString(QStringLiteral("ACG"));
    ViewFixture fx;
    const SequencePtr s = row("s", residues(60).constData());
    fx.add(s);
    const BoxDicPtr endInside = addBox(*fx.dic, s, 25, 31), around = addBox(*fx.dic, s, 28, 40),
                    later = addBox(*fx.dic, s, 45, 50);
    // Replacing these five residues with three shortens the row from 60 to 58 and moves everything
    // behind the selection back by 2.
    const SelectionDicPtr sel = record<SelectionDic>(s, 30, 34);
    fx.dic->gSelectedDicArray.push_back(sel);
    fx.dic->gFindDicArrayF.push_back(record<FindDic>(s, 50, 52));
    fx.layout();
    MyViewKeyboard clipKeys(fx.view);
    MyViewClipboard clip(fx.view, clipKeys, pasteboard);
    EXPECT_EQ(clip.paste(true), QString());
    // The selection stays on the new text, so its end follows the new length: 30..32.
    EXPECT_EQ(std::make_pair(sel->charNo, sel->charNo2), std::make_pair(qint64(30), qint64(32)));
    EXPECT_EQ(s->gSequence().size(), 58);
    EXPECT_EQ(s->gSequence().mid(29, 3), QByteArray("ACG"));
    // The box 25..31 ends inside the replaced stretch and is removed. The one at 28..40 surrounds
    // it and shrinks to 28..38, and 45..50 shifts to 43..48.
    EXPECT_EQ(fx.dic->gBoxArray, (BoxDicArray{around, later}));
    EXPECT_EQ(std::make_pair(around->charNo, around->charNo2), std::make_pair(qint64(28), qint64(38)));
    EXPECT_EQ(std::make_pair(later->charNo, later->charNo2), std::make_pair(qint64(43), qint64(48)));
    // Search hits move with the residues as well: 50 becomes 48.
    EXPECT_EQ(fx.dic->gFindDicArrayF.front()->charNo, 48);
    (void)endInside;
}

// Text with characters that are no residues is refused with a message, and nothing changes.
TEST(Clipboard, RefusesTextThatIsNoResidues) {
    // Accepted and empty are different results: a text made of a header line alone is accepted and
    // yields no residues, while a refused text yields no value at all. What counts as a residue
    // depends on bioProperty: "ACGT 10" is refused for 0 but gives "ACGT10" for 2. Letter case is
    // kept.
    struct Case {
        QString text;
        qint64 bioProperty;
        bool accepted;
        QByteArray residues;
    } cases[] = {
        {QStringLiteral("ACGT\nacgt\r\n"), 0, true, "ACGTacgt"},
        {QStringLiteral("AC-GT*"), 0, true, "AC-GT*"},
        {QString::fromUtf8("ACG\xc3\xa9T"), 0, false, {}},
        {QStringLiteral("AC\x01GT"), 2, false, {}},
        // A FASTA record copied from another program: its header lines go, its residues come.
        {QStringLiteral(">clone_B1 forward\nACGTAC\nGT\n"), 0, true, "ACGTACGT"},
        {QStringLiteral("\n  >a\r\nMKV\r\n>b c\r\nLL\r\n"), 1, true, "MKVLL"},
        {QStringLiteral("ACGT ACGT\tAC"), 0, true, "ACGTACGTAC"}, // blanks are layout
        {QStringLiteral("AC>GT"), 0, false, {}},                  // ">" inside a line is no header
        {QStringLiteral("ACGT 10"), 0, false, {}},
        {QStringLiteral("ACGT 10"), 2, true, "ACGT10"},
        {QStringLiteral(">@#%&=+"), 0, true, ""},
        {QStringLiteral("@#%&=+"), 3, false, {}},
    };
    for (const Case& c : cases) {
        // Adds the text under test to each failure message from this round of the loop.
        SCOPED_TRACE(c.text.toStdString());
        const auto residues = MyViewClipboard::residuesOfText(c.text, c.bioProperty);
        EXPECT_EQ(residues.has_value(), c.accepted);
        // A wrong verdict has been reported above; the second condition keeps an empty result from
        // being dereferenced.
        if (c.accepted && residues) {
            EXPECT_EQ(*residues, c.residues);
        }
    }
    MemoryPasteboard pasteboard;
    pasteboard.setString(QString::fromUtf8("ACG\xc3\xa9T"));
    ViewFixture fx;
    const SequencePtr s = row("s", "AAAA");
    fx.add(s);
    fx.layout();
    fx.view.bCursor = true;
    fx.view.gCursorPoint = fx.view.cursorPointAfter(s.get(), 2);
    MyViewKeyboard clipKeys(fx.view);
    MyViewClipboard clip(fx.view, clipKeys, pasteboard);
    // The message key comes back instead of an empty string, and the row is unchanged. The whole
    // text is refused, not just the one character.
    EXPECT_EQ(clip.paste(true), QStringLiteral("pasteNotResidues"));
    EXPECT_EQ(s->gSequence(), QByteArray("AAAA"));

    // A FASTA record from another program: its residues, not its header.
    pasteboard.setString(QStringLiteral(">clone_B1\nGGTT\n"));
    EXPECT_EQ(clip.paste(true), QString());
    // The refused paste left the cursor after the second residue, so GGTT goes in between the two
    // pairs of A.
    EXPECT_EQ(s->gSequence(), QByteArray("AAGGTTAA"));
}

TEST(Clipboard, FontChangesScaleTheLayout) {
    // The expected values scale the 15 and 10 set below by size / 12 and drop the fraction. Size 6
    // gives 7.5, kept as 7, and 5; size 40 gives 50 and 33.3, kept as 33.
    struct Case {
        float size;
        qint64 lineHeight, charSpace;
    } cases[] = {{6, 7, 5}, {24, 30, 20}, {40, 50, 33}};
    for (const Case& c : cases) {
        ViewFixture fx;
        fx.dic->gLineHeight = 15;
        fx.dic->gCharSpace = 10;
        // The old font has to be set, as the starting point for the change.
        fx.dic->gAttributeDic.NSFont = Font{};
        fx.add(row("s", "ACGT"));
        fx.layout();
        MemoryPasteboard pasteboard;
        Font font;
        font.name = QStringLiteral("Courier");
        font.size = c.size;
        MyViewKeyboard keyboard(fx.view);
        MyViewClipboard(fx.view, keyboard, pasteboard).changeFont(font);
        EXPECT_EQ(fx.dic->gLineHeight, c.lineHeight) << c.size;
        EXPECT_EQ(fx.dic->gCharSpace, c.charSpace) << c.size;
        EXPECT_EQ(fx.dic->gAttributeDic.NSFont->name, QStringLiteral("Courier"));
    }
}

TEST(Clipboard, SelectAllAndCase) {
    MemoryPasteboard pasteboard;
    ViewFixture fx;
    const SequencePtr a = row("a", "acgt", 2), b = row("b", "ACGTAC");
    fx.add(a);
    fx.add(b);
    fx.layout();
    MyViewKeyboard clipKeys(fx.view);
    MyViewClipboard clip(fx.view, clipKeys, pasteboard);
    // The command takes its row from the cursor or a selection, so with neither it reports false.
    EXPECT_FALSE(clip.selectAll()); // no cursor, no selection
    fx.view.bCursor = true;
    fx.view.gCursorPoint = fx.view.cursorPointAfter(a.get(), 4);
    ASSERT_TRUE(clip.selectAll());
    ASSERT_EQ(fx.dic->gSelectedDicArray.size(), 1u);
    // The row starts after two empty columns, so its four residues are columns 3..6. Selections
    // count columns, not residues.
    EXPECT_EQ(std::make_pair(fx.dic->gSelectedDicArray[0]->charNo, fx.dic->gSelectedDicArray[0]->charNo2),
              std::make_pair(qint64(3), qint64(6)));
    // The selection takes the place of the cursor.
    EXPECT_FALSE(fx.view.bCursor);
    // Acts on the selection just made, which covers the whole row.
    clip.upperCase();
    EXPECT_EQ(a->gSequence(), QByteArray("ACGT"));

    clip.AllselectAll();
    // One record for each of the two rows.
    EXPECT_EQ(fx.dic->gSelectedDicArray.size(), 2u);
    // Narrowing the selection to columns 2..3 shows that the case change leaves the neighbours
    // alone.
    fx.dic->gSelectedDicArray = {record<SelectionDic>(b, 2, 3)};
    clip.lowerCase();
    EXPECT_EQ(b->gSequence(), QByteArray("AcgTAC"));
    // A name record changes nothing.
    fx.dic->gSelectedDicArray = {record<SelectionDic>(b, 0, 0)};
    clip.lowerCase();
    EXPECT_EQ(b->gSequence(), QByteArray("AcgTAC"));
}

// A paste is one undo step; a paste that finds nothing to do takes none.
TEST(Clipboard, PasteIsOneUndoStep) {
    PrivateDefaults defaults;
    MyDocument::initialize(*defaults);
    // A real document is used here because the undo count belongs to it. The wiring is done by
    // hand: the view gets the document and its shared dictionary, and the document calls the
    // view's finishEdit() to finish an edit.
    MyDocument doc(*defaults);
    const SequencePtr s = row("s", "AAAAAA");
    doc.factorDic().gSequenceArray.push_back(s);
    doc.factorDic().gSuperSeqArray.push_back(s);
    FixedTextMetrics metrics;
    MyView view(&metrics);
    view.setMyDocument(&doc);
    view.setFactorDic(doc.sharedFactorDic());
    doc.setEditFinisher([&view] { view.finishEdit(); });
    // Runs where the fixture tests call layout(), ahead of the first use of cursorPointAfter().
    view.makeBOXs();
    MemoryPasteboard pasteboard;
    MyViewKeyboard clipKeys(view);
    MyViewClipboard clip(view, clipKeys, pasteboard);

    EXPECT_EQ(clip.paste(true), QString()); // empty clipboard
    // An empty pasteboard is no error, hence the empty message, but it must not leave an empty
    // undo step or mark the document as edited.
    EXPECT_EQ(doc.undoCount(), 0);
    EXPECT_FALSE(doc.isDocumentEdited());

    pasteboard.setString(QStringLiteral("CC"));
    view.bCursor = true;
    view.gCursorPoint = view.cursorPointAfter(s.get(), 3);
    EXPECT_EQ(clip.paste(true), QString());
    // Read again from the document instead of using s, since an edit or undo may put another
    // record in its place.
    const SequencePtr now = doc.factorDic().gSequenceArray.front();
    EXPECT_EQ(now->gSequence(), QByteArray("AAACCAAA"));
    // Inserting the text, moving records and finishing the edit together count as one step, so a
    // single undo restores the row.
    EXPECT_EQ(doc.undoCount(), 1);
    ASSERT_TRUE(doc.myUndo());
    EXPECT_EQ(doc.factorDic().gSequenceArray.front()->gSequence(), QByteArray("AAAAAA"));
}
