/*
 * Moves residues, together with the boxes on them, between the alignment and the pasteboard, and
 * changes selections, letter case and font. copy stores text and boxes with columns relative to
 * the copied range; a paste hands the text to the keyboard's paste core, whose callback puts the
 * boxes back at the new column. Boxes return only if the pasteboard text still equals the text
 * archived with them. Row indexes are derived from columns by subtracting the front space and are
 * clipped to the row.
 */
#include "views/MyViewClipboard.h"

#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "views/EditStep.h"

#include <algorithm>

// Walks the text once with two flags, one for a line's start and one for a header line. The text
// >s1, line break, AC GT gives ACGT. One foreign character rejects the whole text, whereas text
// with headers only gives an empty array.
std::optional<QByteArray> MyViewClipboard::residuesOfText(const QString& text, qint64 bioProperty) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const bool fasta = start < text.size() && text.at(start) == QLatin1Char('>');
    bool lineStart = true, header = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r') { // lines of a copied text
            lineStart = true;
            header = false;
            continue;
        }
        // Blanks leave lineStart set, so an indented > still opens a header line.
        if (header || u == u' ' || u == u'\t') continue;
        if (lineStart && fasta && u == u'>') { // a record's name line
            header = true;
            continue;
        }
        lineStart = false;
        if (!isResidueOf(bioProperty, u)) return std::nullopt;
        out.append(char(u));
    }
    return out;
}

bool MyViewClipboard::copy() {
    FactorDic& d = m_view.factorDic();
    if (d.gSelectedDicArray.empty()) return false;
    const SelectionDicPtr last = d.gSelectedDicArray.back();
    if (last->isNameRecord() || !last->Sequence || last->charNo2 < last->charNo) return false;
    const SequencePtr& row = last->Sequence;
    const qint64 c1 = last->charNo, c2 = last->charNo2, f = row->gFrontSpace();
    // from is the index of the first character and to lies one past the last. With f = 2, columns
    // 4..6 give 1 and 4, so three characters; columns 1..4 give 0 and 2, because the front space
    // holds no characters.
    const qint64 from = std::max<qint64>(c1 - 1 - f, 0);
    const qint64 to = std::min<qint64>(c2 - f, row->gSequence().size());
    m_view.gPasteString =
        QString::fromLatin1(row->gSequence().mid(qsizetype(from), qsizetype(std::max<qint64>(to - from, 0))));
    m_view.gPasteBoxArray.clear();
    for (const BoxDicPtr& box : d.gBoxArray) {
        if (box->Sequence != row || box->charNo < c1 || box->charNo2 > c2) continue;
        auto copy = std::make_shared<BoxDic>(*box);
        // The copy belongs to no row, and its columns count from 1 at the start of the range: with
        // c1 = 4, a box on 5..6 is stored as 2..3.
        copy->Sequence = nullptr;
        copy->charNo -= c1 - 1;
        copy->charNo2 -= c1 - 1;
        m_view.gPasteBoxArray.push_back(copy);
    }
    writeStringToPasteboard();
    return true;
}

void MyViewClipboard::writeStringToPasteboard() {
    m_pasteboard.setContents(m_view.gPasteString, archiveBoxPaste(m_view.gPasteString, m_view.gPasteBoxArray));
}

bool MyViewClipboard::cut() {
    // Without a successful copy nothing is deleted, so residues cannot get lost.
    if (!copy()) return false;
    m_keyboard.delete_();
    return true;
}

// Without a sender the view's own gPasteString is used, even when empty. From the pasteboard, an
// empty result counts as nothing to paste.
std::optional<QByteArray> MyViewClipboard::pasteText(bool withSender) const {
    if (!withSender) return m_view.gPasteString.toLatin1();
    const std::optional<QString> text = m_pasteboard.string();
    if (!text) return std::nullopt;
    const std::optional<QByteArray> residues = residuesOfText(*text, m_view.factorDic().gBioProperty);
    if (!residues || residues->isEmpty()) return std::nullopt;
    return residues;
}

QString MyViewClipboard::paste(bool withSender) {
    if (!m_view.hasDocument()) return {};
    if (withSender) {
        const std::optional<QString> text = m_pasteboard.string();
        if (!text) return {};
        // Checked apart from pasteText, which answers none for both foreign characters and empty
        // text; only the former deserves an alert.
        if (!residuesOfText(*text, m_view.factorDic().gBioProperty)) return QStringLiteral("pasteNotResidues");
    }
    const std::optional<QByteArray> text = pasteText(withSender);
    if (!text) return {};
    // The clipboard's boxes come onto each replaced range.
    MyViewKeyboard::ReplacedFn boxes;
    // The offset is one less than the column because stored boxes start at 1: pasted at column 10,
    // a box stored as 2..3 lands on 11..12.
    if (withSender) boxes = [this](const SelectionDic& r, qint64 c1) { addPastedBoxsAt(c1 - 1, r.Sequence); };
    m_keyboard.pasteText(*text, boxes);
    return {};
}

bool MyViewClipboard::pasteCore(SelectionDic& r, bool withSender) {
    const std::optional<QByteArray> text = pasteText(withSender);
    if (!text) return false;
    EditStep step(m_view);
    // Joins the step the caller has open and leaves finishing it to the caller.
    step.joinOpenStep();
    MyViewKeyboard::ReplacedFn boxes;
    if (withSender) boxes = [this](const SelectionDic& range, qint64 c1) { addPastedBoxsAt(c1 - 1, range.Sequence); };
    return m_keyboard.pasteCore(r, *text, step, nullptr, boxes);
}

void MyViewClipboard::addPastedBoxsAt(qint64 offset, const SequencePtr& row) {
    const std::optional<QByteArray> data = m_pasteboard.boxData();
    const std::optional<QString> text = m_pasteboard.string();
    if (!data || !text) return;
    QString archivedText;
    BoxDicArray boxes;
    // Boxes come only with the very text they were copied with.
    if (!unarchiveBoxPaste(*data, &archivedText, &boxes) || archivedText != *text) return;
    m_view.gPasteBoxArray = boxes;
    for (const BoxDicPtr& box : boxes) {
        // A fresh copy for each call, so that ranges pasted over in one go do not share box
        // objects.
        auto copy = std::make_shared<BoxDic>(*box);
        copy->charNo += offset;
        copy->charNo2 += offset;
        copy->Sequence = row;
        m_view.factorDic().gBoxArray.push_back(copy);
    }
}

namespace {
// The selections go; with them the name marks of the rows.
void clearSelections(FactorDic& d) {
    // The marks must go before the array is cleared, since the records are what leads to the
    // marked rows.
    for (const SelectionDicPtr& r : d.gSelectedDicArray)
        if (r->isNameRecord() && r->Sequence) r->Sequence->setNameSelected(false);
    d.gSelectedDicArray.clear();
}

SelectionDicPtr wholeRow(const SequencePtr& row) {
    auto r = std::make_shared<SelectionDic>();
    r->Sequence = row;
    r->charNo = row->gFrontSpace() + 1;
    // For a row without characters this is charNo - 1, an empty range.
    r->charNo2 = row->gFrontSpace() + row->gSequence().size();
    return r;
}
} // namespace

bool MyViewClipboard::selectAll() {
    FactorDic& d = m_view.factorDic();
    SequencePtr row;
    if (m_view.bCursor)
        row = m_view.getSeqAndNumber(m_view.gCursorPoint, nullptr);
    else if (!d.gSelectedDicArray.empty())
        row = d.gSelectedDicArray.back()->Sequence;
    // Leaves before anything is cleared, so the selection survives when no row is found.
    if (!row) return false;
    clearSelections(d);
    d.gSelectedDicArray.push_back(wholeRow(row));
    m_view.bCursor = false;
    m_view.gSelectedDic = SelectionDic{};
    m_view.gSelectedDicComplete = false;
    m_view.noteChange();
    return true;
}

void MyViewClipboard::AllselectAll() {
    FactorDic& d = m_view.factorDic();
    clearSelections(d);
    m_view.gSelectedDic = SelectionDic{};
    m_view.gSelectedDicComplete = false;
    for (const SequencePtr& row : d.gSequenceArray)
        d.gSelectedDicArray.push_back(wholeRow(row));
    m_view.noteChange();
}

void MyViewClipboard::changeCase(bool upper) {
    FactorDic& d = m_view.factorDic();
    if (d.gSelectedDicArray.empty()) return;
    m_view.records().cleanSelectedDicArray();
    // Only ranges change anything; a change of nothing is no undo step.
    const bool anyRange = std::any_of(d.gSelectedDicArray.begin(), d.gSelectedDicArray.end(),
                                      [](const SelectionDicPtr& r) { return r->charNo >= 1 && r->charNo2 >= 1; });
    if (!anyRange) return;
    EditStep step(m_view);
    step.touch();
    for (const SelectionDicPtr& r : d.gSelectedDicArray) {
        if (r->charNo < 1 || r->charNo2 < 1 || !r->Sequence) continue;
        Sequence& row = *r->Sequence;
        const qint64 f = row.gFrontSpace();
        const qint64 from = std::max<qint64>(r->charNo - 1 - f, 0);
        const qint64 to = std::min<qint64>(r->charNo2 - f, row.gSequence().size());
        // A range lying only in the front space or past the row's end has no characters to change.
        if (to <= from) continue;
        const QByteArray part = row.gSequence().mid(qsizetype(from), qsizetype(to - from));
        // The replacement has the same length, so columns, boxes and selections still fit.
        row.replaceCharactersInRange(from, to - from, upper ? part.toUpper() : part.toLower());
    }
    step.finish();
}

void MyViewClipboard::changeFont(const Font& font) {
    FactorDic& d = m_view.factorDic();
    const Font old = d.gAttributeDic.NSFont.value_or(Font{});
    EditStep step(m_view);
    step.touch();
    // A font of no size cannot scale the layout; the sizes then stay.
    if (old.size > 0 && font.size > 0) {
        const double ratio = double(font.size) / double(old.size);
        qint64 lineHeight = qint64(double(d.gLineHeight) * ratio);
        double charSpace = double(d.gCharSpace) * ratio;
        // Lower limits keep the letters from crowding. Going from size 12 to 24, a line height of
        // 9 scales to 18 and is raised to 19 (19.2 cut), and a column width of 8 scales to 16 and
        // is raised to 18.
        if (0.8 * double(font.size) > double(lineHeight)) lineHeight = qint64(0.8 * double(font.size));
        if (0.75 * double(font.size) > charSpace) charSpace = 0.75 * double(font.size);
        d.gLineHeight = lineHeight;
        d.gCharSpace = qint64(charSpace);
    }
    d.gAttributeDic.NSFont = font;
    step.finish();
}
