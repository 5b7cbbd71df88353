/*
 * Holds the state of the box sheet and turns its actions into undoable changes of the document.
 * showBoxWindow takes the boxes and rows, _drawBoxWindow reads the box at m_gNum, and the actions
 * write to that same box through edit. m_gChar1 and m_gChar2 mirror the box's columns and also
 * tell whether the sheet is open, so they must follow every step, move or removal. When a box
 * leaves the document, removeShown takes it off the list as well.
 */
#include "views/BoxSheet.h"

#include "platform/Messages.h"
#include "views/EditStep.h"

#include <algorithm>

QString boxShapeText(qint64 property) {
    switch (property) {
    case 1:
        return Messages::text(QStringLiteral("Forward Arrow"));
    case 2:
        return Messages::text(QStringLiteral("Reverse Arrow"));
    case 3:
        return Messages::text(QStringLiteral("Horizontal Line"));
    case 4:
        return Messages::text(QStringLiteral("Vartical Bar"));
    case 5:
        return Messages::text(QStringLiteral("Filled BOX"));
    case 86:
        return Messages::text(QStringLiteral("Horizontal_Line"));
    default:
        return Messages::text(QStringLiteral("Normal BOX"));
    }
}

const std::vector<qint64>& boxShapeTags() {
    // Built once on the first call, so the returned reference stays valid afterwards.
    static const std::vector<qint64> tags = {0, 5, 1, 2, 3, 86, 4};
    return tags;
}

// Hands the change a touch callback, which the callers invoke before they write to the box. Being
// a template defined here, it can only be used from this file.
template <class F> void BoxSheet::edit(F change) {
    EditStep step(m_view);
    change([&step] { step.touch(); });
    step.finish();
}

void BoxSheet::showBoxWindow(const SequenceArray& rows, const BoxDicArray& boxes) {
    m_gBoxsArray = boxes;
    m_gNum = 0;
    m_rows = rows;
    // The selector looks up the shown box among the rows, so m_gBoxsArray, m_gNum and m_rows must
    // be set first. A row that is not listed falls back to item 0.
    m_gTag = std::max<qint64>(0, _selectBoxSeqSelector());
    const BoxDicPtr box = shownBox();
    m_gChar1 = box ? box->charNo : 0;
    m_gChar2 = box ? box->charNo2 : 0;
}

// Gives null for an index outside the list, which covers the empty list; the actions rely on this
// to do nothing.
BoxDicPtr BoxSheet::shownBox() const {
    if (m_gNum < 0 || m_gNum >= qint64(m_gBoxsArray.size())) return nullptr;
    return m_gBoxsArray[size_t(m_gNum)];
}

qint64 BoxSheet::_selectBoxSeqSelector() const {
    const BoxDicPtr box = shownBox();
    if (!box) return -1;
    auto it = std::find(m_rows.begin(), m_rows.end(), box->Sequence);
    return it == m_rows.end() ? -1 : qint64(it - m_rows.begin());
}

BoxSheetContents BoxSheet::_drawBoxWindow() {
    BoxSheetContents c;
    const BoxDicPtr box = shownBox();
    if (!box) return c;
    // The columns are refreshed first because the range, the residues and the identity report
    // below are all computed from them.
    m_gChar1 = box->charNo;
    m_gChar2 = box->charNo2;
    if (box->Sequence) _writeNumAndSeqs(*box->Sequence, &c.range, &c.residues);
    c.stepping = m_gBoxsArray.size() >= 2;
    c.comment = box->Comment.value_or(QString());
    c.identity = m_view.boxIdentityFrom(m_gChar1, m_gChar2);
    c.property = box->Property.value_or(0);
    // A box without a placement shows the centred one; the box is left as it is until the user chooses.
    c.commentFit = box->CommentFit.value_or(0);
    c.hasColor = box->BoxColor.has_value();
    c.color = box->BoxColor.value_or(m_view.factorDic().gBoxColor);
    return c;
}

void BoxSheet::_writeNumAndSeqs(const Sequence& row, QString* range, QString* residues) const {
    const bool zero = m_view.factorDic().gb0UnCount;
    *range = QString::number(row.ResidueNumber(m_gChar1, zero)) + QLatin1Char('~') +
             QString::number(row.ResidueNumber(m_gChar2, zero));
    const QByteArray& s = row.gSequence();
    const qint64 f = row.gFrontSpace(), L = s.size();
    // Columns in the front space are cut off: with f = 5 and 20 residues, columns 3..8 give
    // indices 0..2.
    const qint64 from = std::max<qint64>(0, m_gChar1 - f - 1), to = std::min(m_gChar2 - f - 1, L - 1);
    QByteArray text = from <= to ? s.mid(qsizetype(from), qsizetype(to - from + 1)) : QByteArray();
    // A circular row that spans the whole layout goes on across its origin.
    const bool spans = f == m_view.gFrontLenMin() && f + L == m_view.gSeqLenMax();
    // With f = 0 and L = 100, an end at column 105 appends the first 5 residues; the cap at L
    // allows one further turn at most.
    if (m_view.factorDic().gBioProperty == 3 && spans && m_gChar2 - f > L)
        text += s.left(qsizetype(std::min(m_gChar2 - f - L, L)));
    *residues = QString::fromLatin1(text);
}

void BoxSheet::storeComment(const QString& comment) {
    const BoxDicPtr box = shownBox();
    // A missing comment counts as empty, so leaving the field blank makes no undo step.
    if (!box || box->Comment.value_or(QString()) == comment) return;
    edit([&](auto touch) {
        touch();
        box->Comment = comment;
    });
}

void BoxSheet::step(qint64 by) {
    const qint64 n = qint64(m_gBoxsArray.size());
    if (n == 0) return;
    // The second modulo brings negative results back into range: from box 0 of 3, a step of -1
    // gives -1, then 2.
    m_gNum = ((m_gNum + by) % n + n) % n;
    const qint64 tag = _selectBoxSeqSelector();
    if (tag >= 0) m_gTag = tag;
    const BoxDicPtr box = shownBox();
    m_gChar1 = box->charNo;
    m_gChar2 = box->charNo2;
}

void BoxSheet::nextButton(const QString& comment) {
    // The comment must be stored before stepping, as storeComment writes to whichever box is
    // shown.
    storeComment(comment);
    step(1);
}

void BoxSheet::preButton(const QString& comment) {
    storeComment(comment);
    step(-1);
}

void BoxSheet::propertyButton(qint64 tag, const QString& comment) {
    const BoxDicPtr box = shownBox();
    if (!box) return;
    // Comment and shape share one edit, so undoing takes both back together.
    edit([&](auto touch) {
        if (box->Comment.value_or(QString()) != comment) {
            touch();
            box->Comment = comment;
        }
        if (box->Property.value_or(0) != tag) {
            touch();
            box->Property = tag;
        }
    });
}

void BoxSheet::commentFit(qint64 row) {
    const BoxDicPtr box = shownBox();
    // An unset placement equals 0 here, so choosing row 0 leaves it unset.
    if (!box || box->CommentFit.value_or(0) == row) return;
    edit([&](auto touch) {
        touch();
        box->CommentFit = row;
    });
}

void BoxSheet::boxColorChanged(const Color& color) {
    const BoxDicPtr box = shownBox();
    // An unset BoxColor differs from any colour, so choosing the default colour still stores it in
    // the box.
    if (!box || !isOpen() || box->BoxColor == color) return;
    edit([&](auto touch) {
        touch();
        box->BoxColor = color;
    });
}

void BoxSheet::removeShown() {
    // Needs a valid m_gNum, which the callers ensure by testing shownBox. Removing B from A, B, C
    // shows A; removing A wraps round to C.
    m_gBoxsArray.erase(m_gBoxsArray.begin() + qsizetype(m_gNum));
    if (m_gBoxsArray.empty()) {
        m_gChar1 = m_gChar2 = 0;
        return;
    }
    // The previous box, from the first to the last.
    step(-1);
}

bool BoxSheet::comboBoxSelectionDidChange(qint64 index) {
    const BoxDicPtr box = shownBox();
    if (!isOpen() || !box || index < 0 || index >= qint64(m_rows.size()) || index == m_gTag) return true;
    const SequencePtr row = m_rows[size_t(index)];
    // The box already lies on this row, so only the tag is brought into line, without an undo
    // step.
    if (row == box->Sequence) {
        m_gTag = index;
        return true;
    }
    bool kept = true;
    edit([&](auto touch) {
        touch();
        qint64 p1 = m_gChar1, p2 = m_gChar2;
        // The columns are passed by pointer and read back, so the sheet follows any shift made by
        // the move.
        kept = m_view.changeSeqOfBox(row, &p1, &p2, box);
        m_gChar1 = p1;
        m_gChar2 = p2;
    });
    if (!kept) {
        removeShown();
        return !m_gBoxsArray.empty();
    }
    m_gTag = index;
    return true;
}

bool BoxSheet::deleteBox() {
    const BoxDicPtr box = shownBox();
    if (!box) return false;
    edit([&](auto touch) {
        touch();
        qint64 p1 = m_gChar1, p2 = m_gChar2;
        // Deleting uses the same call as moving, with a null row as the target.
        m_view.changeSeqOfBox(SequencePtr(), &p1, &p2, box);
    });
    removeShown();
    return !m_gBoxsArray.empty();
}

void BoxSheet::endBoxWindow(bool withSender, const QString& comment) {
    if (withSender) storeComment(comment);
    // Zero columns make isOpen false, after which colour and row changes are ignored.
    m_gChar1 = m_gChar2 = 0;
}
