/*
 * Lists the document's boxes that pass a display filter as table rows, and lets the table sort
 * them, flip their flags and edit their comments. setgMapBoxArray fills the list, and row numbers
 * in the other methods refer to its current order, which sortBy changes. tableAction sends a click
 * either to sortBy or to toggle. Sorting rearranges only this list, while toggle and
 * setObjectValue change a box within an EditStep.
 */
#include "views/PlasmidMapTable.h"

#include "views/BoxSheet.h"
#include "views/EditStep.h"

#include <QStringList>

#include <algorithm>
#include <variant>

namespace {
// One direction for the whole process, not one per column or table: it flips at each sort, so
// sorting by a second column right after the first runs the other way.
bool g_ascendingNext = true;

// A cell's value for sorting: absent, a number, a flag or a text.
using SortValue = std::variant<std::monostate, qint64, QString>;

// Sorting uses the stored values, not the cell texts: charNo and charNo2 are compared before
// gapFreePosition and without the swap that objectValue makes. Missing flags get the same defaults
// as in the cells.
SortValue valueOf(const BoxDic& box, const QString& id) {
    if (id == QLatin1String("Sequence")) return box.Sequence ? SortValue(box.Sequence->gSequenceName()) : SortValue();
    if (id == QLatin1String("charNo")) return box.charNo;
    if (id == QLatin1String("charNo2")) return box.charNo2;
    if (id == QLatin1String("Property")) return box.Property.value_or(0);
    if (id == QLatin1String("mapDisplay")) return qint64(box.mapDisplay.value_or(true));
    if (id == QLatin1String("->") || id == QLatin1String("<-")) {
        const std::optional<bool>& flag = id == QLatin1String("->") ? box.arrowForward : box.arrowBackward;
        if (!PlasmidMapTable::isBand(box)) return SortValue();
        return qint64(flag.value_or(false));
    }
    if (id == QLatin1String("Comment")) return box.Comment ? SortValue(*box.Comment) : SortValue();
    return SortValue();
}

// Different kinds are ordered by their place in the variant, so absent values come before numbers
// and texts. Two absent values are equal.
int compare(const SortValue& a, const SortValue& b) {
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const auto* x = std::get_if<qint64>(&a)) {
        const qint64 y = std::get<qint64>(b);
        return *x < y ? -1 : *x > y ? 1 : 0;
    }
    if (const auto* x = std::get_if<QString>(&a)) return x->compare(std::get<QString>(b));
    return 0;
}
} // namespace

const QStringList& PlasmidMapTable::columnIdentifiers() {
    static const QStringList ids = {QStringLiteral("mapDisplay"), QStringLiteral("Sequence"), QStringLiteral("charNo"),
                                    QStringLiteral("charNo2"),    QStringLiteral("Property"), QStringLiteral("->"),
                                    QStringLiteral("<-"),         QStringLiteral("Comment")};
    return ids;
}

void PlasmidMapTable::resetSortOrder() {
    g_ascendingNext = true;
}

// Rebuilds the list in the document's box order, which drops an earlier sort. Boxes added to the
// document later appear only after another call.
void PlasmidMapTable::setgMapBoxArray(const std::function<bool(qint64)>& boxDisplayMatrix) {
    m_gMapBoxArray.clear();
    if (!m_view.hasDocument()) return;
    for (const BoxDicPtr& box : m_view.factorDic().gBoxArray)
        if (boxDisplayMatrix(box->Property.value_or(0))) m_gMapBoxArray.push_back(box);
}

QString PlasmidMapTable::objectValue(const QString& id, qint64 row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    const BoxDic& box = *m_gMapBoxArray[size_t(row)];
    const bool reverse = box.Property.value_or(0) == 2;
    auto yesNo = [](bool v) { return v ? QStringLiteral("YES") : QStringLiteral("NO"); };
    if (id == QLatin1String("Sequence")) return box.Sequence ? box.Sequence->gSequenceName() : QString();
    if (id == QLatin1String("charNo") || id == QLatin1String("charNo2")) {
        if (!box.Sequence) return {};
        // For property 2 the two ends trade places: a box stored as 10 to 30 takes its charNo cell
        // from 30 and its charNo2 cell from 10.
        const bool first = (id == QLatin1String("charNo")) != reverse;
        return QString::number(gapFreePosition(*box.Sequence, first ? box.charNo : box.charNo2));
    }
    if (id == QLatin1String("Property")) return boxShapeText(box.Property.value_or(0));
    if (id == QLatin1String("mapDisplay")) return yesNo(box.mapDisplay.value_or(true));
    if (id == QLatin1String("->") || id == QLatin1String("<-")) {
        if (!isBand(box)) return {};
        return yesNo((id == QLatin1String("->") ? box.arrowForward : box.arrowBackward).value_or(false));
    }
    if (id == QLatin1String("Comment")) return box.Comment.value_or(QString());
    return {};
}

void PlasmidMapTable::sortBy(const QString& id) {
    const bool ascending = g_ascendingNext;
    g_ascendingNext = !g_ascendingNext;
    // The stable sort keeps the earlier order among equal values, so a previous sort survives as
    // the second key. Descending tests c > 0 instead of negating the ascending test, because equal
    // items must compare false both ways.
    std::stable_sort(m_gMapBoxArray.begin(), m_gMapBoxArray.end(), [&](const BoxDicPtr& a, const BoxDicPtr& b) {
        const int c = compare(valueOf(*a, id), valueOf(*b, id));
        return ascending ? c < 0 : c > 0;
    });
}

bool PlasmidMapTable::toggle(qint64 row, const QString& id) {
    if (row < 0 || row >= numberOfRows()) return false;
    BoxDic& box = *m_gMapBoxArray[size_t(row)];
    std::optional<bool>* flag = nullptr;
    bool current = false;
    if (id == QLatin1String("mapDisplay")) {
        flag = &box.mapDisplay;
        // The default matches the cell: an unset flag shows YES, so the first click stores false.
        current = box.mapDisplay.value_or(true);
    } else if ((id == QLatin1String("->") || id == QLatin1String("<-")) && isBand(box)) {
        flag = id == QLatin1String("->") ? &box.arrowForward : &box.arrowBackward;
        current = flag->value_or(false);
    }
    // Arrow columns of a box that is not a band, and columns without a flag, end here before an
    // EditStep is made.
    if (!flag) return false;
    EditStep step(m_view);
    step.touch();
    *flag = !current;
    step.finish();
    return true;
}

// A negative selectedRow means that no row is selected, and the click then sorts by the selected
// column if there is one.
bool PlasmidMapTable::tableAction(qint64 selectedRow, const QString& selectedColumn, const QString& clickedColumn) {
    if (selectedRow < 0) {
        if (selectedColumn.isEmpty()) return false;
        sortBy(selectedColumn);
        return true;
    }
    return toggle(selectedRow, clickedColumn);
}

bool PlasmidMapTable::setObjectValue(const QString& value, const QString& id, qint64 row) {
    if (id != QLatin1String("Comment") || row < 0 || row >= numberOfRows()) return false;
    BoxDic& box = *m_gMapBoxArray[size_t(row)];
    // An absent comment differs from an empty text, so entering an empty text on a box without a
    // comment still counts as a change.
    if (box.Comment == value) return false;
    EditStep step(m_view);
    step.touch();
    box.Comment = value;
    step.finish();
    return true;
}
