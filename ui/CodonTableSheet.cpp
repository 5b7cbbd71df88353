/*
 * Shows and edits a codon table in a dialog whose working state lives in Layout. The table model
 * reads and writes cells by column identifier and row, and reports the outcome through its refused
 * and edited signals. The sheet's other controls change Layout directly, and loadState then copies
 * Layout back into the widgets. OK calls codonOk while cancelling does not, and either way the
 * document window takes over its data again on closing.
 */
#include "ui/CodonTableSheet.h"

#include "document/Layout.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

// Keeps a reference, so the layout must outlive the model.
CodonTableModel::CodonTableModel(Layout& layout, QObject* parent) : QAbstractTableModel(parent), m_layout(layout) {}

// Sixteen names in four groups: Seq, AA, Count, Freq, then Seq2 to Freq4, so column 5 is "AA2".
// They are the keys for Layout's cell access, and the code that uses a column modulo 4 depends on
// this order.
const QStringList& CodonTableModel::columnIdentifiers() {
    static const QStringList ids = [] {
        QStringList l;
        for (const char* group : {"", "2", "3", "4"})
            for (const char* kind : {"Seq", "AA", "Count", "Freq"})
                l << QLatin1String(kind) + QLatin1String(group);
        return l;
    }();
    return ids;
}

int CodonTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : Layout::numberOfRowsInTableView();
}

int CodonTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant CodonTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QString& id = columnIdentifiers()[index.column()];
    // The edit role returns the same text as the display role, so an editor opens with what the
    // cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_layout.objectValue(id, index.row());
    if (role == Qt::TextAlignmentRole) {
        // A prefix test covers all four groups, such as "Seq" and "Seq3".
        const bool centred = id.startsWith(QLatin1String("Seq")) || id.startsWith(QLatin1String("AA"));
        return int((centred ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    }
    return {};
}

QVariant CodonTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{tr("Codon"), tr("AA"), tr("Count"), tr("Freq")};
    // The titles repeat for each group: section 6 gives 6 % 4 = 2, the count title.
    return titles[section % 4];
}

Qt::ItemFlags CodonTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // value() returns an empty string for the column -1 of an invalid index, where operator[]
    // would be out of range.
    const QString& id = columnIdentifiers().value(index.column());
    // Only amino acids and counts can be typed; codons and frequencies are display only.
    if (id.startsWith(QLatin1String("AA")) || id.startsWith(QLatin1String("Count"))) f |= Qt::ItemIsEditable;
    return f;
}

bool CodonTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString& id = columnIdentifiers()[index.column()];
    // An unchanged value ends here, so closing an editor without a change emits neither refused
    // nor edited.
    if (value.toString() == m_layout.objectValue(id, index.row())) return false;
    // An empty key means the value was accepted; otherwise it names the message, and the model is
    // not reset.
    const QString key = m_layout.setObjectValue(value.toString(), id, index.row());
    if (!key.isEmpty()) {
        Q_EMIT refused(key);
        return false;
    }
    reload(); // the per mille column follows the total
    Q_EMIT edited();
    return true;
}

// Makes the views read every cell again. A reset also drops the selection and the current cell.
void CodonTableModel::reload() {
    beginResetModel();
    endResetModel();
}

CodonTableSheet::CodonTableSheet(Layout& layout, MyDocumentWindow* window)
    : QDialog(window), m_layout(layout), m_window(window) {
    setObjectName(QStringLiteral("codonWindow"));
    setWindowTitle(tr("Codon Table"));
    setWindowModality(Qt::WindowModal);
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("codonComboBox"));
    m_combo->setEditable(true);
    // Stops Enter from adding the typed text as a new entry; a typed name goes through nameTyped
    // instead.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(260);
    m_saveButton = new QPushButton(tr("Copy"), this);
    m_saveButton->setObjectName(QStringLiteral("codonSaveButton"));
    m_deleteButton = new QPushButton(tr("Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("codonDeleteButton"));
    bar->addWidget(new QLabel(tr("Table:"), this));
    bar->addWidget(m_combo, 1);
    bar->addWidget(m_saveButton);
    bar->addWidget(m_deleteButton);
    top->addLayout(bar);

    m_model = new CodonTableModel(layout, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("codonTable"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Widths repeat per group: 44 for codon and amino acid, 64 for the count, 52 for the
    // frequency.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, c % 4 == 2 ? 64 : c % 4 == 3 ? 52 : 44);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // With both scroll bars off, the whole table has to fit: 4 * 204 + 12 = 828 wide and 16 * 20 +
    // 28 = 348 high. A new column width or row height has to be repeated here.
    m_table->setMinimumSize(4 * (44 + 44 + 64 + 52) + 12, 16 * 20 + 28);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->addWidget(m_table, 1);

    auto* facts = new QHBoxLayout;
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("codonTotalText"));
    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("codonStartText"));
    facts->addWidget(new QLabel(tr("Total codons:"), this));
    facts->addWidget(m_total);
    facts->addSpacing(20);
    facts->addWidget(new QLabel(tr("Start codons:"), this));
    facts->addWidget(m_start, 1);
    top->addLayout(facts);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("codonMemoText"));
    m_memo->setMaximumHeight(80);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->addWidget(m_memo);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("codonOk"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    top->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] { endCodonWindow(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { endCodonWindow(1); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        m_layout.codonSave();
        loadState();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        m_layout.codonDelete();
        loadState();
    });
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_layout.selectedTableChanged(index);
        loadState();
    });
    // editingFinished also comes when the field merely loses focus, so nameTyped must cope with an
    // unchanged name.
    connect(m_combo->lineEdit(), &QLineEdit::editingFinished, this, &CodonTableSheet::nameTyped);
    // textEdited fires for typing only, whereas the memo's textChanged below also fires for
    // setPlainText.
    connect(m_start, &QLineEdit::textEdited, this, [this](const QString& t) { m_layout.codonStartText = t; });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { m_layout.codonMemoText = m_memo->toPlainText(); });
    connect(m_model, &CodonTableModel::refused, this, &CodonTableSheet::alert);
    // One accepted cell can alter the total, so the whole state is loaded again.
    connect(m_model, &CodonTableModel::edited, this, &CodonTableSheet::loadState);
}

void CodonTableSheet::showSheet() {
    // Loaded at each opening, so the widgets start from what Layout holds now.
    loadState();
    open();
}

// 0 confirms and 1 cancels. The result is thus the reverse of QDialog's usual codes, where
// Accepted is 1 and Rejected is 0.
void CodonTableSheet::endCodonWindow(int tag) {
    if (tag == 0) m_layout.codonOk();
    hide();
    setResult(tag);
    m_window->setFactorDicToClasses();
}

// Escape and the title bar's close count as Cancel, so codonOk is not called.
void CodonTableSheet::reject() {
    endCodonWindow(1);
}

void CodonTableSheet::loadState() {
    {
        // Keeps the loading from being taken for input: an unblocked setPlainText would write the
        // memo back to Layout. The blockers end with this scope.
        const QSignalBlocker a(m_combo), b(m_start), c(m_memo);
        m_combo->clear();
        m_combo->addItems(m_layout.codonComboItems);
        m_combo->setCurrentIndex(int(m_layout.codonComboIndex));
        m_start->setText(m_layout.codonStartText);
        // Setting equal text would still move the cursor to the start and clear the undo history,
        // and loadState runs after every accepted cell edit.
        if (m_memo->toPlainText() != m_layout.codonMemoText) m_memo->setPlainText(m_layout.codonMemoText);
    }
    m_total->setText(m_layout.codonTotalText);
    m_deleteButton->setEnabled(m_layout.codonDeleteEnabled);
    m_model->reload();
}

// Takes a message key, not the text itself, and shows the alert over this sheet.
void CodonTableSheet::alert(const QString& key) {
    AlertRequest r;
    r.parent = this;
    r.message = layoutText(key);
    runAlert(r);
}

void CodonTableSheet::nameTyped() {
    const QString typed = m_combo->lineEdit()->text();
    // The current table's own name needs no renaming. With a negative index no table is selected,
    // and any text goes on to renameTable.
    if (m_layout.codonComboIndex >= 0 && typed == m_layout.codonComboItems.value(qsizetype(m_layout.codonComboIndex)))
        return;
    const QString key = m_layout.renameTable(typed);
    if (!key.isEmpty()) alert(key);
    // Runs after a refusal too, so the field goes back to the name that Layout holds.
    loadState();
}
