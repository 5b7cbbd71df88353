#pragma once

#include "model/FactorDic.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class MyDocument;
class UserDefaults;

// The Layout panel and the codon-table editor without their windows: the values of their controls,
// what OK, Cancel and the preview write into the document, and the editor's working copies.
class Layout {
public:
    Layout(MyDocument& document, UserDefaults& defaults);

    // The ranges of the panel's number fields; a stored value outside shows clamped.
    struct Range {
        qint64 lo, hi;
    };
    static constexpr Range kCharPerLine{1, 10000}, kCharSpace{1, 1000}, kLineHeight{1, 1000}, kBoxMargin{0, 100},
        kNameMargin{0, 10000}, kSeqNum{1, 10000}, kSeqPercent{0, 100};
    static constexpr std::array<Range, 5> kLayoutForm{kCharPerLine, kCharSpace, kLineHeight, kBoxMargin, kNameMargin};

    // The panel's controls, by the keys they show.
    struct Controls {
        qint64 buttonMatrix = 0;   // gIdentityMode
        qint64 seqNum = 2;         // gAppointedNumber
        qint64 seqPercent = 50;    // gAppointedPercent, its integer part
        qint64 useColorMatrix = 1; // bAddColor
        bool radioDot = false, upperLower = false, complexCode = false;
        std::array<qint64, 5> layoutForm{50, 10, 15, 1,
                                         10}; // gCharPerLine, gCharSpace, gLineHeight, gBoxMargin, gNameMargin
        qint64 nameLocateMatrix = 0;          // gNameLocate
        bool radioRight = true, radioLeft = false, radio0UnCount = true;
        bool radioBoxUnView = false, radioBoxCommentUnView = false;
        bool stackArrow = false, hideBoxLock = false, radioCharColor = false;
        // gForeColor, gSelectedColor, gBackGroundColor, gIdentityColor, gBoxColor, gFindColorF, gFindColorR
        std::array<Color, 7> wells;
        bool radioPreView = false;
        bool complexCodeVisible = true; // nucleotide documents only
    };
    static const std::array<const char*, 7>& wellKeys();
    Controls controls;

    // What the panel needs of its window: the alignment view redrawn from the dictionary.
    std::function<void()> reDrawView;

    // setFactorDic: the controls and the editor's state from the document's dictionary.
    void setFactorDic();
    // showWindow: the settings as they are now are kept for Cancel; the two matrices apply their cells.
    void showWindow();
    // buttonMatrix0: .. 2: and useColorMatrix0: .. 2: the cell's tag into the dictionary at once, then the preview.
    void buttonMatrixAction(qint64 tag);
    void useColorMatrixAction(qint64 tag);
    // preView: while the preview is on, the controls are written and the views redrawn; no undo step.
    void preView();
    // _setFactors: every control, the active table and the tables into the dictionary; gb0UnCount and
    // gForeColor into the user's defaults at once.
    void _setFactors();
    // okButton: one undo step back to the settings from when the panel opened, then the controls written.
    void okButton();
    // cancelButton: the panel's settings as they were when it opened; the codon tables stay.
    void cancelButton();
    // The panel's keys of one dictionary copied into another.
    static void copyPanelKeys(const FactorDic& from, FactorDic& to);
    bool hasTempDic() const { return gTempDic.has_value(); }

    // ---- the codon-table editor (document/LayoutCodonTable.cpp) ----
    CodonTableArray gCodonTableArray; // the document's tables
    qint64 gCodonTable = 0;           // the active table
    CodonTableArray gTempArray;       // working copies while the editor is open
    qint64 gTempTable = 0;            // the table shown
    QStringList codonComboItems;      // the combo box's items, one per table
    qint64 codonComboIndex = 0;       // its selected item
    QString codonStartText, codonMemoText, codonTotalText;
    bool codonDeleteEnabled = false;

    static constexpr int numberOfRowsInTableView() { return 16; }
    // The entry of a cell: row 0-15 of the column's group ("Seq", "AA2", "Count4", ...); -1 for no cell.
    static int entryOf(const QString& column, int row);
    QString objectValue(const QString& column, int row) const;
    // tableView:setObjectValue:forTableColumn:row: an "AA" cell takes one letter A-Z or "*" (upper-cased), a
    // "Count" cell a whole number from 0 on. A built-in table is copied first. Returns an alert key (the
    // cell and the total unchanged) or empty.
    QString setObjectValue(const QString& value, const QString& column, int row);
    // A name typed into the combo box: the current table's name (a built-in table's copy). Returns
    // "codonNameEmpty" or "codonNameTaken" (nothing changed), else empty.
    QString renameTable(const QString& typed);
    void selectedTableChanged(qint64 index);
    void codonTableChanged();
    void codonSave();
    void codonDelete();
    // codonOk: one undo step; the shown table becomes the active one and the working copies the tables.
    void codonOk();
    void _copyArrayAndSetComboBox();
    void _loadTexts();
    void _saveTexts();
    qint64 codonTotal() const;

private:
    FactorDic& dic();
    void writeDefaults(const FactorDic& d);

    MyDocument& m_document;
    UserDefaults& m_defaults;
    std::optional<FactorDic> gTempDic; // the settings when the panel opened; its record arrays empty
};

// The texts of the panels' alert keys.
QString layoutText(const QString& key);
