/*
 * Moves the Layout panel's settings between its controls and the document's dictionary.
 * setFactorDic fills the controls, and _setFactors writes them back for both the preview and OK.
 * Since a preview changes the live document, showWindow first keeps a snapshot in gTempDic, from
 * which Cancel restores the settings and OK builds its undo state. setFactorDic has to run before
 * showWindow, which applies two of the controls at once.
 */
#include "document/Layout.h"

#include "document/MyDocument.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace {
// std::clamp is undefined when lo is greater than hi, so a Range must keep lo <= hi.
qint64 clamped(qint64 v, Layout::Range r) {
    return std::clamp(v, r.lo, r.hi);
}
} // namespace

Layout::Layout(MyDocument& document, UserDefaults& defaults) : m_document(document), m_defaults(defaults) {}

FactorDic& Layout::dic() {
    return m_document.factorDic();
}

const std::array<const char*, 7>& Layout::wellKeys() {
    // The order is that of Controls::wells: setFactorDic and _setFactors pair colours with wells
    // by position, so a change here has to be made in both.
    static const std::array<const char*, 7> keys{"gForeColor", "gSelectedColor", "gBackGroundColor", "gIdentityColor",
                                                 "gBoxColor",  "gFindColorF",    "gFindColorR"};
    return keys;
}

void Layout::setFactorDic() {
    const FactorDic& d = dic();
    Controls& c = controls;
    c.buttonMatrix = std::clamp<qint64>(d.gIdentityMode, 0, 2);
    c.seqNum = clamped(d.gAppointedNumber, kSeqNum);
    // The integer part of the percent; NaN and values past the range show clamped.
    const double percent = d.gAppointedPercent == d.gAppointedPercent ? d.gAppointedPercent : 0.0;
    // Clamping comes before the cast because converting a double that qint64 can't hold is
    // undefined. 66.7 shows as 66, 120 as 100 and NaN as 0; _setFactors later stores the whole
    // number, so the fraction is gone after a preview or OK.
    c.seqPercent = qint64(std::clamp(percent, double(kSeqPercent.lo), double(kSeqPercent.hi)));
    c.useColorMatrix = std::clamp<qint64>(d.bAddColor, 0, 2);
    c.radioDot = d.bReplaceDot;
    c.upperLower = d.bUpperLower;
    c.complexCode = d.bComplexCode;
    const std::array<qint64, 5> form{d.gCharPerLine, d.gCharSpace, d.gLineHeight, d.gBoxMargin, d.gNameMargin};
    // Values and ranges are paired by index, so form, kLayoutForm and the writes in _setFactors
    // share one order. A stored gCharPerLine of 0 shows as 1.
    for (size_t i = 0; i < form.size(); ++i)
        c.layoutForm[i] = clamped(form[i], kLayoutForm[i]);
    c.nameLocateMatrix = std::clamp<qint64>(d.gNameLocate, 0, 2);
    c.radioRight = d.bRightNumber;
    c.radioLeft = d.bLeftNumber;
    c.radio0UnCount = d.gb0UnCount;
    c.radioBoxUnView = d.bBoxUnView;
    // An unset optional shows as false; once _setFactors has run, the key holds a definite value.
    c.radioBoxCommentUnView = d.bBoxCommentUnView.value_or(false);
    c.stackArrow = d.bStackArrow.value_or(false);
    c.hideBoxLock = d.bHideBoxLock;
    c.radioCharColor = d.bCharColor;
    c.wells = {d.gForeColor, d.gSelectedColor, d.gBackGroundColor, d.gIdentityColor,
               d.gBoxColor,  d.gFindColorF,    d.gFindColorR};
    // Only visibility changes: _setFactors writes complexCode back even while the control is
    // hidden.
    c.complexCodeVisible = d.gBioProperty == 0 || d.gBioProperty == 3;

    gCodonTableArray = d.gCodonTableArray;
    gCodonTable = d.gCodonTable;
    // A stored index outside the tables opens the editor on the first one.
    gTempTable = gCodonTable >= 0 && gCodonTable < qint64(gCodonTableArray.size()) ? gCodonTable : 0;
    _copyArrayAndSetComboBox();
    _loadTexts();
    codonTableChanged();
    // Indices start at 0, so the first two tables can't be deleted: index 1 gives false, index 2
    // true.
    codonDeleteEnabled = codonComboIndex >= 2;
}

void Layout::showWindow() {
    // Only settings are restored from this copy, so the record arrays and gRootDic are dropped
    // rather than held while the panel is open.
    FactorDic kept = dic();
#define ALX_EMPTY(k, type) kept.k.clear();
    ALX_RECORD_ARRAY_KEYS(ALX_EMPTY)
#undef ALX_EMPTY
    kept.gRootDic.reset();
    // The snapshot must be stored before the two actions below, which write into the document even
    // with the preview off; otherwise Cancel would bring back their values.
    gTempDic = std::move(kept);
    buttonMatrixAction(controls.buttonMatrix);
    useColorMatrixAction(controls.useColorMatrix);
}

void Layout::buttonMatrixAction(qint64 tag) {
    controls.buttonMatrix = std::clamp<qint64>(tag, 0, 2);
    dic().gIdentityMode = controls.buttonMatrix;
    preView();
}

void Layout::useColorMatrixAction(qint64 tag) {
    controls.useColorMatrix = std::clamp<qint64>(tag, 0, 2);
    dic().bAddColor = controls.useColorMatrix;
    preView();
}

void Layout::preView() {
    if (!controls.radioPreView) return;
    // Writes all the controls, not just the changed one, and through writeDefaults also the user's
    // defaults, which is why cancelButton has to write those again.
    _setFactors();
    if (reDrawView) reDrawView();
    Q_EMIT m_document.waveDataWasEdited();
}

void Layout::_setFactors() {
    FactorDic& d = dic();
    const Controls& c = controls;
    d.gAppointedNumber = c.seqNum;
    d.gAppointedPercent = double(c.seqPercent);
    d.bReplaceDot = c.radioDot;
    d.bUpperLower = c.upperLower;
    d.bComplexCode = c.complexCode;
    d.gCharPerLine = c.layoutForm[0];
    d.gCharSpace = c.layoutForm[1];
    d.gLineHeight = c.layoutForm[2];
    d.gBoxMargin = c.layoutForm[3];
    d.gNameMargin = c.layoutForm[4];
    d.gNameLocate = c.nameLocateMatrix;
    d.bRightNumber = c.radioRight;
    d.bLeftNumber = c.radioLeft;
    d.gb0UnCount = c.radio0UnCount;
    d.bBoxUnView = c.radioBoxUnView;
    d.bBoxCommentUnView = c.radioBoxCommentUnView;
    d.bStackArrow = c.stackArrow;
    d.bHideBoxLock = c.hideBoxLock;
    d.bCharColor = c.radioCharColor;
    d.gForeColor = c.wells[0];
    d.gSelectedColor = c.wells[1];
    d.gBackGroundColor = c.wells[2];
    d.gIdentityColor = c.wells[3];
    d.gBoxColor = c.wells[4];
    d.gFindColorF = c.wells[5];
    d.gFindColorR = c.wells[6];
    d.gCodonTable = gCodonTable;
    // Taken from this object's own tables, not from gTempArray, so edits still open in the
    // codon-table editor don't get into the document here.
    d.gCodonTableArray = gCodonTableArray;
    writeDefaults(d);
}

void Layout::writeDefaults(const FactorDic& d) {
    m_defaults.setBool(d.gb0UnCount, QStringLiteral("gb0UnCount"));
    m_defaults.setColor(d.gForeColor, QStringLiteral("gForeColor"));
    m_defaults.synchronize();
}

// A new panel setting has to be listed here as well as in setFactorDic and _setFactors, or Cancel
// and undo would miss it. Codon tables and records are left as they are in the target.
void Layout::copyPanelKeys(const FactorDic& from, FactorDic& to) {
#define ALX_COPY(k) to.k = from.k;
    ALX_COPY(gIdentityMode)
    ALX_COPY(gAppointedNumber)
    ALX_COPY(gAppointedPercent)
    ALX_COPY(bAddColor)
    ALX_COPY(bReplaceDot)
    ALX_COPY(bUpperLower)
    ALX_COPY(bComplexCode)
    ALX_COPY(gCharPerLine)
    ALX_COPY(gCharSpace)
    ALX_COPY(gLineHeight)
    ALX_COPY(gBoxMargin)
    ALX_COPY(gNameMargin)
    ALX_COPY(gNameLocate)
    ALX_COPY(bRightNumber)
    ALX_COPY(bLeftNumber)
    ALX_COPY(gb0UnCount)
    ALX_COPY(bBoxUnView)
    ALX_COPY(bBoxCommentUnView)
    ALX_COPY(bStackArrow)
    ALX_COPY(bHideBoxLock)
    ALX_COPY(bCharColor)
#undef ALX_COPY
#define ALX_COPY_COLOR(k, def) to.k = from.k;
    ALX_COLOR_KEYS(ALX_COPY_COLOR)
#undef ALX_COPY_COLOR
}

void Layout::okButton() {
    // The matrices and the preview wrote into the document already: the undo step goes back to the
    // settings from when the panel opened.
    FactorDic before = dic();
    // Only the panel's keys go back; everything else in the copy stays as it is now. If
    // gIdentityMode was 0 on opening and a click made it 2, the undo state holds 0.
    if (gTempDic) copyPanelKeys(*gTempDic, before);
    m_document.changeWillOccurFrom(before);
    _setFactors();
    m_document.changeHadOccur();
    if (reDrawView) reDrawView();
}

void Layout::cancelButton() {
    FactorDic& d = dic();
    if (gTempDic) copyPanelKeys(*gTempDic, d);
    // Reloads the controls from the restored dictionary; otherwise the next preview would write
    // the cancelled values again.
    setFactorDic();
    writeDefaults(d);
    if (reDrawView) reDrawView();
}

QString layoutText(const QString& key) {
    if (key == QLatin1String("codonAANotLetter"))
        return QStringLiteral("An amino acid is one letter from A to Z, or * for a stop codon.");
    if (key == QLatin1String("codonCountNotWhole"))
        return QStringLiteral("A count is a whole number from 0 to 999999999999.");
    if (key == QLatin1String("codonNameEmpty")) return QStringLiteral("A codon table needs a name.");
    if (key == QLatin1String("codonNameTaken"))
        return QStringLiteral("Another codon table has this name already. Tables are told apart by their names.");
    // An unknown key comes back unchanged, so a text that was never added shows up as its key.
    return key;
}
