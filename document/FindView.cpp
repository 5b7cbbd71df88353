/*
 * Collects the hits of a find over library items and turns them into a filtered, sortable list
 * with its cell texts, CSV, match display and overview drawing. setFactorDic takes over the rows,
 * boxes and settings of a document, addOArray gathers hits under a lock, and setgFindArray builds
 * the shown list from them, so it has to run again after either changes. Sorting, drawing and
 * export read that list. setFindDic and setBOX copy selected entries into a document by their
 * position in it, so positions taken before a rebuild or a sort no longer fit.
 */
#include "document/FindView.h"

#include "analysis/NucleotideCode.h"
#include "document/FindEngine.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kForward = QStringLiteral("5'->3'");
const QString kComplementary = QStringLiteral("3'->5'");

QString text(const std::optional<QString>& s) {
    return s.value_or(QString());
}

// Hits belong to one item when name and term agree; row, column and strand do not matter. An
// absent text equals an empty one.
bool sameItem(const FindDic& a, const FindDic& b) {
    return text(a.Comment) == text(b.Comment) && text(a.Contents) == text(b.Contents);
}

// A new record, so that a later change to the document's hit does not reach the list; the row it
// points to stays shared.
FindDicPtr copyOf(const FindDic& row) {
    return std::make_shared<FindDic>(row);
}

} // namespace

const std::vector<FindView::Column>& FindView::columns() {
    static const std::vector<Column> c{{"Comment", "Item"},
                                       {"Contents", "Term"},
                                       {"charNo", "Column"},
                                       {"direction", "Direction"},
                                       {"Identity", "Identity"}};
    return c;
}

void FindView::_deleteArrays() {
    // The same mutex as in addOArray, so emptying the arrays cannot fall into the middle of an
    // append.
    const std::lock_guard<std::mutex> lock(m_append);
    m_F.clear();
    m_R.clear();
    m_gFindArray.clear();
}

void FindView::setgAllDicArray(const LibraryDicArray& items) {
    _deleteArrays();
    m_gAllDicArray.clear();
    for (const LibraryDicPtr& item : items) {
        // Stands for the item itself in the list of mode 9. It has no Sequence, which is why
        // drawing, setFindDic and setBOX test for one. A null item still gets an entry, with empty
        // texts.
        auto p = std::make_shared<FindDic>();
        p->Comment = item ? item->Name : QString();
        p->Contents = item ? item->Contents.value_or(QString()) : QString();
        p->direction = QStringLiteral("ND");
        p->Identity = QStringLiteral("ND");
        p->charNo = 0;
        m_gAllDicArray.push_back(p);
    }
}

void FindView::addOArray(const FindDicArray& hits, qint64 tag) {
    // Hits with another tag are dropped silently.
    if (tag != 1 && tag != 2) return;
    const std::lock_guard<std::mutex> lock(m_append);
    FindDicArray& to = tag == 1 ? m_F : m_R;
    to.insert(to.end(), hits.begin(), hits.end());
}

bool FindView::setFactorDic(const FactorDic& dic) {
    m_gSeqArray = dic.gSequenceArray;
    m_gBoxArray = dic.gBoxArray;
    m_gBoxColor = dic.gBoxColor;
    m_gBioProperty = dic.gBioProperty;
    m_gFindHiFn = dic.gFindHiFn;
    m_bUpperLower = dic.bUpperLower;
    m_findWithCodeOnlyTerm = dic.findWithCodeOnlyTerm.value_or(false);
    _changeRange();
    // False without rows, as the first column then stays at its maximum, and for a lone empty row,
    // whose first column lies past its end.
    return m_gLast >= m_gFirst;
}

void FindView::_changeRange() {
    // The total length is the last column in use, front space included: 90 residues behind a front
    // space of 20 give 110.
    m_gTotalLength = 0;
    m_gFirst = std::numeric_limits<qint64>::max();
    m_gLast = 0;
    for (const SequencePtr& s : m_gSeqArray) {
        const qint64 front = s->gFrontSpace(), end = front + s->gSequence().size();
        m_gFirst = std::min(m_gFirst, front + 1);
        m_gLast = std::max(m_gLast, end);
        m_gTotalLength = std::max(m_gTotalLength, end);
    }
}

qint64 FindView::_numberOf(const FindDic& hit, const FindDicArray& array) const {
    return qint64(std::count_if(array.begin(), array.end(), [&](const FindDicPtr& r) { return sameItem(*r, hit); }));
}

void FindView::setgFindArray() {
    m_gFindArray.clear();
    FindDicArray all = m_F;
    all.insert(all.end(), m_R.begin(), m_R.end());
    if (groupFindMatrix == 9) {
        // Mode 9 lists the items without a hit: it starts from all of them and removes each one
        // that was found. A hit may carry just the 3' end of the item's term, hence the comparison
        // by ending.
        m_gFindArray = m_gAllDicArray;
        for (const FindDicPtr& h : all)
            std::erase_if(m_gFindArray, [&](const FindDicPtr& p) {
                return text(p->Comment) == text(h->Comment) && text(p->Contents).endsWith(text(h->Contents));
            });
    } else {
        for (const FindDicPtr& h : all) {
            bool add = true;
            // Mode 1 keeps items hit once in all, mode 2 those hit at least twice, mode 4 those
            // hit once on the row of the hit; both strands count together. A mode without a case
            // keeps every hit.
            switch (groupFindMatrix) {
            case 1:
                add = _numberOf(*h, all) == 1;
                break;
            case 2:
                add = _numberOf(*h, all) >= 2;
                break;
            case 4: {
                FindDicArray onRow;
                std::copy_if(all.begin(), all.end(), std::back_inserter(onRow),
                             [&](const FindDicPtr& r) { return r->Sequence == h->Sequence; });
                add = _numberOf(*h, onRow) == 1;
                break;
            }
            case 3: {
                // Mode 3 keeps a hit when as many rows carry the item at this start column as have
                // residues over its whole range. With rows at 1-50, 1-50 and 1-20, a hit at 31-40
                // is spanned by two rows, so two must have it.
                qint64 spanning = 0;
                for (const SequencePtr& s : m_gSeqArray) {
                    const qint64 front = s->gFrontSpace(), end = front + s->gSequence().size();
                    // A hit across the origin ends past the last residue, so a circular row that
                    // reaches the total length counts as spanning it.
                    const bool circular = m_gBioProperty == 3 && end == m_gTotalLength && h->charNo2 > end;
                    spanning += front + 1 <= h->charNo && (h->charNo2 <= end || circular);
                }
                // Rows, not hits: a palindrome is hit on both strands of one row.
                std::set<const Sequence*> rows;
                for (const FindDicPtr& r : all)
                    if (sameItem(*r, *h) && r->charNo == h->charNo) rows.insert(r->Sequence.get());
                add = qint64(rows.size()) == spanning;
                break;
            }
            default:
                break;
            }
            if (add) m_gFindArray.push_back(h);
        }
    }
    if (!hideEq2BOX) return;
    // Runs backwards, so that erasing an entry does not shift those still to be visited.
    for (qint64 i = qint64(m_gFindArray.size()) - 1; i >= 0; --i) {
        const FindDic& row = *m_gFindArray[size_t(i)];
        const bool complementary = text(row.direction) == kComplementary;
        const bool hidden = std::any_of(m_gBoxArray.begin(), m_gBoxArray.end(), [&](const BoxDicPtr& b) {
            if (b->Comment != text(row.Comment)) return false;
            if (!findUse3) return b->charNo == row.charNo && b->charNo2 == row.charNo2;
            // Only the 3' end of the term was searched, so a box over the whole term shares just
            // that end with the hit: the right one on the forward strand, the left one on the
            // complementary. With use3Count 10, a box at 11-30 hides a forward hit at 21-30.
            const bool sameEnd = complementary ? b->charNo == row.charNo : b->charNo2 == row.charNo2;
            return sameEnd && b->charNo2 - b->charNo >= use3Count;
        });
        if (hidden) m_gFindArray.erase(m_gFindArray.begin() + i);
    }
}

QString FindView::cellText(const FindDic& row, const QString& identifier) {
    if (identifier == QLatin1String("Comment")) return text(row.Comment);
    if (identifier == QLatin1String("Contents")) return text(row.Contents);
    if (identifier == QLatin1String("charNo")) return QString::number(row.charNo);
    if (identifier == QLatin1String("direction")) return text(row.direction);
    if (identifier == QLatin1String("Identity")) return text(row.Identity);
    return QString();
}

bool& FindView::sortAscending() {
    // One direction for all views and columns: each sort flips it, so a second sort by the same
    // column reverses the list.
    static bool ascending = true;
    return ascending;
}

void FindView::sortBy(const QString& identifier) {
    const bool ascending = sortAscending();
    const bool number = identifier == QLatin1String("charNo");
    std::stable_sort(m_gFindArray.begin(), m_gFindArray.end(), [&](const FindDicPtr& a, const FindDicPtr& b) {
        // Columns compare as numbers; as text, 100 would come before 20.
        int c = number ? (a->charNo < b->charNo ? -1 : a->charNo > b->charNo)
                       : cellText(*a, identifier).compare(cellText(*b, identifier));
        // Strict in both directions, so equal entries keep the order of the sort before.
        return ascending ? c < 0 : c > 0;
    });
    sortAscending() = !ascending;
}

std::optional<FindView::Match> FindView::_drawContents(const FindDic& row) const {
    if (!row.Sequence) return std::nullopt;
    Match m;
    m.nameText = row.Sequence->gSequenceName() + QLatin1Char('\n') + text(row.Comment);
    QString term = text(row.Contents);
    // The row is read from left to right, where a complementary hit shows the reverse complement
    // of its term.
    if (text(row.direction) == kComplementary) term = NucleotideCode::setComplement(term);
    const QByteArray& residues = row.Sequence->gSequence();
    const qint64 n = residues.size();
    const NucleotideCode::CodeCheckSwitches switches{m_gBioProperty, m_bUpperLower, m_findWithCodeOnlyTerm};
    qint64 at = row.charNo - 1 - row.Sequence->gFrontSpace();
    // A hit across the origin of a circular row goes on at its first residue; a linear row ends.
    for (qint64 steps = 0; m.dpText.size() < term.size() && steps < n; ++steps, ++at) {
        // The step limit allows one round at most, so a circular row made of gaps cannot keep the
        // loop running.
        if (at >= n && m_gBioProperty == 3) at -= n;
        if (at < 0 || at >= n) break;
        const char r = residues.constData()[at];
        // A skipped gap takes no place in the texts, so residues and term stay aligned.
        if (m_gFindHiFn && r == '-') continue;
        // The residues taken so far give the position in the term, so this has to be read before
        // the next append.
        const QChar t = term[m.dpText.size()];
        m.dpText += QLatin1Char(r);
        m.dpText2 += t == QLatin1Char(r) || NucleotideCode::CodeCheck(t, QLatin1Char(r), switches) ? QLatin1Char('*')
                                                                                                   : QLatin1Char(' ');
    }
    // The term is given whole, even when the row ended early and the other two texts are shorter.
    m.dpText3 = term;
    return m;
}

QString FindView::csvText() const {
    auto field = [](const QString& s) -> QString {
        // Only a comma, a quote or a line break makes quoting necessary; inner quotes are doubled,
        // so 5"A becomes "5""A".
        if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
            !s.contains(QLatin1Char('\r')))
            return s;
        QString q = s;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    };
    QString out;
    for (const Column& c : columns())
        out += field(QString::fromLatin1(c.title)) + QLatin1Char(',');
    out += QLatin1Char('\n');
    for (const FindDicPtr& row : m_gFindArray) {
        for (const Column& c : columns())
            out += field(cellText(*row, QString::fromLatin1(c.identifier))) + QLatin1Char(',');
        out += QLatin1Char('\n');
    }
    return out;
}

bool FindView::Triangle::contains(double x, double y) const {
    const double half = selected ? 8 : 6;
    const double length = std::abs(tipX - sideX);
    // Distance from the flat side towards the tip, whichever way the triangle points.
    const double along = forward ? x - sideX : sideX - x;
    if (along < 0 || along > length) return false;
    // The allowed height shrinks evenly towards the tip: with half 6 and length 30, a point 10
    // from the side may lie 4 off the centre.
    const double allowed = length > 0 ? half * (1 - along / length) : half;
    return std::abs(y - centerY) <= allowed;
}

std::vector<size_t> FindView::OverviewGeometry::rowsAt(double x, double y) const {
    std::vector<size_t> rows;
    for (const Triangle& t : triangles)
        if (t.contains(x, y)) rows.push_back(t.row);
    return rows;
}

FindView::OverviewGeometry FindView::overview(double width, double height, const std::vector<bool>& selected,
                                              const std::function<bool(qint64)>& boxDisplayMatrix) const {
    OverviewGeometry g;
    g.frame = {0, 0, width, height};
    // Leaves a margin of 10 on each side, which the offsets of 10 below put back.
    const qint64 W = qint64(width) - 20, H = qint64(height) - 20;
    const qint64 n = qint64(m_gSeqArray.size()), T = m_gTotalLength;
    if (n == 0 || T <= 0 || W <= 0 || H <= 0) return g; // nothing to scale: the frame alone
    // Multiplies before the integer division to keep precision: with W 380 and T 1000, column 500
    // gives 190 and lands at 200.
    auto column = [&](qint64 c) { return double(c * W / T + 10); };
    for (qint64 i = 0; i < n; ++i) {
        const SequencePtr& s = m_gSeqArray[size_t(i)];
        // The first row gets the largest y: with 4 rows and H 200, row 0 lies at 160 and row 3 at
        // 10.
        const double y = double((n - 1 - i) * H / n + 10), h = double(H / n);
        g.bars.push_back({column(s->gFrontSpace()), y, double(s->gSequence().size() * W / T), h});
        std::vector<OverviewBox> over, halves;
        for (auto it = m_gBoxArray.rbegin(); it != m_gBoxArray.rend(); ++it) {
            const BoxDic& b = **it;
            const qint64 p = b.Property.value_or(0);
            if (b.Sequence != s || (boxDisplayMatrix && !boxDisplayMatrix(p))) continue;
            const double x = column(b.charNo - 1), w = double((b.charNo2 - b.charNo + 1) * W / T);
            const Color color = b.BoxColor.value_or(m_gBoxColor);
            // Properties 0 and 5 fill the height of the row, 1 and 3 the half with the larger y, 2
            // and 86 the other half, and 4 is a line of width 1 in the middle; another value adds
            // nothing.
            if (p == 0 || p == 5)
                over.push_back({{x, y, w, h}, color, p == 5});
            else if (p == 1 || p == 3)
                halves.push_back({{x, y + h / 2, w, h / 2}, color, false});
            else if (p == 2 || p == 86)
                halves.push_back({{x, y, w, h / 2}, color, false});
            else if (p == 4)
                halves.push_back({{x + w / 2, y, 1, h}, color, true});
        }
        // Full-height boxes come first, so drawing in list order leaves the halves and lines
        // visible on top.
        g.boxes.insert(g.boxes.end(), over.begin(), over.end());
        g.boxes.insert(g.boxes.end(), halves.begin(), halves.end());
        // The entries of mode 9 were not found, so they have no place to mark.
        if (m_gFindArray.empty() || groupFindMatrix >= 9) continue;
        for (size_t r = 0; r < m_gFindArray.size(); ++r) {
            const FindDic& hit = *m_gFindArray[r];
            if (hit.Sequence != s) continue;
            Triangle t;
            t.row = r;
            t.forward = text(hit.direction) == kForward;
            // The selection may be shorter than the list; entries beyond it count as not selected.
            t.selected = r < selected.size() && selected[r];
            t.size = t.selected ? 16 : 12;
            // A forward triangle has its flat side at the left edge of the hit and its tip at the
            // right edge; any other is mirrored.
            t.sideX = t.forward ? column(hit.charNo - 1) : column(hit.charNo2);
            t.tipX = t.forward ? column(hit.charNo2) : column(hit.charNo - 1);
            t.centerY = t.forward ? y + h - 10 : y + 10;
            g.triangles.push_back(t);
        }
    }
    return g;
}

void FindView::setFindDic(FactorDic& dic, const std::vector<size_t>& selected) const {
    for (size_t i : selected) {
        if (i >= m_gFindArray.size() || !m_gFindArray[i]->Sequence) continue;
        const FindDic& row = *m_gFindArray[i];
        // An entry whose direction is neither of the two texts, such as "ND", is left out.
        if (text(row.direction) == kForward)
            dic.gFindDicArrayF.push_back(copyOf(row));
        else if (text(row.direction) == kComplementary)
            dic.gFindDicArrayR.push_back(copyOf(row));
    }
}

void FindView::setBOX(FactorDic& dic, const std::vector<size_t>& selected) const {
    for (size_t i : selected) {
        if (i >= m_gFindArray.size() || !m_gFindArray[i]->Sequence) continue;
        const FindDic& row = *m_gFindArray[i];
        BoxDicPtr box = FindEngine::_copyDicFrom(row);
        // A palindrome reads the same on both strands, so this test comes before the direction and
        // gives 3 for either strand.
        box->Property = FindEngine::checkPalindrome(row) ? 3 : text(row.direction) == kComplementary ? 2 : 1;
        dic.gBoxArray.push_back(box);
    }
}
