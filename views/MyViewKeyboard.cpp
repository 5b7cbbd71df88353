#include "views/MyViewKeyboard.h"

#include "views/EditStep.h"
#include "views/MyView.h"

#include <QtDebug>

#include <algorithm>

namespace {

bool stillSelected(const SelectionDicArray& array, const SelectionDicPtr& r) {
    return std::find(array.begin(), array.end(), r) != array.end();
}

// Whether two selections of one row share a column (or are both its name), as merging joins them.
bool selectionsOverlap(const SelectionDicArray& array) {
    std::vector<const SelectionDic*> sorted;
    sorted.reserve(array.size());
    for (const SelectionDicPtr& r : array)
        sorted.push_back(r.get());
    std::sort(sorted.begin(), sorted.end(), [](const SelectionDic* a, const SelectionDic* b) {
        if (a->Sequence != b->Sequence) return a->Sequence < b->Sequence;
        return a->charNo < b->charNo;
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        const SelectionDic* a = sorted[i - 1];
        const SelectionDic* b = sorted[i];
        if (a->Sequence == b->Sequence && b->charNo <= a->charNo2) return true;
    }
    return false;
}

char16_t singleKey(const QString& characters) {
    return characters.size() == 1 ? char16_t(characters.at(0).unicode()) : char16_t(0);
}

constexpr char16_t kShiftControlD = 0x0004;

// Whether a - f - HiFnCount(m) + gStartNumber <= 0 for columns a and m of the row: the gaps up to m
// are at most m - f, so most rows answer without counting them.
bool numberedZeroOrBelow(const Sequence& row, qint64 a, qint64 m) {
    const qint64 f = row.gFrontSpace(), start = row.gStartNumber();
    if (a - f - std::max<qint64>(m - f, 0) + start > 0) return false;
    return a - f - row.HiFnCount(m) + start <= 0;
}

} // namespace

FactorDic& MyViewKeyboard::dic() const {
    return m_view.factorDic();
}

bool MyViewKeyboard::isResidueText(const QString& text) const {
    if (text.isEmpty()) return false;
    const qint64 kind = dic().gBioProperty;
    return std::all_of(text.begin(), text.end(), [kind](QChar c) { return isResidueOf(kind, c.unicode()); });
}

void MyViewKeyboard::keyDown(const KeyEvent& original) {
    if (!m_view.hasDocument()) return;
    KeyEvent event = original;
    const quint32 flags = event.modifierFlags;
    m_view.gbShiftOn = flags & ShiftKeyMask;
    if ((flags & ShiftKeyMask) && (flags & ControlKeyMask) && singleKey(event.characters) == kShiftControlD) {
        if (alert) alert(QStringLiteral("developerMode"));
        if (showMySpeechWindow) showMySpeechWindow();
        return;
    }
    // Right-locked edit: caps lock does not capitalise, shift does.
    m_view.gbCapsLock = false;
    if ((flags & AlphaShiftKeyMask) && dic().bUseCapsLock) {
        m_view.gbCapsLock = true;
        const char16_t c = singleKey(event.characters);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            event.characters = m_view.gbShiftOn ? event.characters.toUpper() : event.characters.toLower();
    }
    const SelectionDicArray& selections = dic().gSelectedDicArray;
    if (selections.size() == 1 && selections.front()->isNameRecord()) {
        moveNamedRow(selections.front(), singleKey(event.characters));
        return;
    }
    if (m_view.gTheMode == TheModeBox) return;
    if (m_view.bCursor) {
        qint64 n = 0;
        const SequencePtr row = m_view.getSeqAtCursor(&n);
        if (row) {
            keysWithCursor(event, row, n);
            return;
        }
        qInfo("What happend?");
        if (waveDataWasEdited) waveDataWasEdited();
    }
    if (!selections.empty()) keysOnSelections(event);
}

void MyViewKeyboard::keysWithCursor(const KeyEvent& event, const SequencePtr& row, qint64 n) {
    // A cursor past the row's end stands after its last residue.
    n = std::clamp<qint64>(n, row->gFrontSpace(), row->gFrontSpace() + row->gSequence().size());
    switch (singleKey(event.characters)) {
    case UpArrowFunctionKey:
        upDown(row, true);
        return;
    case DownArrowFunctionKey:
        upDown(row, false);
        return;
    case LeftArrowFunctionKey:
        _left(row, n);
        return;
    case RightArrowFunctionKey:
        _right(row, n);
        return;
    case DeleteCharacter:
        if (!m_view.bReadOnly) deleteAtCursor(row, n);
        return;
    default:
        break;
    }
    if (m_view.bReadOnly) return;
    // Command and option keys are no typing; neither are characters a row does not admit.
    if (event.modifierFlags & (CommandKeyMask | AlternateKeyMask)) return;
    if (!isResidueText(event.characters)) return;
    typeAtCursor(row, n, event.characters.toLatin1());
}

void MyViewKeyboard::keysOnSelections(const KeyEvent& event) {
    SelectionDicArray& selections = dic().gSelectedDicArray;
    const char16_t key = singleKey(event.characters);
    const bool arrow = key >= UpArrowFunctionKey && key <= RightArrowFunctionKey;
    if (arrow && m_view.gbShiftOn && (key == LeftArrowFunctionKey || key == RightArrowFunctionKey)) {
        if (!m_view.bReadOnly) m_sliding._press(key);
        return;
    }
    if (arrow) {
        // Leave the selection: the cursor goes before the last record's end column, and the key
        // acts on it.
        const SelectionDicPtr last = selections.back();
        const SequencePtr row = last->Sequence;
        for (const SelectionDicPtr& r : selections)
            if (r->isNameRecord() && r->Sequence) r->Sequence->setNameSelected(false);
        selections.clear();
        if (!row) return;
        setCursorAfter(row, last->isNameRecord() ? row->gFrontSpace() : last->charNo2 - 1);
        keyDown(event);
        return;
    }
    if (m_view.bReadOnly) return;
    if (key == DeleteCharacter) {
        if (m_view.gbCapsLock) capsLockAlertOnce();
        delete_();
        return;
    }
    if (key >= u'-' && key <= u'z' && isResidueText(event.characters) &&
        !(event.modifierFlags & (CommandKeyMask | AlternateKeyMask))) {
        if (m_view.gbCapsLock) capsLockAlertOnce();
        m_view.gbShiftOn = false;
        m_view.gPasteString = event.characters;
        paste();
    }
}

void MyViewKeyboard::moveNamedRow(const SelectionDicPtr& name, char16_t key) {
    if (m_view.bReadOnly || (key != UpArrowFunctionKey && key != DownArrowFunctionKey)) return;
    SequenceArray& shown = dic().gSequenceArray;
    const auto it = std::find(shown.begin(), shown.end(), name->Sequence);
    if (it == shown.end()) return;
    const qint64 i = it - shown.begin(), last = qint64(shown.size()) - 1;
    qint64 to = i;
    if (key == UpArrowFunctionKey)
        to = m_view.gbShiftOn ? 0 : std::max<qint64>(i - 1, 0);
    else
        to = m_view.gbShiftOn ? last : std::min<qint64>(i + 1, last);
    if (to == i) return;
    EditStep step(m_view);
    step.touch();
    const SequencePtr row = *it;
    shown.erase(it);
    shown.insert(shown.begin() + to, row);
    step.finish();
}

void MyViewKeyboard::upDown(const SequencePtr& row, bool up) {
    m_view.gbCommandShift = false;
    const QPointF to = m_view.gCursorPoint + QPointF(0, up ? double(m_view.gLineHeight) : -double(m_view.gLineHeight));
    qint64 m = 0;
    const SequencePtr other = m_view.getSeqAndNumber(to, &m);
    const bool moves =
        other && (up ? m > other->gFrontSpace() : m <= row->gFrontSpace() + qint64(row->gSequence().size()));
    if (moves) {
        m_view.gCursorPoint = to;
        // The cursor never stands past the new row's last residue.
        const qint64 end = other->gFrontSpace() + other->gSequence().size();
        if (m > end) m_view.gCursorPoint = m_view.cursorPointAfter(other.get(), end);
    }
    m_view.gFirstMousePoint = m_view.gCursorPoint;
}

bool MyViewKeyboard::circularFullSpan(const Sequence& row) const {
    const qint64 f = row.gFrontSpace(), L = row.gSequence().size();
    return dic().gBioProperty == 3 && f == m_view.gFrontLenMin() && f + L == m_view.gSeqLenMax();
}

void MyViewKeyboard::_left(const SequencePtr& row, qint64 n) {
    m_view.gbCommandShift = false;
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    if (n > f)
        setCursorAfter(row, n - 1);
    else if (n == f && circularFullSpan(*row))
        setCursorAfter(row, f + L - 1);
    m_view.gFirstMousePoint = m_view.gCursorPoint;
}

void MyViewKeyboard::_right(const SequencePtr& row, qint64 n) {
    m_view.gbCommandShift = false;
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    // After column n + 1: at a block's right end that is the start of the row in the next block.
    if (n < f + L)
        setCursorAfter(row, n + 1);
    else if (n == f + L && circularFullSpan(*row))
        setCursorAfter(row, f + 1);
    m_view.gFirstMousePoint = m_view.gCursorPoint;
}

void MyViewKeyboard::setCursorAfter(const SequencePtr& row, qint64 n) {
    n = std::clamp<qint64>(n, row->gFrontSpace(), row->gFrontSpace() + row->gSequence().size());
    m_view.gCursorPoint = m_view.cursorPointAfter(row.get(), n);
    m_view.gFirstMousePoint = m_view.gCursorPoint;
    m_view.bCursor = true;
}

void MyViewKeyboard::finishAndPlaceCursor(EditStep& step, const SequencePtr& row, qint64 n) {
    const qint64 offset = n - row->gFrontSpace();
    step.finish();
    setCursorAfter(row, row->gFrontSpace() + offset);
}

void MyViewKeyboard::capsLockAlertOnce() {
    if (m_view.gbCapsLockAlertDone) return;
    m_view.gbCapsLockAlertDone = true;
    if (alert) alert(QStringLiteral("CapsLockAlert"));
}

void MyViewKeyboard::lastCharacterAlert() {
    // Once per command, however many rows refuse.
    if (m_lastCharacterAlerted) return;
    m_lastCharacterAlerted = true;
    if (alert) alert(QStringLiteral("Never delete last charactor."));
}

void MyViewKeyboard::slideWholeRow(const SequencePtr& row, qint64 d, EditStep& step) {
    SelectionDic whole;
    whole.Sequence = row;
    whole.charNo = row->gFrontSpace() + 1;
    whole.charNo2 = row->gFrontSpace() + row->gSequence().size();
    m_sliding.leftRightCore(d, whole, step);
}

void MyViewKeyboard::typeAtCursor(const SequencePtr& row, qint64 n, const QByteArray& text) {
    EditStep step(m_view);
    step.touch();
    const qint64 t = text.size(), f = row->gFrontSpace();
    // In the part numbered 0 or below, the residues after the new ones keep their numbers.
    if (numberedZeroOrBelow(*row, n, n)) row->setgStartNumber(SeqInt(row->gStartNumber() - t));
    row->insertString(text, n - f);
    if (t == 1)
        m_view.records().recordsAfterTyping(row, n);
    else
        m_view.records().recordsAfterReplacing(row, n + 1, n, t);
    n += t;
    if (m_view.gbCapsLock) {
        // Right-locked: the row left of the cursor moves left instead, and the cursor stays before
        // the new text, so that further typing builds it leftward.
        capsLockAlertOnce();
        slideWholeRow(row, -t, step);
        n -= 2 * t;
    }
    finishAndPlaceCursor(step, row, n);
}

void MyViewKeyboard::deleteAtCursor(const SequencePtr& row, qint64 n) {
    m_lastCharacterAlerted = false;
    EditStep step(m_view);
    SelectionDic left;
    left.Sequence = row;
    left.charNo = left.charNo2 = n;
    if (!deleteCore(left, step)) return; // refused: no undo step
    const bool closing = !m_view.gbShiftOn && !m_view.gbCapsLock;
    if (m_view.gbCapsLock) capsLockAlertOnce();
    finishAndPlaceCursor(step, row, closing ? n - 1 : n);
}

bool MyViewKeyboard::deleteCore(SelectionDic& record, EditStep& step) {
    const SequencePtr row = record.Sequence;
    if (!row || record.isNameRecord()) return false;
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    const qint64 c1 = record.charNo, c2 = record.charNo2, k = c2 - c1 + 1;
    if (!(c1 > f && c2 > f)) return false;
    // A backward record, or one past the row's end, names residues the row does not have.
    if (c1 > c2 || c2 > f + L) return false;
    if (L <= k) {
        lastCharacterAlert();
        return false;
    }
    step.touch();
    if (numberedZeroOrBelow(*row, c2, c1)) row->setgStartNumber(SeqInt(row->gStartNumber() + k));
    row->deleteCharactersInRange(c1 - 1 - f, k);
    if (!m_view.gbShiftOn && !m_view.gbCapsLock) {
        m_view.records().recordsAfterDeleting(row, c1, c2);
    } else {
        // The part left of the range moves right; the part right of it keeps its columns.
        m_view.records().recordsAfterDeletingLeftMovingRight(row, c1, c2);
        row->setgFrontSpace(SeqInt(f + k));
    }
    m_view.bCursor = true;
    return true;
}

bool MyViewKeyboard::delete_() {
    if (!m_view.hasDocument()) return false;
    SelectionDicArray& selections = dic().gSelectedDicArray;
    if (selections.empty()) return false;
    m_lastCharacterAlerted = false;
    EditStep step(m_view);
    // Overlapping selections of one row are merged first, so that no record comes out backward.
    if (selectionsOverlap(selections)) {
        step.touch();
        m_view.records().cleanSelectedDicArray();
    }
    const SelectionDicArray records = selections;
    SequencePtr cursorRow;
    qint64 cursorColumn = 0;
    for (auto i = records.size(); i-- > 0;) {
        const SelectionDicPtr& r = records[i];
        if (!stillSelected(selections, r)) continue;
        cursorRow = r->Sequence;
        cursorColumn = r->charNo;
        if (deleteCore(*r, step)) std::erase(selections, r);
    }
    if (m_view.gbCommandShift) {
        const qint64 w = m_view.gCSCharNo2 - m_view.gCSCharNo + 1;
        const bool rightLocked = m_view.gbCapsLock;
        if (rightLocked) capsLockAlertOnce();
        const SequenceArray shown = dic().gSequenceArray;
        const qint64 first = m_view.gCSCharNo, last = m_view.gCSCharNo2;
        for (const SequencePtr& row : shown) {
            const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
            if (rightLocked || m_view.gbShiftOn) {
                // The left parts move right: a row that ends before the columns by all of them, one
                // that ended inside them by the rest of the block its delete left standing.
                if (first > f + L)
                    _moveSequence(row, -w, step);
                else if (f + L < last)
                    _moveSequence(row, -(last - (f + L)), step);
            } else if (last <= f) {
                _moveSequence(row, w, step);
            } else if (first <= f) {
                // A row that started inside the columns closes up to their first column too.
                _moveSequence(row, f - first + 1, step);
            }
        }
        // The block of columns is gone: a second delete must not move the rows again.
        m_view.gbCommandShift = false;
        if (!shown.empty()) {
            cursorRow = shown.back();
            cursorColumn = m_view.gCSCharNo;
        }
    }
    if (!step.touched()) return false;
    if (!cursorRow) {
        step.finish();
        return true;
    }
    finishAndPlaceCursor(step, cursorRow, cursorColumn - 1);
    return true;
}

void MyViewKeyboard::_moveSequence(const SequencePtr& row, qint64 d, EditStep& step) {
    if (d == 0) return;
    step.touch();
    // A row that only moves keeps its numbers: its start number stays.
    m_view.records().recordsAfterRowMove(row, -d);
    row->setgFrontSpace(SeqInt(row->gFrontSpace() - d));
}

bool MyViewKeyboard::pasteCore(SelectionDic& record, const QByteArray& text, EditStep& step, qint64* cursorAfter,
                               const ReplacedFn& onReplaced) {
    const SequencePtr row = record.Sequence;
    if (!row || record.charNo <= 0) return false;
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    const qint64 c1 = record.charNo, c2 = record.charNo2, replaced = c2 - c1 + 1;
    if (c1 < f + 1 || replaced < 0 || c2 > f + L) return false;
    if (text.isEmpty() && replaced == 0) return false;
    step.touch();
    row->replaceCharactersInRange(c1 - 1 - f, replaced, text);
    const qint64 t = text.size(), delta = t - replaced;
    if (numberedZeroOrBelow(*row, c2, c1)) row->setgStartNumber(SeqInt(row->gStartNumber() - delta));
    m_view.records().recordsAfterReplacing(row, c1, c2, t);
    if (onReplaced) onReplaced(record, c1);
    record.charNo2 = c1 - 1 + t;
    qint64 after = c1 - 1 + t;
    if (m_view.gbCapsLock && delta != 0) {
        // Right-locked: the row slides so that the residues right of the range keep their columns;
        // the cursor lands before the new text.
        capsLockAlertOnce();
        slideWholeRow(row, -delta, step);
        after = c1 - delta - 1;
    }
    if (cursorAfter) *cursorAfter = after;
    return true;
}

bool MyViewKeyboard::paste() {
    return m_view.hasDocument() && isResidueText(m_view.gPasteString) && pasteText(m_view.gPasteString.toLatin1());
}

bool MyViewKeyboard::pasteText(const QByteArray& text, const ReplacedFn& replaced) {
    if (!m_view.hasDocument()) return false;
    EditStep step(m_view);
    SequencePtr cursorRow;
    qint64 cursorColumn = 0;
    if (m_view.bCursor) {
        qint64 m = 0;
        const SequencePtr row = m_view.getSeqAndNumber(m_view.gCursorPoint + QPointF(1, 0), &m);
        if (!row) return false;
        SelectionDic at;
        at.Sequence = row;
        at.charNo = m;
        at.charNo2 = m - 1;
        if (pasteCore(at, text, step, &cursorColumn, replaced)) cursorRow = row;
    } else {
        SelectionDicArray& selections = dic().gSelectedDicArray;
        if (selections.empty()) return false;
        if (selectionsOverlap(selections)) {
            step.touch();
            m_view.records().cleanSelectedDicArray();
        }
        const SelectionDicArray records = selections;
        for (const SelectionDicPtr& r : records) {
            qint64 after = 0;
            if (stillSelected(selections, r) && pasteCore(*r, text, step, &after, replaced)) {
                cursorRow = r->Sequence;
                cursorColumn = after;
            }
        }
    }
    if (!step.touched()) return false;
    const bool shown = m_view.bCursor;
    if (cursorRow)
        finishAndPlaceCursor(step, cursorRow, cursorColumn);
    else
        step.finish();
    m_view.bCursor = shown;
    return true;
}
