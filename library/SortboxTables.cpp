/*
 * Carries out the user's changes to the library's groups and items, and the search in them. A
 * refused edit or addition returns an alert and changes nothing; adding, pasting, sorting,
 * removing and dropping call _changeWillOccur before they touch the lists. Pasting, removing items
 * and dropping end by refreshing the counts of the groups involved. Two rules run through the
 * code: All stays in row 0 of the group table and cannot be removed or dragged, and a logic group
 * takes no items directly, since its content is a result.
 */
#include "library/Sortbox.h"

#include "library/SortboxMessages.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

namespace {
SortboxAlert alertOf(const QString& key, const QString& text = QString()) {
    return SortboxAlert{key, text.isEmpty() ? sortboxText(key) : text};
}

QString namesOf(const LibraryDicArray& groups) {
    QStringList names;
    for (const auto& g : groups)
        names << g->Name;
    return names.join(QStringLiteral(", "));
}

// Pairs with setValue: both know the same three keys. An unknown key reads as empty here and
// changes nothing there.
QString valueOf(const LibraryDic& r, const QString& key) {
    if (key == QLatin1String("Name")) return r.Name;
    if (key == QLatin1String("Contents")) return r.Contents.value_or(QString());
    if (key == QLatin1String("Memo")) return r.Memo.value_or(QString());
    return QString();
}

void setValue(LibraryDic& r, const QString& key, const QString& value) {
    if (key == QLatin1String("Name"))
        r.Name = value;
    else if (key == QLatin1String("Contents"))
        r.Contents = value;
    else if (key == QLatin1String("Memo"))
        r.Memo = value;
}
} // namespace

// ---- toggles and edits ----

void Sortbox::toggleShown(qsizetype row) {
    LibraryDicArray& list = gCurrentDicArray();
    if (gMode != SequenceMode || row < 0 || row >= qsizetype(list.size())) return;
    const LibraryDicPtr item = writableItem(list[size_t(row)]);
    // Anything but YES, an unset value included, turns into YES.
    item->Contents = item->Contents == QStringLiteral("YES") ? QStringLiteral("NO") : QStringLiteral("YES");
}

void Sortbox::allYesOrNo(bool yes) {
    const QString value = yes ? QStringLiteral("YES") : QStringLiteral("NO");
    // Maps an old record to its changed copy. The old records stay untouched here, and one met
    // twice gets a single copy.
    std::unordered_map<const LibraryDic*, LibraryDicPtr> fresh;
    for (const auto& item : gCurrentDicArray()) {
        if (item->Contents == value || fresh.count(item.get())) continue;
        auto copy = std::make_shared<LibraryDic>(*item);
        copy->Contents = value;
        fresh.emplace(item.get(), copy);
    }
    replaceItems(fresh);
}

std::optional<SortboxAlert> Sortbox::setObjectValue(Table table, qsizetype row, const QString& key,
                                                    const QString& value) {
    LibraryDicArray& list = listOf(table);
    if (row < 0 || row >= qsizetype(list.size())) return std::nullopt;
    if (value.isEmpty() && (key == QLatin1String("Name") || key == QLatin1String("Contents")))
        return alertOf(QStringLiteral("Input!nil"));
    const LibraryDic& r = *list[size_t(row)];
    if (table == GroupTable) {
        // A group's new name is checked against the other groups' names.
        if (key == QLatin1String("Name")) {
            // The edited row is passed over, so that entering the unchanged name is accepted.
            for (size_t i = 0; i < list.size(); ++i)
                if (qsizetype(i) != row && list[i]->Name == value) return alertOf(QStringLiteral("Duplicate2"));
        }
        if (key == QLatin1String("Contents")) return std::nullopt; // a group's count is no text of the user's
    } else if (key != QLatin1String("Memo")) {
        // Name and contents count together, so the edited field is paired with the present value
        // of the other. Renaming a row from A to B with contents X looks up (B, X).
        const QString name = key == QLatin1String("Name") ? value : r.Name;
        const QString contents = key == QLatin1String("Contents") ? value : r.Contents.value_or(QString());
        if (_checkDuplicationName(name, contents, row) >= 0) return alertOf(QStringLiteral("Duplicate"));
    }
    if (table == GroupTable)
        setValue(*list[size_t(row)], key, value);
    else
        setValue(*writableItem(list[size_t(row)]), key, value);
    return std::nullopt;
}

void Sortbox::sortByColumn(Table table, const QString& key, bool ignoreCase) {
    if (gMode == SequenceMode) return;
    if (key != QLatin1String("Name") && key != QLatin1String("Contents") && key != QLatin1String("Memo")) return;
    // Turns the direction stored for the key; with nothing stored, the first sort descends and the
    // second ascends. The direction is kept per key, not per table, so sorting the groups by Name
    // also turns the next sort of the items by Name.
    const bool ascending = !m_gItemSortDic.value(key, true);
    m_gItemSortDic[key] = ascending;
    _changeWillOccur();
    LibraryDicArray& list = listOf(table);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&](const LibraryDicPtr& a, const LibraryDicPtr& b) {
        const QString x = valueOf(*a, key), y = valueOf(*b, key);
        const int c = ignoreCase ? collator.compare(x, y) : x.compare(y);
        return ascending ? c < 0 : c > 0;
    };
    // Held by pointer, because its row is unknown after the sort. The rotation below then turns B,
    // All, C into All, B, C and keeps the order of the others.
    const LibraryDicPtr all = gAllDic();
    std::stable_sort(list.begin(), list.end(), less);
    if (table == GroupTable) {
        // All goes back to row 0.
        auto at = std::find(list.begin(), list.end(), all);
        if (at != list.end()) std::rotate(list.begin(), at, at + 1);
    }
}

// ---- input sheet ----

std::vector<SortboxAlert> Sortbox::pasteItems(const QString& text) {
    std::vector<SortboxAlert> alerts;
    _changeWillOccur();
    // For a logic group the items go to All, but unlike addItem this does not switch the current
    // group.
    const LibraryDicPtr group = m_gCurrentDic->isLogic() ? gAllDic() : m_gCurrentDic;
    LibraryDicArray added;
    bool flawed = false;
    // Clipboards end lines with CR, LF or CRLF.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The fields are name, contents, then memo parts: a, b, empty, x, y give the memo "x, y".
        // Blank lines are skipped silently; other lines without a name or contents lead to one
        // nilIgnored alert, however many there are.
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty()) {
            if (!line.isEmpty()) flawed = true;
            continue;
        }
        QStringList memo;
        for (qsizetype i = 2; i < fields.size(); ++i)
            if (!fields[i].isEmpty()) memo << fields[i];
        const LibraryDicPtr item = LibraryDic::makeItem(fields[0], fields[1], memo.join(QStringLiteral(", ")));
        _addDic(item, group);
        added.push_back(item);
    }
    if (flawed) alerts.push_back(alertOf(QStringLiteral("nilIgnored")));
    bool removed = false;
    LibraryDicArray& list = group->Array;
    // The new records are tested from last to first against the rest of the group. An older record
    // therefore wins over a pasted one, and of two equal lines the second goes while the first
    // stays. The lookup is by pointer, so that it finds this very record and not an equal one.
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        auto at = std::find(list.begin(), list.end(), *it);
        if (at == list.end()) continue;
        const qint64 index = qint64(at - list.begin());
        for (size_t j = 0; j < list.size(); ++j) {
            if (qint64(j) != index && isDuplicate(*list[j], **it)) {
                list.erase(at);
                removed = true;
                break;
            }
        }
    }
    if (removed)
        alerts.push_back(
            alertOf(QStringLiteral("Duplicate"), sortboxText(QStringLiteral("DuplicateIn")).arg(gAllDic()->Name)));
    _setContentsOfGroup(*group);
    _setContentsOfGroup(*gAllDic());
    return alerts;
}

std::optional<SortboxAlert> Sortbox::addItem(const QString& name, const QString& contents, const QString& memo) {
    if (name.isEmpty() || contents.isEmpty()) return alertOf(QStringLiteral("Input!nil"));
    if (_checkDuplicationName(name, contents, kAllItems) >= 0)
        return alertOf(QStringLiteral("Duplicate"), sortboxText(QStringLiteral("DuplicateIn")).arg(gAllDic()->Name));
    _changeWillOccur();
    // A logic group cannot hold the new item, so All becomes the current group and receives it.
    if (m_gCurrentDic->isLogic()) m_gCurrentDic = gAllDic();
    _addDic(LibraryDic::makeItem(name, contents, memo), m_gCurrentDic);
    return std::nullopt;
}

std::optional<SortboxAlert> Sortbox::addGroup(const QString& name, const QString& memo) {
    if (name.isEmpty()) return alertOf(QStringLiteral("Name!nil"));
    // Handed over before the name check, so that it runs against the present groups.
    m_myLogic.setGroups(gGroupDicArray());
    if (m_myLogic.checkDuplicationName(name)) return alertOf(QStringLiteral("Duplicate2"));
    _changeWillOccur();
    const LibraryDicPtr g = LibraryDic::makeGroup(name, memo);
    _setContentsOfGroup(*g);
    _addDic(g, m_gRootDic);
    m_gCurrentDic = g;
    return std::nullopt;
}

// ---- removing ----

std::optional<SortboxAlert> Sortbox::removalQuestion(Table table, const std::vector<qsizetype>& rows) {
    // Asks without changing anything. No alert means that no other group is affected;
    // asksToConfirm means that the groups named in the text are affected too. The alert for row 0
    // does not ask, and removeRows likewise returns early for that row.
    if (table == GroupTable) {
        if (std::find(rows.begin(), rows.end(), 0) != rows.end())
            return alertOf(QStringLiteral("removeAll"), sortboxText(QStringLiteral("removeAll")).arg(gAllDic()->Name));
        const LibraryDicArray dependents = _shouldRemoveObjectsAtIndexes(rows, GroupTable);
        if (dependents.empty()) return std::nullopt;
        SortboxAlert a = alertOf(QStringLiteral("deleteGroupAlert"),
                                 sortboxText(QStringLiteral("deleteGroupAlert")).arg(namesOf(dependents)));
        a.asksToConfirm = true;
        return a;
    }
    const LibraryDicArray dependents = _shouldRemoveObjectsAtIndexes(rows, ItemTable);
    if (dependents.empty()) return std::nullopt;
    SortboxAlert a =
        alertOf(QStringLiteral("deleteAlert"), sortboxText(QStringLiteral("deleteAlert")).arg(namesOf(dependents)));
    a.asksToConfirm = true;
    return a;
}

void Sortbox::removeRows(Table table, const std::vector<qsizetype>& rows) {
    if (table == GroupTable) {
        if (std::find(rows.begin(), rows.end(), 0) != rows.end()) return;
        LibraryDicArray doomed;
        for (qsizetype i : rows)
            if (i > 0 && i < qsizetype(gGroupDicArray().size())) doomed.push_back(gGroupDicArray()[size_t(i)]);
        // Dependent groups are removed along with the chosen ones. They are looked up before
        // anything is erased, while the rows still point at the right records.
        const LibraryDicArray dependents = _shouldRemoveObjectsAtIndexes(rows, GroupTable);
        if (doomed.empty()) return;
        _changeWillOccur();
        doomed.insert(doomed.end(), dependents.begin(), dependents.end());
        std::erase_if(gGroupDicArray(), [&](const LibraryDicPtr& g) {
            return std::find(doomed.begin(), doomed.end(), g) != doomed.end();
        });
        // The current group may be among those erased, so All takes over.
        m_gCurrentDic = gAllDic();
        return;
    }
    if (m_gCurrentDic->isLogic()) return;
    LibraryDicArray& list = m_gCurrentDic->Array;
    std::vector<qsizetype> valid;
    for (qsizetype i : rows)
        if (i >= 0 && i < qsizetype(list.size())) valid.push_back(i);
    if (valid.empty()) return;
    const LibraryDicArray dependents = _shouldRemoveObjectsAtIndexes(valid, ItemTable);
    _changeWillOccur();
    // Has to run before the erasures below, while the rows still name the records to remove.
    if (!dependents.empty()) _removeObjectsAtIndexes(valid, dependents);
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    // Goes from the highest row down so that the lower ones keep their numbers: for rows 1 and 3,
    // erasing 1 first would move the other record to row 2. A repeated row would cost a neighbour
    // its place, hence the unique above.
    for (auto it = valid.rbegin(); it != valid.rend(); ++it)
        list.erase(list.begin() + *it);
    for (const auto& g : dependents)
        _setContentsOfGroup(*g);
    _setContentsOfGroup(*m_gCurrentDic);
}

// ---- drag and drop ----

int Sortbox::_moveObject(const LibraryDicPtr& record, LibraryDicArray& from, LibraryDicArray& to, qsizetype index) {
    // The list from loses the record only when it is also the target, so items dropped on a group
    // stay where they came from. An index of -1 means the end and also notes a replaced record in
    // bDupliCheck, which acceptDrop turns into its alert. The result, 0 or 1, feeds acceptDrop's
    // shift.
    int result = 0;
    // Within one list the dragged record itself moves, never another equal one; into another list
    // an equal record already there gives way.
    auto held = &from == &to ? std::find(to.begin(), to.end(), record)
                             : std::find_if(to.begin(), to.end(), [&](const auto& r) { return sameItem(r, record); });
    if (held != to.end()) {
        const qsizetype at = qsizetype(held - to.begin());
        to.erase(held);
        if (index == -1) bDupliCheck = true;
        if (&from == &to && at <= index) {
            --index;
            result = 1;
        }
    }
    if (index < 0 || index > qsizetype(to.size())) index = qsizetype(to.size());
    to.insert(to.begin() + index, record);
    return result;
}

bool Sortbox::canDrag(Table table, const std::vector<qsizetype>& rows) const {
    // Looks for All in the first entry alone, so the rows must come sorted, as mimeData delivers
    // them.
    return !rows.empty() && !(table == GroupTable && rows.front() == 0);
}

bool Sortbox::validateDrop(Table source, Table target, qsizetype row, bool onRow) const {
    // Allowed are items between items, items onto a group that is not a logic group, and groups
    // between groups from row 1 on, as row 0 belongs to All.
    if (target == ItemTable) return !onRow && source == ItemTable;
    const auto& groups = m_gRootDic->Array;
    if (onRow && source == ItemTable)
        return row >= 0 && row < qsizetype(groups.size()) && !groups[size_t(row)]->isLogic();
    if (!onRow && source == GroupTable) return row >= 1;
    return false;
}

std::optional<SortboxAlert> Sortbox::acceptDrop(Table source, Table target, std::vector<qsizetype> rows, qsizetype row,
                                                bool onRow, std::pair<qsizetype, qsizetype>* selected) {
    if (!validateDrop(source, target, row, onRow) || !canDrag(source, rows)) return std::nullopt;
    LibraryDicArray& from = listOf(source);
    LibraryDicPtr counted;
    LibraryDicArray* to;
    if (target == ItemTable) {
        to = &from;
        counted = m_gCurrentDic;
    } else if (source == GroupTable) {
        to = &from;
        counted = m_gRootDic;
    } else {
        counted = gGroupDicArray()[size_t(row)];
        to = &counted->Array;
    }
    // Collected before the first move, because a move can shift the rows that the numbers refer
    // to.
    LibraryDicArray records;
    for (qsizetype r : rows)
        if (r >= 0 && r < qsizetype(from.size())) records.push_back(from[size_t(r)]);
    if (records.empty()) return std::nullopt;
    _changeWillOccur();
    bDupliCheck = false;
    qsizetype shift = 0;
    // Example: rows 1 and 2 of A B C D E dropped at 4. B is taken out and put at 3, giving A C D B
    // E and shift 1. C aims at 4 + 1 - 1 = 4 and lands at 3, giving A D B C E and shift 2. The
    // selection then starts at 4 - 2 = 2.
    for (size_t k = 0; k < records.size(); ++k) {
        if (onRow)
            _moveObject(records[k], from, *to, -1);
        else
            shift += _moveObject(records[k], from, *to, row + qsizetype(k) - shift);
    }
    if (counted->kind == LibraryDic::Kind::Root)
        counted->Contents = QStringLiteral("%1 items").arg(counted->Array.size());
    else
        _setContentsOfGroup(*counted);
    if (selected) *selected = {onRow ? row : row - shift, onRow ? 1 : qsizetype(records.size())};
    if (bDupliCheck) return alertOf(QStringLiteral("Duplicate"));
    return std::nullopt;
}

// ---- search ----

QString Sortbox::fold(const QString& s) {
    // Decomposing comes first, since it splits an accented letter into a base and a mark that can
    // be dropped: É becomes E plus accent, then E, then e.
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

bool Sortbox::containsFolded(const QString& text, const QString& term) {
    return fold(text).contains(fold(term));
}

qsizetype Sortbox::_searchTermIn(const QString& term, SearchList which, int step) {
    // Anything but Keep starts afresh: position -1 with step 1 makes row 0 the first candidate.
    // Keep goes on from the stored position; step must not be 0, or the loop might never reach a
    // wrap.
    if (which != SearchList::Keep) {
        m_searchesGroups = which == SearchList::Groups;
        s_searchPosition = -1;
        step = 1;
    }
    if (term.isEmpty()) return -1;
    const LibraryDicArray& list = m_searchesGroups ? gGroupDicArray() : gCurrentDicArray();
    const qint64 n = qint64(list.size());
    if (n == 0) return -1;
    const QString t = fold(term);
    int wraps = 0;
    qint64 position = s_searchPosition;
    for (;;) {
        // Giving up only after a second wrap lets the starting row be tried again, so a sole match
        // is found once more. With 3 rows and position 1, the rows tried are 2, 0, 1, 2, 0. A
        // failed search leaves the stored position alone.
        if (wraps > 1) return -1;
        qint64 next = position + step;
        if (next >= n) {
            next = 0;
            ++wraps;
        } else if (next < 0) {
            next = n - 1;
            ++wraps;
        }
        position = next;
        const LibraryDic& r = *list[size_t(next)];
        if (fold(r.Name).contains(t) || fold(r.Contents.value_or(QString())).contains(t) ||
            fold(r.Memo.value_or(QString())).contains(t)) {
            s_searchPosition = position;
            if (m_searchesGroups) qInfo("Group was selected.");
            return qsizetype(position);
        }
    }
}
