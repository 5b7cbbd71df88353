#include "ui/library/SortboxWindow.h"

#include "library/DupliCheck.h"
#include "library/SortboxMessages.h"
#include "ui/Alert.h"
#include "ui/library/LogicWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QTableView* makeTable(QWidget* parent, QAbstractItemModel* model) {
    auto* t = new QTableView(parent);
    t->setModel(model);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setDragEnabled(true);
    t->setAcceptDrops(true);
    t->setDropIndicatorShown(true);
    t->setDragDropMode(QAbstractItemView::DragDrop);
    t->setDefaultDropAction(Qt::CopyAction);
    t->setDragDropOverwriteMode(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setSectionsClickable(true);
    t->verticalHeader()->setDefaultSectionSize(20);
    return t;
}
} // namespace

SortboxWindow::SortboxWindow(Sortbox& box, QWidget* parent)
    : QDialog(parent), m_box(box), m_groupModel(new SortboxTableModel(box, Sortbox::GroupTable, this)),
      m_itemModel(new SortboxTableModel(box, Sortbox::ItemTable, this)) {
    setObjectName(QStringLiteral("sortboxWindow"));
    setWindowTitle(sortboxText(QStringLiteral("Sortbox")));
    m_groupModel->setPartner(m_itemModel);
    m_itemModel->setPartner(m_groupModel);
    auto* layout = new QVBoxLayout(this);

    m_modeZeroRow = new QWidget(this);
    auto* search = new QHBoxLayout(m_modeZeroRow);
    search->setContentsMargins(0, 0, 0, 0);
    m_searchField = new QLineEdit(m_modeZeroRow);
    m_searchField->setPlaceholderText(tr("Search"));
    m_searchMenu = new QComboBox(m_modeZeroRow);
    m_searchMenu->addItem(tr("Items"), 1);
    m_searchMenu->addItem(tr("Groups"), 2);
    m_ignoreCase = new QCheckBox(tr("Ignore case in sorting"), m_modeZeroRow);
    m_dupli = new QPushButton(tr("Check Duplicates"), m_modeZeroRow);
    search->addWidget(m_searchField, 1);
    search->addWidget(m_searchMenu);
    search->addWidget(m_ignoreCase);
    search->addWidget(m_dupli);
    layout->addWidget(m_modeZeroRow);

    auto* tables = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_groupView = makeTable(this, m_groupModel);
    m_groupView->setObjectName(QStringLiteral("groupView"));
    left->addWidget(m_groupView, 1);
    auto* groupButtons = new QHBoxLayout;
    m_addGroup = new QPushButton(QStringLiteral("+"), this);
    m_removeGroup = new QPushButton(QStringLiteral("-"), this);
    m_logic = new QPushButton(tr("Logic..."), this);
    groupButtons->addWidget(m_addGroup);
    groupButtons->addWidget(m_removeGroup);
    groupButtons->addWidget(m_logic);
    groupButtons->addStretch(1);
    left->addLayout(groupButtons);
    auto* right = new QVBoxLayout;
    m_tableView = makeTable(this, m_itemModel);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    right->addWidget(m_tableView, 1);
    auto* itemButtons = new QHBoxLayout;
    m_addItem = new QPushButton(QStringLiteral("+"), this);
    m_removeItem = new QPushButton(QStringLiteral("-"), this);
    m_allYES = new QPushButton(tr("All Yes"), this);
    m_allNO = new QPushButton(tr("All No"), this);
    itemButtons->addWidget(m_addItem);
    itemButtons->addWidget(m_removeItem);
    itemButtons->addWidget(m_allYES);
    itemButtons->addWidget(m_allNO);
    itemButtons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setDefault(true);
    itemButtons->addWidget(m_cancel);
    itemButtons->addWidget(m_ok);
    right->addLayout(itemButtons);
    tables->addLayout(left, 2);
    tables->addLayout(right, 3);
    layout->addLayout(tables, 1);
    resize(760, 460);

    // The library's own undo and redo, also while the document's menus are blocked; next and previous match.
    const auto key = [this](QList<QKeySequence> keys, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, run);
        addAction(a);
    };
    key({QKeySequence::Undo}, [this] { myUndo(); });
    key({QKeySequence::Redo, QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}, [this] { myRedo(); });
    key({QKeySequence::FindNext}, [this] { performFindPanelAction(2); });
    key({QKeySequence::FindPrevious}, [this] { performFindPanelAction(3); });

    connect(m_addGroup, &QPushButton::clicked, this, [this] { itemChange(true, 0); });
    connect(m_removeGroup, &QPushButton::clicked, this, [this] { itemChange(true, 1); });
    connect(m_addItem, &QPushButton::clicked, this, [this] { itemChange(false, 0); });
    connect(m_removeItem, &QPushButton::clicked, this, [this] { itemChange(false, 1); });
    connect(m_logic, &QPushButton::clicked, this, &SortboxWindow::showLogicWindow);
    connect(m_dupli, &QPushButton::clicked, this, &SortboxWindow::checkDuplicate);
    connect(m_allYES, &QPushButton::clicked, this, [this] {
        m_box.allYesOrNo(true);
        reloadData();
    });
    connect(m_allNO, &QPushButton::clicked, this, [this] {
        m_box.allYesOrNo(false);
        reloadData();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_searchField, &QLineEdit::returnPressed, this, &SortboxWindow::updateFilter);
    connect(m_searchMenu, qOverload<int>(&QComboBox::activated), this, [this](int) {
        m_box.searchCategory = m_searchMenu->currentData().toInt();
        updateFilter();
    });
    for (SortboxTableModel* m : {m_groupModel, m_itemModel}) {
        connect(m, &SortboxTableModel::alert, this, [this](const SortboxAlert& a) { alert(a); });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { Q_EMIT libraryChanged(); });
    }
    connect(m_groupModel, &SortboxTableModel::dropped, this, [this](int first, int) { selectGroupRow(first); });
    connect(m_itemModel, &SortboxTableModel::dropped, this, &SortboxWindow::selectItemRows);
    connect(m_groupView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateUI(Sortbox::GroupTable); });
    connect(m_groupView, &QTableView::clicked, this, [this] { m_tableView->clearSelection(); });
    connect(m_tableView, &QTableView::clicked, this, &SortboxWindow::tableAction);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateUI(Sortbox::ItemTable); });
    for (QTableView* t : {m_groupView, m_tableView}) {
        SortboxTableModel* model = t == m_groupView ? m_groupModel : m_itemModel;
        connect(t->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, model](int column) {
            if (m_box.gMode == Sortbox::SequenceMode) return;
            model->sortColumn(column, m_ignoreCase->isChecked());
            selectGroupRow(m_box.currentGroupIndex());
        });
    }
    setMode(Sortbox::LibraryMode);
}

void SortboxWindow::setMode(qint64 mode) {
    m_box.setMode(mode);
    const bool sheet = m_box.gMode == Sortbox::SequenceMode;
    for (QWidget* w : {static_cast<QWidget*>(m_allYES), static_cast<QWidget*>(m_allNO), static_cast<QWidget*>(m_ok),
                       static_cast<QWidget*>(m_cancel)})
        w->setVisible(sheet);
    m_modeZeroRow->setVisible(!sheet);
    m_groupView->setSelectionMode(sheet ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWindowModality(sheet ? Qt::WindowModal : Qt::NonModal);
    reloadData();
}

void SortboxWindow::reloadData() {
    m_groupModel->reload();
    selectGroupRow(m_box.currentGroupIndex());
    updateUI(Sortbox::GroupTable);
}

std::optional<qsizetype> SortboxWindow::selectedGroupRow() const {
    const QModelIndexList rows = m_groupView->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return rows.front().row();
}

void SortboxWindow::selectGroupRow(qsizetype row) {
    if (row < 0) row = 0;
    const QModelIndex i = m_groupModel->index(int(row), 0);
    m_groupView->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_groupView->setCurrentIndex(i);
}

void SortboxWindow::selectItemRows(int first, int count) {
    QItemSelection s(m_itemModel->index(first, 0), m_itemModel->index(first + count - 1, 0));
    m_tableView->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SortboxWindow::updateUI(Sortbox::Table table) {
    if (table == Sortbox::GroupTable) {
        if (const auto row = selectedGroupRow(); row && m_box.currentGroupIndex() != *row) {
            m_box.setCurrentGroup(*row);
            m_itemModel->reload();
        }
    }
    const bool sheet = m_box.gMode == Sortbox::SequenceMode;
    const bool logic = m_box.gCurrentDic()->isLogic();
    m_addItem->setEnabled(!sheet && !logic);
    const bool allInSheet = sheet && m_box.gCurrentDic() == m_box.gAllDic();
    m_removeItem->setEnabled(!logic && !allInSheet && m_tableView->selectionModel()->hasSelection());
    const auto row = selectedGroupRow();
    m_removeGroup->setEnabled(row && *row > 0);
}

void SortboxWindow::tableAction(const QModelIndex& index) {
    if (m_box.gMode != Sortbox::SequenceMode || index.column() != 1) return;
    m_box.toggleShown(index.row());
    m_itemModel->reload();
    selectItemRows(index.row(), 1);
}

int SortboxWindow::alert(const SortboxAlert& a) {
    AlertRequest r;
    r.parent = this;
    r.title = sortboxText(QStringLiteral("Sortbox"));
    r.message = a.text;
    if (a.asksToConfirm) r.buttons = QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")};
    return runAlert(r);
}

void SortboxWindow::itemChange(bool groups, int tag) {
    if (tag == 0) {
        inputSheet(groups, false);
        return;
    }
    QTableView* view = groups ? m_groupView : m_tableView;
    std::vector<qsizetype> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty()) return;
    const Sortbox::Table table = groups ? Sortbox::GroupTable : Sortbox::ItemTable;
    if (const auto q = m_box.removalQuestion(table, rows)) {
        const int pressed = alert(*q);
        if (!q->asksToConfirm || pressed != 0) return;
    }
    view->clearSelection();
    m_box.removeRows(table, rows);
    reloadData();
}

void SortboxWindow::inputSheet(bool groups, bool keepFields) {
    if (!keepFields)
        for (QString& t : m_typed)
            t.clear();
    QDialog sheet(this);
    sheet.setWindowTitle(groups ? tr("New Group") : tr("New Item"));
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    auto* paste = new QRadioButton(tr("Paste from the clipboard (name, contents, memo by tabs)"), &sheet);
    auto* manual = new QRadioButton(tr("Type in"), &sheet);
    manual->setChecked(true);
    paste->setEnabled(!groups);
    layout->addWidget(paste);
    layout->addWidget(manual);
    auto* form = new QFormLayout;
    QLineEdit* cells[3];
    const QString labels[3] = {tr("Name"), tr("Contents"), tr("Memo")};
    for (int i = 0; i < 3; ++i) {
        cells[i] = new QLineEdit(m_typed[i], &sheet);
        form->addRow(labels[i], cells[i]);
    }
    cells[1]->setEnabled(!groups);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    cells[0]->setFocus();
    if (sheet.exec() != QDialog::Accepted) return;
    for (int i = 0; i < 3; ++i)
        m_typed[i] = cells[i]->text();
    if (groups) {
        if (const auto a = m_box.addGroup(m_typed[0], m_typed[2])) {
            alert(*a);
            if (a->key == QLatin1String("Name!nil")) inputSheet(true, true);
            return;
        }
        reloadData();
        return;
    }
    if (paste->isChecked()) {
        const QString text = QApplication::clipboard()->text();
        if (text.isEmpty()) return;
        for (const SortboxAlert& a : m_box.pasteItems(text))
            alert(a);
        reloadData();
        return;
    }
    if (const auto a = m_box.addItem(m_typed[0], m_typed[1], m_typed[2])) {
        alert(*a);
        if (a->key == QLatin1String("Input!nil")) inputSheet(false, true);
        return;
    }
    reloadData();
    const int last = m_itemModel->rowCount() - 1;
    selectItemRows(last, 1);
}

void SortboxWindow::showLogicWindow() {
    LogicWindow window(m_box.myLogic(), this);
    window.setGroups(m_box.gGroupDicArray());
    if (window.exec() == QDialog::Accepted) reloadData();
}

void SortboxWindow::checkDuplicate() {
    DupliCheck check(m_box);
    auto q = check.checkDuplicate();
    while (q) {
        AlertRequest r;
        r.parent = this;
        r.title = sortboxText(QStringLiteral("Sortbox"));
        const auto describe = [](const LibraryDicPtr& d, const QString& groups) {
            return tr("Name: %1\nContents: %2\nMemo: %3\nGroups: %4")
                .arg(d->Name, d->Contents.value_or(QString()), d->Memo.value_or(QString()), groups);
        };
        r.message = tr("These two items are duplicates with different memos. Which one goes?");
        r.detail = tr("First (later in All):\n%1\n\nSecond (earlier):\n%2")
                       .arg(describe(q->a, q->groupsOfA), describe(q->b, q->groupsOfB));
        r.buttons = QStringList{tr("Remove First"), tr("Remove Second"), tr("Stop")};
        q = check.endCheckDuplicate(runAlert(r));
    }
    QString text = check.finishText();
    if (check.giDupliCount() > 0) {
        if (const auto problem = writeDupliCheckLog(dupliCheckLogPath(), check.gMString()))
            text += QStringLiteral("\n") + problem->text;
    }
    alert({QString(), text});
    reloadData();
}

void SortboxWindow::updateFilter() {
    const bool groups = m_box.searchCategory == 2;
    const qsizetype row = m_box._searchTermIn(m_searchField->text(),
                                              groups ? Sortbox::SearchList::Groups : Sortbox::SearchList::Current, 1);
    if (row < 0) return;
    if (groups) {
        selectGroupRow(row);
    } else {
        selectItemRows(int(row), 1);
        m_tableView->scrollTo(m_itemModel->index(int(row), 0));
    }
}

void SortboxWindow::performFindPanelAction(int tag) {
    if (tag != 2 && tag != 3) {
        updateFilter();
        return;
    }
    const qsizetype row = m_box._searchTermIn(m_searchField->text(), Sortbox::SearchList::Keep, tag == 2 ? 1 : -1);
    if (row < 0) return;
    if (m_box.searchesGroups()) {
        selectGroupRow(row);
    } else {
        selectItemRows(int(row), 1);
        m_tableView->scrollTo(m_itemModel->index(int(row), 0));
    }
}

void SortboxWindow::myUndo() {
    if (m_box.myUndo()) reloadData();
}

void SortboxWindow::myRedo() {
    if (m_box.myRedo()) reloadData();
}
