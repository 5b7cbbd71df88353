// The view's box services: display switches, stack levels, sorting, rebinding, identity reports.
#include "views/MyView.h"

#include <algorithm>
#include <limits>
#include <set>

// An installed m_boxDisplayMatrix decides alone; the switch is only the default for a view without
// one.
bool MyView::boxDisplayMatrix(qint64 property) const {
    if (m_boxDisplayMatrix) return m_boxDisplayMatrix(property);
    switch (property) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 86:
        return true;
    default:
        return false;
    }
}

// Gives each displayed box the lowest level where it shares no column with boxes already placed.
// Boxes are taken in gBoxArray order, so earlier ones get the lower levels, and sorting the array
// by length first puts short boxes nearest to the blocks.
void MyView::_setStackNumberOfDic() {
    if (!m_factorDic) return;
    FactorDic& d = *m_factorDic;
    const bool stacking = d.bStackArrow.value_or(false);
    // Each level holds the columns it covers, above and below the blocks; both start with one empty level.
    std::vector<std::set<std::pair<qint64, qint64>>> above(1), below(1);
    // Both ends are inclusive. Ranges 1..5, 4..8 and 6..9 get levels 0, 1 and 0. The loop ends at
    // the latest on a newly added level, which is empty and cannot clash.
    auto takeLevel = [](std::vector<std::set<std::pair<qint64, qint64>>>& levels, qint64 c1, qint64 c2) {
        for (size_t level = 0;; ++level) {
            if (level == levels.size()) levels.emplace_back();
            auto& ranges = levels[level];
            // Ranges in a level never overlap, so the one starting last at or before c2 decides.
            auto it = ranges.upper_bound({c2, std::numeric_limits<qint64>::max()});
            const bool clash = it != ranges.begin() && std::prev(it)->second >= c1;
            if (!clash) {
                ranges.insert({c1, c2});
                return qint64(level);
            }
        }
    };
    for (const BoxDicPtr& box : d.gBoxArray) {
        if (!stacking) {
            box->StackNumber = 0;
            continue;
        }
        if (!box->Property) box->Property = 0;
        const qint64 p = *box->Property;
        // Boxes that are switched off take no level and leave no empty line between the visible
        // ones.
        if (p == 0 || p == 4 || p == 5 || !boxDisplayMatrix(p)) {
            box->StackNumber = 0;
        } else if (p == 1 || p == 3) {
            box->StackNumber = takeLevel(above, box->charNo, box->charNo2);
        } else if (p == 2 || p == 86) {
            box->StackNumber = takeLevel(below, box->charNo, box->charNo2);
        } else {
            box->StackNumber = 0;
        }
    }
}

// Judges a box mainly by its first column. For a row on columns 3..7, a box 7..9 stays although it
// runs past the end, while 8..9 and 2..4 go. The result tells whether anything was removed.
bool MyView::removeBoxesOffTheirResidues() {
    if (!m_factorDic) return false;
    BoxDicArray& boxes = m_factorDic->gBoxArray;
    const size_t before = boxes.size();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const BoxDicPtr& b) {
                                   if (!b->Sequence) return true;
                                   const qint64 f = b->Sequence->gFrontSpace(), L = b->Sequence->gSequence().size();
                                   return !(f < b->charNo && b->charNo <= f + L) || b->charNo2 <= f;
                               }),
                boxes.end());
    return boxes.size() != before;
}

void MyView::sortDicArrayByLength() {
    if (!m_factorDic) return;
    BoxDicArray& boxes = m_factorDic->gBoxArray;
    // Stable, so boxes of equal length keep their order and with it their stacking order.
    std::stable_sort(boxes.begin(), boxes.end(), [](const BoxDicPtr& a, const BoxDicPtr& b) {
        return a->charNo2 - a->charNo < b->charNo2 - b->charNo;
    });
}

void MyView::changeSeqOfBox(const QString& oldName, const QString& newName, qint64* p1, qint64* p2,
                            const BoxDicPtr& box) {
    if (!m_factorDic || oldName == newName) return;
    // An empty new name means no row, which deletes the box; a name that matches no row leaves the
    // box as it is.
    const SequencePtr row = newName.isEmpty() ? SequencePtr() : sequenceOfName(newName);
    if (row || newName.isEmpty()) changeSeqOfBox(row, p1, p2, box);
}

bool MyView::changeSeqOfBox(const SequencePtr& row, qint64* p1, qint64* p2, const BoxDicPtr& box) {
    if (!m_factorDic) return false;
    BoxDicArray& boxes = m_factorDic->gBoxArray;
    auto it = std::find(boxes.begin(), boxes.end(), box);
    if (it == boxes.end()) return false;
    if (!row) {
        boxes.erase(it);
        return false;
    }
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    if (*p1 > f + L || *p2 <= f) {
        boxes.erase(it);
        return false;
    }
    if (*p1 <= f) *p1 = f + 1;
    if (*p2 > f + L) *p2 = f + L;
    box->charNo = *p1;
    box->charNo2 = *p2;
    box->Sequence = row;
    return true;
}

double MyView::floatBoxIdentityFrom(qint64 from, qint64 to, const Sequence& r, qint64* matches, qint64* counted) const {
    return identityRules().floatBoxIdentityFrom(m_factorDic->gSequenceArray, from, to, r, matches, counted);
}

QString MyView::boxIdentityFrom(qint64 from, qint64 to, const Sequence& r) const {
    qint64 m = 0, n = 0;
    const double percent = floatBoxIdentityFrom(from, to, r, &m, &n);
    // No counted column: no percent to show.
    const QString p = n == 0 ? QStringLiteral("-") : QString::asprintf("%.1f", percent);
    return QStringLiteral("%1% (%2/%3)").arg(p).arg(m).arg(n);
}

// Only widens *min and *max, so the caller sets the start values and can gather one span over
// several rows.
void MyView::_getMin(qint64* min, qint64* max, qint64 from, qint64 to, const Sequence& r) const {
    const IdentityRules rules = identityRules();
    for (qint64 c = from; c <= to; ++c) {
        if (!rules.countsColumn(m_factorDic->gSequenceArray, r, c)) continue;
        *min = std::min(*min, c);
        *max = std::max(*max, c);
    }
}

QString MyView::boxIdentityFrom(qint64 from, qint64 to) const {
    if (!m_factorDic) return {};
    const SequenceArray& shown = m_factorDic->gSequenceArray;
    // Reversed extremes, so that the first counted column replaces both.
    qint64 min = std::numeric_limits<qint32>::max(), max = std::numeric_limits<qint32>::min();
    for (const SequencePtr& r : shown)
        _getMin(&min, &max, from, to, *r);
    auto zero = [this](qint64 v) { return Sequence::skipZero(v, gb0UnCount); };
    QString report;
    for (const SequencePtr& r : shown) {
        // Turns a column into the row's own numbering: column 5 with a HiFnCount of 1, a front
        // space of 2 and a start number of 1 gives 3, before skipZero.
        const qint64 p1 = zero(min - r->HiFnCount(from) - r->gFrontSpace() + r->gStartNumber());
        const qint64 p2 = zero(max - r->HiFnCount(to) - r->gFrontSpace() + r->gStartNumber());
        report += r->gSequenceName() + QStringLiteral("\t(") + QString::number(p1) + QLatin1Char('~') +
                  QString::number(p2) + QStringLiteral(") = ") + boxIdentityFrom(from, to, *r) + QLatin1Char('\n');
    }
    return report;
}

// Mirrors the two stacks of _setStackNumberOfDic with a margin of 3. With y = 100, h = 20, line
// height 10 and level 1, property 1 gives 133 and property 2 gives 77; the extra line in the
// second case leaves room for the comment's own height.
double MyView::_getCommentY(double y, double h, const BoxDic& box) const {
    const qint64 p = box.Property.value_or(0);
    const double s = double(box.StackNumber.value_or(0)), lh = double(gLineHeight);
    if (p == 1 || p == 3) return y + h + s * lh + 3;
    if (p == 2 || p == 86) return y - 3 - (s + 1) * lh;
    return y + h;
}
