#pragma once

#include "analysis/IdentityRules.h"
#include "model/FactorDic.h"
#include "views/DrawBoxArray.h"
#include "views/GapCounts.h"
#include "views/MyViewRecords.h"
#include "views/TextMetrics.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <bitset>
#include <functional>
#include <memory>
#include <optional>

class BioFunctions;
class MyDocument;

// Interaction modes, gTheMode.
enum : qint64 { TheModeText = 0, TheModeBox = 1 };

// The alignment view without its widget: the fields, the layout into line blocks, the geometry,
// the identity rules and the status text, in the view's own coordinates (points, y up, the first
// line block at the top). The widget (ui/MyViewWidget) flips once, paints and routes events.
class MyView {
public:
    explicit MyView(const TextMetrics* metrics = nullptr); // initWithFrame:

    void setMyDocument(MyDocument* document) { m_myDocument = document; }
    MyDocument* myDocument() const { return m_myDocument; }
    void setMyBioFunctions(const BioFunctions* bio) { m_myBioFunctions = bio; }
    const BioFunctions* myBioFunctions() const { return m_myBioFunctions; }
    void setTextMetrics(const TextMetrics* metrics) { m_metrics = metrics; }
    const TextMetrics& textMetrics() const { return *m_metrics; }

    // Keeps the dictionary and copies its settings into the fields.
    void setFactorDic(std::shared_ptr<FactorDic> dic);
    void setFactors();
    const std::shared_ptr<FactorDic>& sharedFactorDic() const { return m_factorDic; }
    FactorDic& factorDic() const { return *m_factorDic; }
    // The record operations over the document's arrays; valid once a dictionary is set.
    MyViewRecords& records() { return *m_records; }
    bool hasDocument() const { return bool(m_factorDic); }

    // ---- layout ----
    // Rebuilds the line blocks, the layout results and the frame. Changes nothing in the document.
    void makeBOXs();
    // Normalises the leading empty columns of every row of the document; records move along.
    // Part of the edit that needs it (and of opening), never of painting.
    void FrontSpaceCleaning();
    // Takes shown rows without residues out of the shown rows (they stay in gSuperSeqArray).
    bool removeEmptyShownRows();
    // The tidy-ups that drawing needs done: the two above, boxes off their residues removed, the
    // boxes' stack levels. Part of opening and of every edit.
    void tidyDocument();
    // What follows every edit inside its undo step: the tidy-ups, then the layout.
    void finishEdit();
    // Puts the cursor point back at the place of its row and column after a new layout.
    void placeCursor();
    // The point of the cursor after column n of a row (n = 0: before its first column).
    QPointF cursorPointAfter(const Sequence* s, qint64 n) const;

    QSizeF frameSize() const { return m_frame; }
    const DrawBoxArray& gDrawBoxArray() const { return m_gDrawBoxArray; }
    // The rows' gap counts as the last drawings left them (a drawing changes nothing in the document).
    GapCounts& gapCounts() const { return m_gapCounts; }
    qint64 gFrontLenMin() const { return m_gFrontLenMin; }
    qint64 gSeqLenMax() const { return m_gSeqLenMax; }
    qint64 gLogSeqNumMax() const { return m_gLogSeqNumMax; }
    qint64 gNameLenMax() const { return m_gNameLenMax; }
    qint64 gSeqNumMax() const { return m_gSeqNumMax; }
    double w8() const { return m_w8; }
    // Changes with every layout and every change of what the view shows; the widget's caches key on it.
    quint64 revision() const { return m_revision; }
    void noteChange() { ++m_revision; }

    // ---- geometry ----
    qint64 _getXofMargin() const;
    qint64 _getXofCharNo(qint64 column) const;
    qint64 blockOfColumn(qint64 column) const { return (column - 1) / gCharPerLine; }
    qint64 _getYatOtherBoxOf(const Sequence* s, qint64 column, qint64 add) const;
    QPointF getPointOf(const Sequence* s, qint64 column) const;
    // The hit test: the row under the point and, in *number, its column (not written when none).
    SequencePtr getSeqAndNumber(QPointF point, qint64* number) const;
    // The row of the cursor point and, in *number, the column the cursor stands after; a cursor
    // left of a row's first column stands after the column before it.
    SequencePtr getSeqAtCursor(qint64* number) const;
    // The block under the point's height, or -1; the row from the bottom in *rowFromBottom.
    qsizetype blockAtY(double y, qint64* rowFromBottom = nullptr) const;
    static char16_t getCharFromSequence(const Sequence& s, qint64 column);
    // The scroll point that centres a point in a scroll view of the given size.
    static QPointF getArcCenterPoint(QPointF point, QSizeF scrollFrame) {
        return point - QPointF(scrollFrame.width() / 2, scrollFrame.height() / 2);
    }
    // The scroll point of the alignment's top.
    QPointF scrollPointToTop() const { return QPointF(0, m_frame.height()); }
    BoxDicArray _getBoxArray(qint64 column) const;
    SequencePtr sequenceOfName(const QString& name) const;
    bool validateMenuItem(const QString& action) const;

    // ---- identity rules, colours, origin-crossing records ----
    // The rules as the view's fields set them, matching ambiguity codes as BioFunctions does.
    IdentityRules identityRules() const;
    bool caseInsensitiveCompare(char16_t a, char16_t b) const;
    bool identity(const Sequence& s, qint64 column) const;
    // The answers of identity() under rules 1 and 2 for `count` columns from `first`, for drawing
    // many cells: one pass over the shown rows.
    std::vector<IdentityColumn> identityColumns(qint64 first, qint64 count) const;
    // The colour of a residue by its type; kept as the current text colour.
    Color _setCharColor(char16_t ch);
    const Color& textColor() const { return m_textColor; }
    static Color charColor(char16_t ch, qint64 bioProperty, const Color& foreColor);
    // The records that can be drawn: those past the end of a circular row that fills the layout
    // come back in two pieces after the others; the rest of those past the end are dropped.
    template <class Ptr>
    std::vector<Ptr> checkArrayForPlasmid(const std::vector<Ptr>& array, bool orfArray = false) const;

    // ---- boxes ----
    // Whether boxes of a shape are drawn (the box display switches); the known shapes by default.
    bool boxDisplayMatrix(qint64 property) const;
    void setBoxDisplayMatrix(std::function<bool(qint64)> matrix) { m_boxDisplayMatrix = std::move(matrix); }
    // Stack levels of arrows and lines above and below the blocks, written into the boxes.
    void _setStackNumberOfDic();
    // Drops the boxes that no longer start on their row's residues; part of every edit's end.
    bool removeBoxesOffTheirResidues();
    // Stable sort of the boxes, shorter first (drawn last, on top).
    void sortDicArrayByLength();
    // Rebinds a box to the first shown row of the new name, clamped to its residues; an empty name
    // or a range off that row's residues removes the box. p1 and p2 come back clamped.
    void changeSeqOfBox(const QString& oldName, const QString& newName, qint64* p1, qint64* p2, const BoxDicPtr& box);
    // The same for the row itself, so that of two rows with one name the chosen one takes the box;
    // a null row removes it. False when the box left the document (or was not in it).
    bool changeSeqOfBox(const SequencePtr& row, qint64* p1, qint64* p2, const BoxDicPtr& box);
    double floatBoxIdentityFrom(qint64 from, qint64 to, const Sequence& r, qint64* matches, qint64* counted) const;
    QString boxIdentityFrom(qint64 from, qint64 to, const Sequence& r) const;
    void _getMin(qint64* min, qint64* max, qint64 from, qint64 to, const Sequence& r) const;
    QString boxIdentityFrom(qint64 from, qint64 to) const;
    double _getCommentY(double y, double h, const BoxDic& box) const;

    // ---- the status line ----
    // The text for the mouse at a point (cursorTimer: step 3); empty off the residues.
    QString statusTextAt(QPointF point) const;

    // ---- fields ----
    qint64 gHMargin = 10, gVMargin = 10, gTheMode = 0, gIdentityMode = 0, gAppointedNumber = 2;
    double gAppointedPercent = 50;
    bool bReplaceDot = false;
    qint64 giAddColor = 1;
    bool bUpperLower = false, bComplexCode = false;
    qint64 gNameMargin = 10, gNameLocate = 0, gCharPerLine = 50, gBoxMargin = 1, gLineHeight = 15;
    double gCharSpace = 10;
    bool bRightNumber = true, bLeftNumber = false, gb0UnCount = true, bHideBoxLock = false, bCharColor = false;
    Color gForeColor, gSelectedColor, gBackGroundColor, gIdentityColor, gBoxColor, gFindColorF, gFindColorR;
    Font gFont; // the font of gAttributeDic

    bool bCursor = false;
    // A view that edits nothing (the translation view): cursor keys and selections only.
    bool bReadOnly = false;
    bool bCursorOnOff = true;
    bool gbShiftOn = false, gbCommandShift = false, gbCapsLock = false;
    bool gbFindWithX = false, gbFindHiFn = false, gbFindWithCode = false;
    bool gbCapsLockAlertDone = false;
    bool gMouseDragged = false;
    bool gScrolled = false;
    qint64 gCSCharNo = 0, gCSCharNo2 = 0;
    QPointF gFirstMousePoint;
    QPointF gCursorPoint;
    QRectF gCursorRect;
    std::optional<QRectF> gDrawRect; // the area of the next draw, once
    SelectionDic gSelectedDic;       // the record being dragged
    bool gSelectedDicComplete = false;
    std::vector<qint64> gSearchArray; // the best-position results
    // While set, the end of an edit keeps gSearchArray (the best-position press's own move); any
    // other edit, and every new dictionary or settings, empties it.
    bool gbKeepSearchArray = false;
    void cleargSearchArray() { gSearchArray.clear(); }
    BoxDicArray gPasteBoxArray;
    QString gPasteString;

private:
    qint64 bioProperty() const;
    qint64 seqLength(const Sequence& s) const { return qint64(s.gSequence().size()); }

    MyDocument* m_myDocument = nullptr;
    const BioFunctions* m_myBioFunctions = nullptr;
    const TextMetrics* m_metrics;
    std::shared_ptr<FactorDic> m_factorDic;
    std::unique_ptr<MyViewRecords> m_records;
    DrawBoxArray m_gDrawBoxArray;
    // The measured names of the laid-out rows, in the font and metrics of that layout.
    struct NameWidth {
        QString name;
        double width = 0;
    };
    std::vector<NameWidth> m_nameWidths;
    mutable GapCounts m_gapCounts;
    Font m_layoutFont;
    const TextMetrics* m_layoutMetrics = nullptr;
    qint64 m_gFrontLenMin = 0, m_gSeqLenMax = 1, m_gLogSeqNumMax = 1, m_gNameLenMax = 1, m_gSeqNumMax = 1;
    double m_w8 = 0;
    QSizeF m_frame;
    quint64 m_revision = 0;
    Color m_textColor;
    std::function<bool(qint64)> m_boxDisplayMatrix;
};

template <class Ptr> std::vector<Ptr> MyView::checkArrayForPlasmid(const std::vector<Ptr>& array, bool orfArray) const {
    std::vector<Ptr> kept;
    std::vector<Ptr> pieces;
    kept.reserve(array.size());
    const qint64 type = bioProperty();
    for (const Ptr& r : array) {
        const qint64 f = r->Sequence ? r->Sequence->gFrontSpace() : 0;
        const qint64 L = r->Sequence ? seqLength(*r->Sequence) : 0;
        const qint64 a = r->charNo, e = r->charNo2;
        // A reverse ORF across the origin may end on column 0 or below the row (its stop in the last column).
        const bool across = e < 0 || e > f + L || (orfArray && a >= e && e < f + 1);
        if (!across) {
            kept.push_back(r);
            continue;
        }
        if (!((type == 1 || type == 3) && f == m_gFrontLenMin && f + L == m_gSeqLenMax)) continue;
        auto piece = [&](qint64 from, qint64 to) {
            Ptr p = std::make_shared<typename Ptr::element_type>(*r);
            p->charNo = from;
            p->charNo2 = to;
            return p;
        };
        // Pieces are appended last record first, as the array is walked from its end.
        std::vector<Ptr> two;
        if (a < e) {
            two = {piece(a, f + L), piece(f + 1, e - L)};
        } else if (orfArray) {
            two = {piece(a, f + 1), piece(f + L, e + f + L)};
        } else {
            two = {piece(e - L, f + 1), piece(f + L, f + L)};
        }
        pieces.insert(pieces.begin(), two.begin(), two.end());
    }
    kept.insert(kept.end(), pieces.begin(), pieces.end());
    return kept;
}
