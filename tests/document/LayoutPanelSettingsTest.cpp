/*
 * Drives the Layout panel and its codon-table editor without a window, by setting control values
 * and calling the button handlers. Opening copies the document's settings into the controls;
 * preview, OK and Cancel then decide what goes back to the document. The codon editor works on its
 * own array of tables, which reaches the document through codonOk and is reloaded at the next
 * opening. Tests therefore compare three places: the controls, the document's FactorDic and the
 * stored defaults. Undo is checked as well, because an accepted panel must count as one step.
 */
#include "document/Layout.h"
#include "document/MyDocument.h"
#include "document/Preferences.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// The members are destroyed in reverse order, so the panel goes before the document it refers to,
// and the document before the defaults. Keep that order when adding members.
class LayoutPanelSettings : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        auto s = std::make_shared<Sequence>(std::nullopt);
        s->setgSequenceName(QStringLiteral("r"));
        s->setgSequence("ACGT");
        // Both arrays hold the same Sequence object, as they do after a file is opened.
        d().gSequenceArray = {s};
        d().gSuperSeqArray = {s};
        layout = std::make_unique<Layout>(*doc, *defaults);
        // The two counters record what the panel announces, so a test can tell a silent action
        // from one that causes redrawing.
        layout->reDrawView = [this] { ++redraws; };
        QObject::connect(doc.get(), &MyDocument::waveDataWasEdited, [this] { ++waveEdits; });
    }
    FactorDic& d() { return doc->factorDic(); }
    // The panel opened on the document as it stands.
    Layout& open() {
        // The settings are loaded before the window is shown. Calling this again reopens the same
        // panel and reloads its controls from the document.
        layout->setFactorDic();
        layout->showWindow();
        return *layout;
    }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    std::unique_ptr<Layout> layout;
    int redraws = 0, waveEdits = 0;
};

// Member pointers let one loop cover settings kept in different fields. For a stored 20000
// characters per line, the panel shows 10000, preview writes 10000, Cancel brings back 20000, and
// a new opening with OK leaves 10000.
TEST_F(LayoutPanelSettings, StoredValuesOutsideTheRangesShowClampedAndOnlyOkWritesThem) {
    struct Case {
        qint64 FactorDic::*key;
        qint64 stored, shown;
        qint64 Layout::Controls::*field; // null: a layout form cell
        int cell;
    } cases[] = {
        {&FactorDic::gCharPerLine, 0, 1, nullptr, 0},
        {&FactorDic::gCharPerLine, 20000, 10000, nullptr, 0},
        {&FactorDic::gCharSpace, 0, 1, nullptr, 1},
        {&FactorDic::gLineHeight, 5000, 1000, nullptr, 2},
        {&FactorDic::gBoxMargin, -1, 0, nullptr, 3},
        {&FactorDic::gBoxMargin, 200, 100, nullptr, 3},
        {&FactorDic::gNameMargin, -5, 0, nullptr, 4},
        {&FactorDic::gNameMargin, 12000, 10000, nullptr, 4},
        {&FactorDic::gAppointedNumber, 0, 1, &Layout::Controls::seqNum, 0},
        {&FactorDic::gAppointedNumber, 99999, 10000, &Layout::Controls::seqNum, 0},
    };
    for (const Case& c : cases) {
        d().*c.key = c.stored;
        open();
        // A null field selects a cell of the layout form by number; otherwise the value is read
        // from the named control.
        const qint64 shown = c.field ? layout->controls.*c.field : layout->controls.layoutForm[size_t(c.cell)];
        EXPECT_EQ(shown, c.shown) << c.stored;
        // Has to be on, because preView writes nothing while it is off.
        layout->controls.radioPreView = true;
        layout->preView(); // the preview shows the clamped value...
        EXPECT_EQ(d().*c.key, c.shown);
        layout->cancelButton(); // ...and Cancel puts the stored one back
        EXPECT_EQ(d().*c.key, c.stored);
        open().okButton();
        EXPECT_EQ(d().*c.key, c.shown);
    }
    // The panel holds a whole percentage, so 62.5 is shown as 62 and OK then stores 62.0. The
    // fraction is lost even if the user changed nothing.
    const std::pair<double, qint64> percents[] = {{62.5, 62}, {150, 100}, {-3, 0}, {100, 100}};
    for (auto [stored, shown] : percents) {
        d().gAppointedPercent = stored;
        open();
        EXPECT_EQ(layout->controls.seqPercent, shown) << stored;
        layout->okButton();
        EXPECT_EQ(d().gAppointedPercent, double(shown));
    }
}

// The panel must undo its own writes on Cancel without rolling back what a second panel has
// meanwhile done to the same document.
TEST_F(LayoutPanelSettings, CancelRestoresThePanelsKeysButNeverTheCodonTables) {
    d().gIdentityMode = 1;
    d().gCharPerLine = 40;
    open();
    layout->buttonMatrixAction(2); // written at once, also without the preview
    EXPECT_EQ(d().gIdentityMode, 2);
    layout->controls.radioPreView = true;
    layout->controls.layoutForm[0] = 70;
    layout->controls.wells[3] = Color::rgb(0, 0, 1);
    layout->preView();
    EXPECT_EQ(d().gCharPerLine, 70);
    EXPECT_EQ(d().gIdentityColor, Color::rgb(0, 0, 1));
    // The mode button and the preview together have announced a single wave edit.
    EXPECT_EQ(waveEdits, 1);
    // The codon editor applied meanwhile (one undo step of its own).
    Layout editor(*doc, *defaults);
    editor.setFactorDic();
    editor.codonSave();
    editor.codonOk();
    ASSERT_EQ(d().gCodonTableArray.size(), 3u);
    // Counted after the codon editor's own step, so the last check shows that Cancel neither adds
    // a step nor takes that one away.
    const qsizetype steps = doc->undoCount();
    layout->cancelButton();
    EXPECT_EQ(d().gIdentityMode, 1);
    EXPECT_EQ(d().gCharPerLine, 40);
    // Yellow is the colour the document had at the opening, before the preview replaced it.
    EXPECT_EQ(d().gIdentityColor, Color::yellow());
    EXPECT_EQ(d().gCodonTableArray.size(), 3u);
    EXPECT_EQ(d().gCodonTable, 2);
    EXPECT_EQ(doc->undoCount(), steps);
}

// The buttons and the preview write to the document before OK does, so the undo step must start
// from the values at the opening. Characters per line go 50, 30, 25, and one undo has to give 50,
// not the previewed 30.
TEST_F(LayoutPanelSettings, OkIsOneUndoStepBackToTheSettingsFromTheOpening) {
    d().gIdentityMode = 0;
    d().bAddColor = 1;
    d().gCharPerLine = 50;
    open();
    layout->buttonMatrixAction(2);
    layout->useColorMatrixAction(0);
    layout->controls.radioPreView = true;
    layout->controls.layoutForm[0] = 30;
    layout->preView();
    layout->controls.layoutForm[0] = 25;
    layout->okButton();
    EXPECT_EQ(d().gIdentityMode, 2);
    EXPECT_EQ(d().bAddColor, 0);
    EXPECT_EQ(d().gCharPerLine, 25);
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(d().gIdentityMode, 0);
    EXPECT_EQ(d().bAddColor, 1);
    EXPECT_EQ(d().gCharPerLine, 50);
    ASSERT_TRUE(doc->myRedo());
    EXPECT_EQ(d().gCharPerLine, 25);
}

// OK sends settings to two places: the zero-count switch and the first colour well go to the
// defaults, while the character spacing goes to the document.
TEST_F(LayoutPanelSettings, DefaultsWrittenAtOnceAndPreviewOnlyWhenOn) {
    open();
    layout->controls.radio0UnCount = false;
    layout->controls.wells[0] = Color::rgb(0.5f, 0, 0);
    layout->controls.layoutForm[1] = 14;
    layout->preView(); // preview off: nothing is written
    EXPECT_EQ(d().gCharSpace, 10);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(waveEdits, 0);
    layout->okButton();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("gb0UnCount")));
    EXPECT_EQ(defaults->colorForKey(QStringLiteral("gForeColor")), Color::rgb(0.5f, 0, 0));
    // The other settings reach the defaults when the document is saved.
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("gCharSpace")), 10);
    EXPECT_EQ(d().gCharSpace, 14);
}

// The panel is reopened for each type because visibility is worked out from the document at the
// opening. Types 0 and 3 show the control, 1 and 2 hide it.
TEST_F(LayoutPanelSettings, ComplexCodeOnlyForNucleotides) {
    for (auto [type, shown] :
         std::initializer_list<std::pair<qint64, bool>>{{0, true}, {1, false}, {2, false}, {3, true}}) {
        d().gBioProperty = type;
        EXPECT_EQ(open().controls.complexCodeVisible, shown) << type;
    }
}

// ---- the codon-table editor ----

TEST_F(LayoutPanelSettings, CellsShowTheirEntries) {
    Layout& l = open();
    // The 64 entries are shown as four groups of 16 rows, the suffix giving the group. "AA3" row 2
    // is entry 32 + 2 = 34, the stop codon TAA. A frequency is blank while no counts exist, and so
    // is an unknown column.
    const std::tuple<const char*, int, const char*> cells[] = {
        {"Seq", 0, "TTT"},   {"AA", 0, "F"},   {"Seq", 15, "GTG"}, {"Seq2", 0, "TCT"}, {"AA3", 2, "*"},
        {"Seq4", 15, "GGG"}, {"AA4", 15, "G"}, {"Count2", 3, "0"}, {"Freq", 0, ""},    {"Bogus", 0, ""},
    };
    for (auto [column, row, text] : cells)
        EXPECT_EQ(l.objectValue(QLatin1String(column), row), QLatin1String(text)) << column << " " << row;
    // Group 3 starts at 32, so row 5 is entry 37. A fifth group or a row past 15 gives -1, which
    // keeps lookups inside the 64 entries.
    EXPECT_EQ(Layout::entryOf(QStringLiteral("Count3"), 5), 37);
    EXPECT_EQ(Layout::entryOf(QStringLiteral("AA5"), 0), -1);
    EXPECT_EQ(Layout::entryOf(QStringLiteral("Seq"), 16), -1);
}

TEST_F(LayoutPanelSettings, EditingABuiltInTableEditsACopyThatOkMakesActive) {
    Layout& l = open();
    EXPECT_FALSE(l.codonDeleteEnabled);
    // An empty result means the cell was accepted; a refusal returns an alert key. This first edit
    // appends the copy at index 2 and makes it current.
    EXPECT_EQ(l.setObjectValue(QStringLiteral("50"), QStringLiteral("Count"), 0), QString());
    EXPECT_EQ(l.codonComboItems, (QStringList{QStringLiteral("Universal"), QStringLiteral("Mitochondrial (vertebrate)"),
                                              QStringLiteral("Copy of Universal")}));
    EXPECT_EQ(l.gTempTable, 2);
    EXPECT_TRUE(l.codonDeleteEnabled);
    EXPECT_EQ(l.setObjectValue(QStringLiteral("1950"), QStringLiteral("Count4"), 15), QString());
    EXPECT_EQ(l.gTempArray.size(), 3u); // the copy takes further edits
    EXPECT_EQ(l.codonTotalText, QStringLiteral("2000"));
    // Frequencies are per thousand of the total: 50 of 2000 gives 25.0 and 1950 gives 975.0. An
    // entry with no count shows 0.0 now that the total is not zero.
    EXPECT_EQ(l.objectValue(QStringLiteral("Freq"), 0), QStringLiteral("25.0"));
    EXPECT_EQ(l.objectValue(QStringLiteral("Freq4"), 15), QStringLiteral("975.0"));
    EXPECT_EQ(l.objectValue(QStringLiteral("Freq2"), 0), QStringLiteral("0.0"));
    EXPECT_EQ(l.setObjectValue(QStringLiteral("k"), QStringLiteral("AA"), 1), QString());
    EXPECT_EQ(l.objectValue(QStringLiteral("AA"), 1), QStringLiteral("K"));
    EXPECT_EQ(l.gTempArray[0], CodonTableDic::universal());
    l.codonOk();
    EXPECT_EQ(d().gCodonTable, 2);
    ASSERT_EQ(d().gCodonTableArray.size(), 3u);
    EXPECT_EQ(d().gCodonTableArray[0], CodonTableDic::universal());
    EXPECT_EQ(d().gCodonTableArray[2].Count[0], 50);
    EXPECT_EQ(d().gCodonTableArray[2].AA[1], QStringLiteral("K"));
    // The new table and the choice of it are one step, so a single undo takes back both and leaves
    // no active index pointing past the array.
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(d().gCodonTableArray.size(), 2u);
    EXPECT_EQ(d().gCodonTable, 0);
}

// A refused value must be rejected before the copy of a built-in table is made, or a typing error
// would leave an unwanted table behind.
TEST_F(LayoutPanelSettings, BadCellsAreRefusedAndChangeNothing) {
    Layout& l = open();
    const qsizetype steps = doc->undoCount();
    // The two-byte UTF-8 text is a single accented letter, refused like a digit. "+4" is refused
    // for its sign, and the last count is made of digits alone but is too large.
    const std::tuple<const char*, const char*, const char*> refused[] = {
        {"AA", "ab", "codonAANotLetter"},
        {"AA", "1", "codonAANotLetter"},
        {"AA", "", "codonAANotLetter"},
        {"AA", "\xc3\xa9", "codonAANotLetter"},
        {"AA2", "**", "codonAANotLetter"},
        {"Count", "-1", "codonCountNotWhole"},
        {"Count", "1.5", "codonCountNotWhole"},
        {"Count", "abc", "codonCountNotWhole"},
        {"Count", "", "codonCountNotWhole"},
        {"Count3", "+4", "codonCountNotWhole"},
        {"Count", "1000000000000", "codonCountNotWhole"},
    };
    for (auto [column, value, key] : refused) {
        EXPECT_EQ(l.setObjectValue(QString::fromUtf8(value), QLatin1String(column), 3), QLatin1String(key))
            << column << " " << value;
    }
    EXPECT_EQ(l.gTempArray.size(), 2u); // no copy was made
    EXPECT_EQ(l.gTempArray[0], CodonTableDic::universal());
    EXPECT_EQ(l.codonTotalText, QStringLiteral("0"));
    EXPECT_EQ(doc->undoCount(), steps);
    // Seq and Freq cells do not change.
    EXPECT_EQ(l.setObjectValue(QStringLiteral("AAA"), QStringLiteral("Seq"), 0), QString());
    EXPECT_EQ(l.objectValue(QStringLiteral("Seq"), 0), QStringLiteral("TTT"));
    // Accepted: one letter upper-cased, "*", and whole numbers with blanks around them.
    EXPECT_EQ(l.setObjectValue(QStringLiteral(" w "), QStringLiteral("AA"), 3), QString());
    EXPECT_EQ(l.setObjectValue(QStringLiteral("*"), QStringLiteral("AA2"), 3), QString());
    EXPECT_EQ(l.setObjectValue(QStringLiteral(" 12 "), QStringLiteral("Count"), 3), QString());
    EXPECT_EQ(l.objectValue(QStringLiteral("AA"), 3), QStringLiteral("W"));
    EXPECT_EQ(l.objectValue(QStringLiteral("AA2"), 3), QStringLiteral("*"));
    EXPECT_EQ(l.codonTotalText, QStringLiteral("12"));
}

// Steps build on each other here: indexes 2 to 4 refer to the copies in the order they are made,
// so inserting a step shifts the later checks.
TEST_F(LayoutPanelSettings, RenamingCopyingAndDeleting) {
    Layout& l = open();
    // A built-in table is renamed as a copy; its own name stays.
    EXPECT_EQ(l.renameTable(QStringLiteral("  ")), QStringLiteral("codonNameEmpty"));
    EXPECT_EQ(l.renameTable(QStringLiteral("Mitochondrial (vertebrate)")), QStringLiteral("codonNameTaken"));
    EXPECT_EQ(l.gTempArray.size(), 2u);
    EXPECT_EQ(l.renameTable(QStringLiteral("Mine")), QString());
    ASSERT_EQ(l.gTempArray.size(), 3u);
    EXPECT_EQ(l.gTempArray[0].Name, QStringLiteral("Universal"));
    EXPECT_EQ(l.gTempArray[2].Name, QStringLiteral("Mine"));
    EXPECT_EQ(l.codonComboItems.value(2), QStringLiteral("Mine"));
    EXPECT_EQ(l.renameTable(QStringLiteral("Universal")), QStringLiteral("codonNameTaken"));
    EXPECT_EQ(l.renameTable(QStringLiteral("Mine 2")), QString()); // a copy is renamed in place
    EXPECT_EQ(l.gTempArray.size(), 3u);
    // Copies get names of their own: tables merge by name.
    l.selectedTableChanged(0);
    l.codonSave();
    // A new copy becomes the current table, so Universal has to be selected again to be copied a
    // second time.
    l.selectedTableChanged(0);
    l.codonSave();
    ASSERT_EQ(l.gTempArray.size(), 5u);
    EXPECT_EQ(l.gTempArray[3].Name, QStringLiteral("Copy of Universal"));
    EXPECT_EQ(l.gTempArray[4].Name, QStringLiteral("Copy of Universal 2"));
    // Texts belong to the table shown; a copy keeps what the fields hold.
    l.selectedTableChanged(2);
    l.codonStartText = QStringLiteral("ATG, GTG");
    // Switching tables stores the text fields into the table being left before loading those of
    // the next. Without that, "ATG, GTG" would be lost or would turn up in table 3.
    l.selectedTableChanged(3);
    EXPECT_EQ(l.codonStartText, QStringLiteral("ATG"));
    l.selectedTableChanged(2);
    EXPECT_EQ(l.codonStartText, QStringLiteral("ATG, GTG"));
    // Deleting table 3 makes table 0 current and disables the button.
    l.codonDelete();
    EXPECT_EQ(l.gTempArray.size(), 4u);
    EXPECT_EQ(l.gTempTable, 0);
    EXPECT_EQ(l.codonComboIndex, 0);
    EXPECT_FALSE(l.codonDeleteEnabled);
    l.codonDelete(); // the built-in tables stay
    EXPECT_EQ(l.gTempArray.size(), 4u);
    // Cancel: the working copies go with the next opening.
    open();
    // Reopening loads the tables from the document again, which still has its two because codonOk
    // was not called.
    EXPECT_EQ(l.gTempArray.size(), 2u);
}

// With two tables the valid indexes are 0 and 1, so 2 is the first one past the end. The panel
// falls back to table 0 for display and must not write that fallback into the document.
TEST_F(LayoutPanelSettings, AnActiveIndexOutsideTheTablesOpensOnTheFirst) {
    for (qint64 stored : {-1LL, 2LL, 99LL}) {
        d().gCodonTable = stored;
        Layout& l = open();
        EXPECT_EQ(l.gTempTable, 0) << stored;
        EXPECT_EQ(l.codonComboIndex, 0);
        EXPECT_EQ(l.codonStartText, QStringLiteral("ATG"));
        EXPECT_EQ(l.objectValue(QStringLiteral("Seq"), 0), QStringLiteral("TTT"));
        l.okButton(); // the Layout panel's OK leaves the stored index as it was
        EXPECT_EQ(d().gCodonTable, stored);
    }
}

// cusp's codon counts typed into the table give its frequencies, and its amino acids are those of "Universal".
TEST_F(LayoutPanelSettings, CuspCountsAndFrequencies) {
    const QString cusp = alxtest::findProgram(QStringLiteral("cusp"));
    ASSERT_FALSE(cusp.isEmpty()) << "cusp (EMBOSS) is needed; scripts/test installs emboss";
    // A fixed seed gives repeatable input. The checks compare with cusp's own output, so they do
    // not depend on which bases are drawn.
    std::mt19937 rng(64);
    std::uniform_int_distribution<int> base(0, 3);
    QByteArray coding;
    // The length is a multiple of three, giving 1777 whole codons.
    for (int i = 0; i < 3 * 1777; ++i)
        coding += "ACGT"[base(rng)];
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("cds.fas")));
    f.open(QIODevice::WriteOnly);
    f.write(">cds\n" + coding + "\n");
    // The file must be closed before cusp starts, or part of the sequence could still be in the
    // buffer.
    f.close();
    bool ok = false;
    const QByteArray out = alxtest::runProgram(cusp,
                                               {QStringLiteral("-sequence"), f.fileName(), QStringLiteral("-outfile"),
                                                QStringLiteral("stdout"), QStringLiteral("-auto")},
                                               {}, &ok);
    ASSERT_TRUE(ok);
    struct Line {
        QString aa;
        double frequency;
        QString number;
    };
    std::map<QString, Line> lines;
    // The captures are the codon, its amino acid, the frequency and the count; the fraction
    // between them is skipped. Multiline mode lets the pattern start at each line of the output.
    const QRegularExpression re(QStringLiteral(R"(^([ACGT]{3})\s+(\S)\s+[0-9.]+\s+([0-9.]+)\s+(\d+))"),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
        const auto m = it.next();
        lines[m.captured(1)] = {m.captured(2), m.captured(3).toDouble(), m.captured(4)};
    }
    // Needed before the lookups below, since the map's brackets would quietly add an empty entry
    // for a missing codon.
    ASSERT_EQ(lines.size(), 64u) << out.constData();
    Layout& l = open();
    const QStringList codons = CodonTableDic::standardCodons();
    // The inverse of Layout::entryOf: entry 37 with "Count" becomes column "Count3", row 5. The
    // first group has no suffix.
    auto cell = [](const char* kind, int entry) {
        QString column = QString::fromLatin1(kind);
        if (entry >= 16) column += QString::number(entry / 16 + 1);
        return std::make_pair(column, entry % 16);
    };
    for (int e = 0; e < 64; ++e) {
        const auto [column, row] = cell("Count", e);
        // The first accepted count makes the copy of Universal, and the other 63 go into that same
        // copy.
        ASSERT_EQ(l.setObjectValue(lines[codons[e]].number, column, row), QString());
    }
    EXPECT_EQ(l.codonTotalText, QString::number(1777));
    for (int e = 0; e < 64; ++e) {
        const Line& line = lines[codons[e]];
        const auto [freq, row] = cell("Freq", e);
        // The cell is rounded to one decimal, which can be off by 0.05, and the limit leaves a
        // little more. A count of 28 is 15.757 per thousand and shows as 15.8.
        EXPECT_NEAR(l.objectValue(freq, row).toDouble(), line.frequency, 0.051) << codons[e].toStdString();
        const auto [aa, aaRow] = cell("AA", e);
        // Both the untouched built-in table and the edited copy on show must agree with cusp, so
        // typing counts may not disturb the amino acids.
        EXPECT_EQ(l.gTempArray[0].AA[e], line.aa) << codons[e].toStdString();
        EXPECT_EQ(l.objectValue(aa, aaRow), line.aa);
    }
}

TEST(Preferences, OkWritesBothFlagsInOneUndoStep) {
    alxtest::PrivateDefaults defaults;
    MyDocument::initialize(*defaults);
    MyDocument doc(*defaults);
    // The two flags start out different and are then swapped, so a mix-up between them, or a write
    // of just one, would be noticed.
    doc.factorDic().bUseHiFnInConsensus = true;
    Preferences p;
    p.setFactorDic(doc.factorDic());
    EXPECT_FALSE(p.bUseCapsLock());
    EXPECT_TRUE(p.bUseHiFnInConsensus());
    p.useCapsLockButton = true;
    p.useHiFnInConsensusButton = false;
    int handedOut = 0;
    // The callback is counted to show that accepting both changes hands the settings out once, not
    // once per flag.
    p.preferenceOkButton(doc, [&] { ++handedOut; });
    EXPECT_TRUE(doc.factorDic().bUseCapsLock);
    EXPECT_FALSE(doc.factorDic().bUseHiFnInConsensus);
    EXPECT_EQ(handedOut, 1);
    ASSERT_TRUE(doc.myUndo());
    EXPECT_FALSE(doc.factorDic().bUseCapsLock);
    EXPECT_TRUE(doc.factorDic().bUseHiFnInConsensus);
}

} // namespace
