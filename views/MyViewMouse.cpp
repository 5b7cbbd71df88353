/*
 * Turns mouse presses, drags and releases over the alignment into selections, boxes, a cursor
 * position or an inserted gap column. A press sets the anchor and a drag turns anchor and pointer
 * into a pending range, which the release commits to the selections or, in box mode, to a new box.
 * While dragging, preview records sit in the shared selection array and are tracked in m_shown, so
 * each handler takes them out before it reads that array. Columns count from 1 and a range 0..0
 * stands for a row's name. Edits run between openChange and closeChange; plain selecting opens no
 * change.
 */
#include "views/MyViewMouse.h"

#include "document/MyDocument.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cmath>

namespace {
bool has(quint32 flags, quint32 mask) {
    return (flags & mask) != 0;
}
qint64 lengthOf(const Sequence& s) {
    return qint64(s.gSequence().size());
}
// A row's residues occupy columns gFrontSpace + 1 to gFrontSpace + length: with front space 2 and
// six residues, columns 3 to 8 are inside while 2 and 9 are not.
bool onResidues(const Sequence& s, qint64 n) {
    return s.gFrontSpace() < n && n <= s.gFrontSpace() + lengthOf(s);
}
void trace(const char* line) {
#if !defined(ALIGNARIX32)
    qInfo("%s", line);
#else
    Q_UNUSED(line);
#endif
}
} // namespace

// ---- the handlers ----

void MyViewMouse::mouseDown(const MouseEvent& event) {
    if (!m_view.hasDocument()) return;
    removeShown();
    const QPointF p = event.point;
    const quint32 flags = event.modifierFlags;
    const bool shift = has(flags, ShiftKeyMask), command = has(flags, CommandKeyMask);
    // Shift alone keeps the anchor, so that a shift-click extends from it.
    if (!(shift && !command)) m_view.gFirstMousePoint = p;
    // A column above 0 lies in the sequence area; 0 or less is handled below as a click on the
    // row's name.
    qint64 n = 0;
    const SequencePtr s = m_view.getSeqAndNumber(p, &n);
    if (!s) return;
    m_view.bCursor = false;
    if (n > 0) {
        if (m_view.gTheMode == TheModeBox) {
            if (event.clickCount == 2) _showBoxWindow(event);
            return;
        }
        // Option and command keep the selections, so that a drag toggles against them.
        if (shift == command && !has(flags, AlternateKeyMask)) {
            dic().gSelectedDicArray.clear();
            m_view.gSearchArray.clear();
        }
        if (event.clickCount == 2) {
            // Selecting is no edit: no undo step.
            _selectBlock(s, n);
        } else {
            _deSelectNames();
            // The kept anchor and this click act as the two ends of a drag, so the release finds a
            // pending range just as after a real drag.
            if (shift) mouseDragged(event);
        }
        return;
    }
    if (event.clickCount == 2) {
        if (nameInput && !m_view.bReadOnly) nameInput(s);
    } else if (shift) {
        _deSelectNames();
        _selectAll(s);
    } else if (!command) {
        // With command the release inserts an empty column before column 1 instead.
        dic().gSelectedDicArray.clear();
        _deSelectNames();
        s->setNameSelected(true);
        setPending(s, 0, 0);
    }
}

void MyViewMouse::mouseDragged(const MouseEvent& event) {
    if (!m_view.hasDocument()) return;
    removeShown();
    const quint32 flags = event.modifierFlags;
    qint64 a = 0, b = 0;
    const SequencePtr r = m_view.getSeqAndNumber(m_view.gFirstMousePoint, &a);
    // Both ends must hit a row, but the range belongs to the anchor's row: the pointer supplies
    // only its column.
    if (!r) return;
    if (!m_view.getSeqAndNumber(event.point, &b)) return;
    if (has(flags, ControlKeyMask) || a + b == 0) return;
    if (!_checkCharNo(&a, &b, r.get())) return;
    setPending(r, a, b);
    const bool command = has(flags, CommandKeyMask), shift = has(flags, ShiftKeyMask);
    SelectionDicArray& sel = dic().gSelectedDicArray;
    if (!(command && shift)) {
        if (!command && !has(flags, AlternateKeyMask)) sel.clear();
        sel.push_back(std::make_shared<SelectionDic>(m_view.gSelectedDic));
        m_shown.push_back(sel.back());
    } else {
        // _CommandShiftSelect appends at the end, so the records from this index on are the
        // preview ones that removeShown must later take out.
        const size_t before = sel.size();
        _CommandShiftSelect(a, b);
        m_shown.insert(m_shown.end(), sel.begin() + qsizetype(before), sel.end());
    }
    // The records stay until the next drag step or the release, so that the repaint shows them.
    m_view.gMouseDragged = true;
    trace("drawRect in mouseDragged");
}

void MyViewMouse::mouseUp(const MouseEvent& event) {
    if (!m_view.hasDocument()) return;
    // The preview must go before the range is committed; otherwise the toggling below would meet
    // the dragged range already selected and cancel it.
    removeShown();
    QPointF p = event.point;
    const quint32 flags = event.modifierFlags;
    m_view.bCursor = false;
    // Only a release with command and shift sets this again, so a later delete closes up whole
    // columns just when the latest selection was made that way.
    m_view.gbCommandShift = false;

    if (m_view.gTheMode == TheModeBox) {
        // Without a pending range _controlClick can only answer a control-click here, because it
        // places the cursor in text mode alone.
        if (!hasPending()) {
            _controlClick(0, flags, p);
            return;
        }
        openChange();
        const SelectionDic& pending = m_view.gSelectedDic;
        if (pending.charNo != 0 && pending.charNo2 != 0) {
            auto box = std::make_shared<BoxDic>();
            box->Sequence = pending.Sequence;
            box->charNo = pending.charNo;
            box->charNo2 = pending.charNo2;
            box->Comment = Messages::text(QStringLiteral("Comment"));
            dic().gBoxArray.push_back(box);
            m_view.sortDicArrayByLength();
        } else if (pending.isNameRecord()) {
            auto name = std::make_shared<SelectionDic>();
            name->Sequence = pending.Sequence;
            dic().gSelectedDicArray.push_back(name);
        }
        clearPending();
        trace("setNeedsDisplay in mouseUp");
        closeChange();
        return;
    }

    qint64 n = 0;
    if (hasPending()) {
        auto record = std::make_shared<SelectionDic>();
        record->Sequence = m_view.gSelectedDic.Sequence;
        record->charNo = m_view.gSelectedDic.charNo;
        record->charNo2 = m_view.gSelectedDic.charNo2;
        if (has(flags, CommandKeyMask) && has(flags, ShiftKeyMask)) {
            m_view.gbCommandShift = true;
            _CommandShiftSelect(record->charNo, record->charNo2);
        } else {
            AddDicTogSelectedDicArray(record);
        }
        n = record->charNo2;
        // A drag that ends in the left half of the row's first residue still puts the cursor after it.
        if (n == record->Sequence->gFrontSpace() + 1 && leftHalf(p, n)) p.rx() += m_view.gCharSpace / 2;
        clearPending();
    } else {
        // At most one of these two acts, since the first returns when command is down and the
        // second when it is not. Both work on a column of their own, so it is looked up again
        // afterwards, when a gap may have been inserted.
        _controlClick(0, flags, p);
        _commandClick(0, flags, p);
        if (!m_view.getSeqAndNumber(p, &n)) n = 0;
    }
    setgCursorPointFromPoint(&n, p);
    m_view.records().cleanSelectedDicArray();
    trace("setNeedsDisplay in mouseUp");
    if (waveDataWasEdited) waveDataWasEdited();
    // Does nothing unless _commandClick opened a change, so a release that only selects or places
    // the cursor leaves no open change behind.
    closeChange();
}

// ---- selections ----

void MyViewMouse::_deSelectNames() {
    // The sum is 0 for a name record, whose columns are both 0, while ranges of residues start at
    // column 1 or later and stay.
    std::erase_if(dic().gSelectedDicArray, [](const SelectionDicPtr& r) { return r->charNo + r->charNo2 == 0; });
    for (const SequencePtr& s : dic().gSequenceArray)
        s->setNameSelected(false);
}

// Works as a switch: if the row has any record, even one covering part of it, all its records go
// and nothing is added; otherwise one record covering all its residues is added.
void MyViewMouse::_selectAll(const SequencePtr& row) {
    m_view.bCursor = false;
    SelectionDicArray& sel = dic().gSelectedDicArray;
    const size_t before = sel.size();
    std::erase_if(sel, [&row](const SelectionDicPtr& r) { return r->Sequence == row; });
    if (sel.size() != before) return;
    auto whole = std::make_shared<SelectionDic>();
    whole->Sequence = row;
    whole->charNo = row->gFrontSpace() + 1;
    whole->charNo2 = row->gFrontSpace() + lengthOf(*row);
    sel.push_back(whole);
}

// Makes the run of residues around column n pending, bounded by gaps or the row's ends. With front
// space 2 and residues AC-GTT the gap is column 5, so a double-click on column 7 gives 6..8. A gap
// selects just itself, and a column without a character leaves nothing pending.
void MyViewMouse::_selectBlock(const SequencePtr& row, qint64 n) {
    clearPending();
    const char ch = row->residueAtColumn(n);
    if (ch == 0) return;
    if (ch == '-') {
        setPending(row, n, n);
        return;
    }
    const qint64 f = row->gFrontSpace(), last = f + lengthOf(*row);
    qint64 a = n, b = n;
    while (a - 1 > f && row->residueAtColumn(a - 1) != '-')
        --a;
    while (b + 1 <= last && row->residueAtColumn(b + 1) != '-')
        ++b;
    setPending(row, a, b);
}

// Orders the two columns and clips them to the row's residues, or returns false when both lie on
// the same side outside them. For a row on columns 3 to 8, a = 10 and b = 1 become 3 and 8: b is
// raised to 3, the two are swapped, and the upper end is cut.
bool MyViewMouse::_checkCharNo(qint64* a, qint64* b, const Sequence* row) {
    if (!row || *a + *b == 0) return false;
    const qint64 f = row->gFrontSpace(), L = lengthOf(*row);
    if ((*a <= f && *b <= f) || (*a > f + L && *b > f + L)) return false;
    if (*a <= f) *a = f + 1;
    if (*b <= f) *b = f + 1;
    // A reference, so the shifts below change the view's own anchor. They also make their
    // conditions false for the next step, which keeps the adjustment from being applied twice
    // while the cursor stays put.
    QPointF& anchor = m_view.gFirstMousePoint;
    const double cursorX = m_view.gCursorPoint.x();
    if (*b >= *a) {
        // An extension from the cursor starts at the column right of it.
        if (m_view.bCursor && cursorX >= anchor.x()) anchor.setX(cursorX + 1);
    } else {
        // An extension leftward from the cursor ends at the column left of it.
        if (m_view.bCursor && anchor.x() > cursorX) {
            anchor.setX(cursorX);
            --*a;
        }
        std::swap(*a, *b);
    }
    if (*b > f + L) *b = f + L;
    return true;
}

// Adds one record per row that has residues within columns a..b and returns how many were added.
// The unclipped columns are kept in the view because delete_ in MyViewKeyboard also moves rows
// that have no record here.
qint64 MyViewMouse::_CommandShiftSelect(qint64 a, qint64 b) {
    m_view.gCSCharNo = a;
    m_view.gCSCharNo2 = b;
    qint64 count = 0;
    for (const SequencePtr& row : dic().gSequenceArray) {
        // Fresh copies for each row, since _checkCharNo clips them to that row and the next row
        // needs the full range again.
        qint64 a2 = a, b2 = b;
        if (!_checkCharNo(&a2, &b2, row.get())) continue;
        auto r = std::make_shared<SelectionDic>();
        r->Sequence = row;
        r->charNo = a2;
        r->charNo2 = b2;
        dic().gSelectedDicArray.push_back(r);
        ++count;
    }
    return count;
}

// Toggles a range against the row's selected ones: shared columns become unselected and the rest
// stays selected. With 5..10 selected, adding 3..8 leaves 3..4 and 9..10. The passed record is
// changed in place, so the caller reads its shortened end afterwards.
void MyViewMouse::AddDicTogSelectedDicArray(const SelectionDicPtr& record) {
    SelectionDicArray& sel = dic().gSelectedDicArray;
    SelectionDic& N = *record;
    const qint64 a = N.charNo, b = N.charNo2;
    bool add = true;
    if (!sel.empty()) {
        m_view.records().cleanSelectedDicArray();
        // Runs from the back so that erasing record i leaves the indexes still to be visited
        // unchanged.
        for (size_t i = sel.size(); i-- > 0;) {
            const SelectionDicPtr R = sel[i];
            if (R->Sequence != N.Sequence) continue;
            const qint64 r1 = R->charNo, r2 = R->charNo2;
            // The new range overlaps the start of the old one, or starts with it: the new one
            // keeps the part before, the old one the part after.
            if (a <= r1 && r1 <= b && b <= r2) {
                N.charNo2 = r1 - 1;
                R->charNo = b + 1;
                if (a == r1) {
                    // The same range again: the overlap went, nothing is added; a range left with
                    // no column goes too.
                    if (R->charNo > R->charNo2) sel.erase(sel.begin() + qsizetype(i));
                    add = false;
                    break;
                }
                if (b == r2) sel.erase(sel.begin() + qsizetype(i));
            } else if (r1 <= a && a <= r2 && r2 <= b) {
                // The mirrored case: with 3..8 selected, adding 5..10 leaves 3..4 in the old
                // record and 9..10 in the new one.
                N.charNo = r2 + 1;
                R->charNo2 = a - 1;
                if (b == r2) {
                    add = false;
                    break;
                }
                if (a == r1) sel.erase(sel.begin() + qsizetype(i));
            } else if (a < r1 && b > r2) {
                // The new range encloses the old one, so the old record is reused for the
                // right-hand part: 2..9 over 4..6 gives 2..3 and 7..9.
                N.charNo2 = r1 - 1;
                R->charNo = r2 + 1;
                R->charNo2 = b;
            } else if (a > r1 && b < r2) {
                // The new range lies strictly inside the old one and splits it: 4..6 within 2..9
                // gives 2..3 in the new record and 7..9 in the old.
                N.charNo = r1;
                N.charNo2 = a - 1;
                R->charNo = b + 1;
            }
        }
    }
    // Toggling against several ranges can leave the new one without a column.
    if (add && N.charNo <= N.charNo2) sel.push_back(record);
}

// ---- the cursor and the clicks ----

bool MyViewMouse::leftHalf(QPointF point, qint64 n) const {
    const qint64 x = m_view._getXofCharNo(n);
    // At least 1, because the remainder below would otherwise divide by zero when the character
    // width is under one pixel.
    const qint64 space = std::max<qint64>(1, qint64(m_view.gCharSpace));
    return double(qint64(point.x() - double(x)) % space) < m_view.gCharSpace / 2;
}

// Puts the cursor at the nearer edge of the clicked column and lowers *n when that is the left
// edge. If column 5 starts at x = 100 and is 10 wide, a click at 107 gives x = 109 and n = 5, one
// at 103 gives x = 99 and n = 4.
void MyViewMouse::setgCursorPointFromPoint(qint64* n, QPointF point) {
    double x = double(m_view._getXofCharNo(*n));
    if (leftHalf(point, *n)) {
        x -= m_view.gCharSpace;
        --*n;
    }
    const double lh = double(m_view.gLineHeight), vm = double(m_view.gVMargin);
    // Snaps y to the top of its text line: with a margin of 20 and a line height of 16, y = 60
    // becomes 20 + 16 * 2 = 52.
    m_view.gCursorPoint = QPointF(x + m_view.gCharSpace - 1, vm + lh * std::trunc((point.y() - vm) / lh));
}

void MyViewMouse::_controlClick(qint64, quint32 flags, QPointF point) {
    if (has(flags, CommandKeyMask)) return;
    qint64 n = 0;
    const SequencePtr s = m_view.getSeqAndNumber(point, &n);
    if (!s || !onResidues(*s, n)) return;
    const bool shift = has(flags, ShiftKeyMask), control = has(flags, ControlKeyMask);
    if (control) {
        // With shift the callback receives an empty row pointer and only the column.
        if (numSetWindow && !m_view.bReadOnly) numSetWindow(shift ? SequencePtr() : s, n);
        return;
    }
    if (shift || m_view.gTheMode != TheModeText) return;
    setgCursorPointFromPoint(&n, point);
    m_view.bCursor = true;
}

// Opens one gap column after column n across all rows. Normally rows starting after n move right
// by one and rows ending before it stay. Right-locked, it is the reverse: a row that takes the gap
// also moves left, so its residues after the gap keep their columns, and rows ending before n move
// left too.
void MyViewMouse::_commandClick(qint64, quint32 flags, QPointF point) {
    if (!has(flags, CommandKeyMask) || m_view.bReadOnly) return;
    openChange();
    qint64 n = 0;
    if (!m_view.getSeqAndNumber(point, &n) || n < 0) n = 0;
    const bool rightLocked = has(flags, AlphaShiftKeyMask) && dic().bUseCapsLock;
    if (rightLocked && !m_view.gbCapsLockAlertDone) {
        m_view.gbCapsLockAlertDone = true;
        if (alert) alert(QStringLiteral("CapsLockAlert"));
    }
    const SequenceArray rows = dic().gSequenceArray;
    for (const SequencePtr& row : rows) {
        const qint64 f = row->gFrontSpace(), L = lengthOf(*row);
        // Column n has index n - f - 1, so inserting at n - f puts the gap right behind it; for n
        // equal to the row's last column the gap is appended.
        if (f < n && n <= f + L) {
            // A gap is no residue: the numbers of the residues stay as they were.
            row->insertString(QByteArrayLiteral("-"), n - f);
            m_view.records().recordsAfterGapColumn(row, n);
            if (rightLocked) moveRow(row, -1);
        } else if (n > f + L) {
            if (rightLocked) moveRow(row, -1);
        } else if (!rightLocked) {
            moveRow(row, 1);
        }
    }
}

void MyViewMouse::_showBoxWindow(const MouseEvent& event) {
    qint64 n = 0;
    if (!m_view.getSeqAndNumber(event.point, &n) || dic().gBoxArray.empty()) return;
    const BoxDicArray boxes = m_view._getBoxArray(n);
    if (boxes.empty() || !showBoxWindow) return;
    showBoxWindow(m_view.gDrawBoxArray().seqArray(m_view.blockOfColumn(n)), boxes);
}

// ---- helpers ----

void MyViewMouse::setPending(const SequencePtr& row, qint64 a, qint64 b) {
    // Starting from a fresh record keeps any other field of the previous pending selection from
    // carrying over.
    m_view.gSelectedDic = SelectionDic{};
    m_view.gSelectedDic.Sequence = row;
    m_view.gSelectedDic.charNo = a;
    m_view.gSelectedDic.charNo2 = b;
    m_view.gSelectedDicComplete = true;
}

void MyViewMouse::clearPending() {
    m_view.gSelectedDic = SelectionDic{};
    m_view.gSelectedDicComplete = false;
}

void MyViewMouse::removeShown() {
    if (m_shown.empty()) return;
    if (m_view.hasDocument()) {
        SelectionDicArray& sel = dic().gSelectedDicArray;
        for (const SelectionDicPtr& r : m_shown) {
            // Compares pointers, not columns, so a committed record with the same range survives;
            // a preview record that was already cleared from the array is skipped.
            auto it = std::find(sel.begin(), sel.end(), r);
            if (it != sel.end()) sel.erase(it);
        }
    }
    m_shown.clear();
}

// The whole row moves d columns (negative: left) with its records; its residues keep their numbers.
void MyViewMouse::moveRow(const SequencePtr& row, qint64 d) {
    row->setgFrontSpace(SeqInt(row->gFrontSpace() + d));
    m_view.records().recordsAfterRowMove(row, d);
}

// Must run before the first modification, so that the document hears of the change beforehand.
// Repeated calls within one gesture count as a single change.
void MyViewMouse::openChange() {
    if (m_changeOpen) return;
    m_changeOpen = true;
    if (MyDocument* doc = m_view.myDocument()) doc->changeWillOccur();
}

void MyViewMouse::closeChange() {
    if (!m_changeOpen) return;
    m_changeOpen = false;
    if (MyDocument* doc = m_view.myDocument())
        doc->changeHadOccur();
    else
        m_view.finishEdit();
}
