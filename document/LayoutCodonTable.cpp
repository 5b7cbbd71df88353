/*
 * Backs the codon table panel of Layout: cell values, edits, renaming, copying, deleting and the
 * final acceptance. The work is done on gTempArray, with gTempTable as the selected index and
 * codonComboItems holding the names in the same order. codonStartText and codonMemoText hold the
 * texts being edited, and _saveTexts must put them back before gTempTable moves to another table.
 * Nothing reaches gCodonTableArray and gCodonTable until codonOk copies the working state there.
 */
#include "document/Layout.h"

#include "document/MyDocument.h"

namespace {
// A full set of 64 counts at this limit adds up to less than 6.4e13, so the sum in codonTotal
// stays far inside qint64.
constexpr qint64 kMaxCount = 999999999999LL;

// The group (1-4) of a column identifier and its kind ("Seq", "AA", "Count", "Freq").
bool parseColumn(const QString& column, QString* kind, int* group) {
    for (const char* k : {"Count", "Freq", "Seq", "AA"}) {
        const QLatin1String prefix(k);
        if (!column.startsWith(prefix)) continue;
        const QString rest = column.mid(prefix.size());
        int g = 1;
        if (!rest.isEmpty()) {
            // The first group has no digit in its name: Seq is group 1 and Seq2 to Seq4 are the
            // others, so Seq1 and Seq12 are refused.
            if (rest.size() != 1 || rest[0] < QLatin1Char('2') || rest[0] > QLatin1Char('4')) return false;
            g = rest[0].unicode() - '0';
        }
        *kind = QString(prefix);
        *group = g;
        return true;
    }
    return false;
}
} // namespace

int Layout::entryOf(const QString& column, int row) {
    QString kind;
    int group = 0;
    if (row < 0 || row >= numberOfRowsInTableView() || !parseColumn(column, &kind, &group)) return -1;
    // Each group covers 16 entries, so AA3 at row 5 is entry 16 * 2 + 5 = 37.
    return 16 * (group - 1) + row;
}

qint64 Layout::codonTotal() const {
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return 0;
    qint64 total = 0;
    for (qint64 n : gTempArray[size_t(gTempTable)].Count)
        total += n;
    return total;
}

QString Layout::objectValue(const QString& column, int row) const {
    QString kind;
    int group = 0;
    const int e = entryOf(column, row);
    if (e < 0 || !parseColumn(column, &kind, &group)) return {};
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return {};
    const CodonTableDic& t = gTempArray[size_t(gTempTable)];
    if (kind == QLatin1String("Seq")) return t.Seq.value(e);
    if (kind == QLatin1String("AA")) return t.AA.value(e);
    const qint64 count = e < qint64(t.Count.size()) ? t.Count[size_t(e)] : 0;
    if (kind == QLatin1String("Count")) return QString::number(count);
    const qint64 total = codonTotal();
    // Without any counts the frequency cell stays empty, which also avoids a division by zero.
    // Otherwise the value is per thousand: 25 of 2000 gives 12.5.
    if (total < 1) return {};
    return QString::asprintf("%.1f", double(count) / double(total) * 1000.0);
}

// Answers an alert key when the typed text is refused, and an empty string both after a stored
// edit and for a cell that cannot be edited. The text is checked in full before codonSave, so
// refused input never creates a copy.
QString Layout::setObjectValue(const QString& value, const QString& column, int row) {
    QString kind;
    int group = 0;
    const int e = entryOf(column, row);
    if (e < 0 || !parseColumn(column, &kind, &group)) return {};
    if (kind != QLatin1String("AA") && kind != QLatin1String("Count")) return {};
    const QString typed = value.trimmed();
    QString letter;
    qint64 count = 0;
    if (kind == QLatin1String("AA")) {
        letter = typed.toUpper();
        const bool ok = letter.size() == 1 &&
                        ((letter[0] >= QLatin1Char('A') && letter[0] <= QLatin1Char('Z')) || letter[0] == '*');
        if (!ok) return QStringLiteral("codonAANotLetter");
    } else {
        bool ok = false;
        count = typed.toLongLong(&ok);
        // toLongLong also takes a sign, so the digits are checked separately: +5 is refused
        // although it parses.
        const bool digits =
            !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digits || count < 0 || count > kMaxCount) return QStringLiteral("codonCountNotWhole");
    }
    // The built-in tables are never changed: the edit goes into a copy.
    if (codonComboIndex < 2) codonSave();
    // codonSave has moved gTempTable to the copy, so the index and the reference are taken only
    // now; a reference taken earlier could dangle once the array has grown.
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return {};
    CodonTableDic& t = gTempArray[size_t(gTempTable)];
    if (kind == QLatin1String("AA")) {
        while (t.AA.size() < 64)
            t.AA << QStringLiteral("*");
        t.AA[e] = letter;
    } else {
        if (t.Count.size() < 64) t.Count.resize(64, 0);
        t.Count[size_t(e)] = count;
    }
    codonTableChanged();
    return {};
}

QString Layout::renameTable(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) return QStringLiteral("codonNameEmpty");
    for (qint64 i = 0; i < qint64(gTempArray.size()); ++i)
        if (i != gTempTable && gTempArray[size_t(i)].Name == name) return QStringLiteral("codonNameTaken");
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return {};
    // Typing the present name again ends here, before a built-in table would be copied for
    // nothing.
    if (gTempArray[size_t(gTempTable)].Name == name) return {};
    // A built-in table keeps its name: the copy takes the new one.
    if (codonComboIndex < 2) codonSave();
    gTempArray[size_t(gTempTable)].Name = name;
    codonComboItems[qsizetype(gTempTable)] = name;
    return {};
}

void Layout::selectedTableChanged(qint64 index) {
    if (index < 0 || index >= qint64(gTempArray.size())) return;
    // The edited texts belong to the old selection and must be stored while gTempTable still
    // points at it.
    _saveTexts();
    gTempTable = index;
    codonComboIndex = index;
    _loadTexts();
    codonTableChanged();
    codonDeleteEnabled = index >= 2;
}

void Layout::codonTableChanged() {
    codonTotalText = QString::number(codonTotal());
}

void Layout::codonSave() {
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return;
    CodonTableDic copy = gTempArray[size_t(gTempTable)];
    // Tables are merged by name when documents open: a copy gets a name of its own.
    const QString base = QStringLiteral("Copy of %1").arg(copy.Name);
    QString name = base;
    // The first copy of a table X is named Copy of X, the next Copy of X 2, then Copy of X 3.
    for (int n = 2; codonComboItems.contains(name); ++n)
        name = base + QStringLiteral(" %1").arg(n);
    copy.Name = name;
    gTempArray.push_back(std::move(copy));
    codonComboItems << name;
    gTempTable = qint64(gTempArray.size()) - 1;
    codonComboIndex = gTempTable;
    codonDeleteEnabled = true;
    codonTableChanged();
}

void Layout::codonDelete() {
    if (gTempArray.size() < 2 || gTempTable < 2 || gTempTable >= qint64(gTempArray.size())) return;
    // The texts on show belong to the deleted table, so they are not saved; _loadTexts replaces
    // them with those of table 0.
    gTempArray.erase(gTempArray.begin() + gTempTable);
    codonComboItems.removeAt(qsizetype(gTempTable));
    gTempTable = 0;
    codonComboIndex = 0;
    _loadTexts();
    codonTableChanged();
    codonDeleteEnabled = codonComboIndex > 1;
}

void Layout::codonOk() {
    // changeWillOccur hands the document's factors to the undo history, so it has to come before
    // _setFactors.
    m_document.changeWillOccur();
    _saveTexts();
    gCodonTable = gTempTable;
    gCodonTableArray = gTempArray;
    _setFactors();
    m_document.changeHadOccur();
    if (reDrawView) reDrawView();
}

void Layout::_copyArrayAndSetComboBox() {
    gTempArray = gCodonTableArray;
    codonComboItems.clear();
    for (const CodonTableDic& t : gTempArray)
        codonComboItems << t.Name;
    codonComboIndex = gTempTable < qint64(gTempArray.size()) ? gTempTable : -1;
}

void Layout::_loadTexts() {
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) {
        codonStartText.clear();
        codonMemoText.clear();
        return;
    }
    codonStartText = gTempArray[size_t(gTempTable)].Start;
    codonMemoText = gTempArray[size_t(gTempTable)].Memo;
}

void Layout::_saveTexts() {
    if (gTempTable < 0 || gTempTable >= qint64(gTempArray.size())) return;
    CodonTableDic& t = gTempArray[size_t(gTempTable)];
    t.Start = codonStartText;
    t.Memo = codonMemoText;
}
