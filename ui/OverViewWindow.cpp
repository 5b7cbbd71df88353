/*
 * Shows the document's rows in a table, each with its name and a small picture, and lets the user
 * rename, reorder and turn them round. The window owns the view object m_over; the model reads
 * names and pictures from it and passes edits and drops on to it. Two callbacks lead from the
 * model back to the window, one to show an error and one to select the rows just moved. When the
 * document changes, a visible table is reloaded, with the selected row numbers kept. Printing and
 * export use one picture of the whole table.
 */
#include "ui/OverViewWindow.h"

#include "document/DocumentExport.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/AlignmentPainter.h"
#include "ui/EpsExport.h"
#include "ui/ExportSheet.h"
#include "ui/PagePrinter.h"
#include "views/MyView.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kRowType = QStringLiteral("application/x-alignarix-row");
}

OverViewModel::OverViewModel(OverViewView& over, QObject* parent) : QAbstractTableModel(parent), m_over(over) {}

void OverViewModel::reloadData() {
    // A reset makes the views read everything again and clears their selection, so callers that
    // want to keep it must restore it.
    beginResetModel();
    endResetModel();
}

int OverViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_over.numberOfRows());
}

int OverViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant OverViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? tr("Name") : tr("Picture");
}

QPixmap OverViewModel::picture(int row) const {
    QPixmap pixmap(kPictWidth, kRowHeight);
    pixmap.fill(Qt::white);
    DrawList list;
    // Null for the scale row, whose picture is drawn through the same call with a null pointer.
    const SequencePtr s = m_over.sequenceAt(row);
    // The picture starts 10 points into the cell.
    m_over._strokePath(s.get(), kPictWidth, kRowHeight, QPointF(10, 0), list);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    AlignmentPainter ap(m_metrics, Font{});
    ap.setFlip(kRowHeight, 0, 0);
    ap.paint(painter, list);
    return pixmap;
}

QVariant OverViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The edit role returns the name as well, so that the cell's editor opens with the present
    // name in it.
    if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) return m_over.nameAt(index.row());
    // The picture is drawn anew at each request and not kept, so it follows the width setting
    // after a plain reload.
    if (index.column() == 1 && role == Qt::DecorationRole) return picture(index.row());
    if (index.column() == 1 && role == Qt::SizeHintRole) return QSize(kPictWidth, kRowHeight);
    return {};
}

bool OverViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !m_over.sequenceAt(index.row())) return false;
    // rename answers with the key of an error message, or with an empty string when the name was
    // taken. On an error no change is announced and the cell keeps showing what nameAt returns.
    const QString key = m_over.rename(index.row(), value.toString());
    if (!key.isEmpty()) {
        if (alert) alert(key);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags OverViewModel::flags(const QModelIndex& index) const {
    // Only the root takes drops, the rows themselves do not, so a drag can land between rows but
    // not on one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    // The scale row is no sequence: it can be neither renamed nor moved.
    if (!m_over.sequenceAt(index.row())) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

QStringList OverViewModel::mimeTypes() const {
    return {kRowType};
}

QMimeData* OverViewModel::mimeData(const QModelIndexList& indexes) const {
    QList<qint64> rows;
    // A selected row comes with an index for each of its two columns: cells of rows 5, 5, 2 and 2
    // give 5 and 2, sorted below to 2 and 5. The rows therefore travel in table order, whatever
    // order they were clicked in.
    for (const QModelIndex& i : indexes)
        if (!rows.contains(i.row())) rows << i.row();
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Which table the rows come from: drops from other tables or documents are refused.
    out << QCoreApplication::applicationPid() << quintptr(this) << rows;
    auto* data = new QMimeData;
    data->setData(kRowType, bytes);
    return data;
}

bool OverViewModel::ours(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRowType)) return false;
    QDataStream in(data->data(kRowType));
    qint64 pid = 0;
    quintptr source = 0;
    in >> pid >> source;
    // The address alone could occur in another process as well, so the process number must match
    // too. Data that is too short sets the stream's status and is refused.
    return in.status() == QDataStream::Ok && pid == QCoreApplication::applicationPid() && source == quintptr(this);
}

bool OverViewModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                    const QModelIndex& parent) const {
    // The row is the gap to insert at: with 4 sequences, 0 to 4 are accepted, 4 being the place
    // after the last. Qt passes -1 for a drop that is not between rows, and that is refused.
    return ours(data) && !parent.isValid() && row >= 0 && row <= int(m_over.sequenceCount());
}

bool OverViewModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // The fields are read in the order mimeData wrote them; process and address were checked above
    // and are read here only to reach the rows.
    QDataStream in(data->data(kRowType));
    qint64 pid = 0;
    quintptr source = 0;
    QList<qint64> rows;
    in >> pid >> source >> rows;
    const auto moved = m_over.acceptDrop(std::vector<qint64>(rows.begin(), rows.end()), row, false);
    if (!moved) return false;
    // The reset comes before the callback, as it would otherwise clear the selection that the
    // callback makes.
    reloadData();
    if (movedRows) movedRows(int(moved->first), int(moved->second));
    // The rows are moved here already: the view must not remove the dragged ones.
    return false;
}

OverViewWindow::OverViewWindow(MyDocument* document, const MyView* myView, QWidget* parent)
    : QDialog(parent), m_document(document) {
    setObjectName(QStringLiteral("overViewWindow"));
    setWindowTitle(tr("Overview"));
    setWindowModality(Qt::WindowModal);
    // The view object gets its document before the model and the table start asking it for rows.
    m_over.setFactorDic(document, myView);
    m_model = new OverViewModel(m_over, this);
    m_model->alert = [this](const QString& key) {
        AlertRequest r;
        r.parent = this;
        r.message = Messages::text(key);
        runAlert(r);
    };

    auto* layout = new QVBoxLayout(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("overViewTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->setDragDropOverwriteMode(false);
    m_table->verticalHeader()->setDefaultSectionSize(OverViewModel::kRowHeight + 2);
    m_table->verticalHeader()->hide();
    m_table->setIconSize(QSize(OverViewModel::kPictWidth, OverViewModel::kRowHeight));
    m_table->horizontalHeader()->resizeSection(0, 160);
    m_table->horizontalHeader()->resizeSection(1, OverViewModel::kPictWidth + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    m_model->movedRows = [this](int first, int last) {
        // From the first moved row's name to the last one's picture, so that whole rows are
        // selected.
        QItemSelection s(m_model->index(first, 0), m_model->index(last, 1));
        m_table->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    };
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OverViewWindow::tableViewSelectionDidChange);
    // A selection model is cleared by a reset without emitting selectionChanged, so the button's
    // state would go stale if the reset were not watched as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &OverViewWindow::tableViewSelectionDidChange);

    auto* controls = new QHBoxLayout;
    m_changeDirection = new QPushButton(tr("Direction"), this);
    m_changeDirection->setObjectName(QStringLiteral("changeDirectionButton"));
    m_changeDirection->setEnabled(false);
    connect(m_changeDirection, &QPushButton::clicked, this, [this] {
        // Reloaded only when changeDirection reports success.
        if (m_over.changeDirection(selectedRows())) reloadData();
    });
    m_widthSlider = new QSlider(Qt::Horizontal, this);
    m_widthSlider->setObjectName(QStringLiteral("widthSlider"));
    m_widthSlider->setRange(1, 9);
    // Set before the signal is connected, so that opening the window neither writes the width back
    // nor reloads the table.
    m_widthSlider->setValue(int(m_over.ws));
    m_widthSlider->setMaximumWidth(120);
    connect(m_widthSlider, &QSlider::valueChanged, this, [this](int v) {
        m_over.ws = v;
        reloadData();
    });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("endOverWindow"));
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    controls->addWidget(m_changeDirection);
    controls->addWidget(new QLabel(tr("Width"), this));
    controls->addWidget(m_widthSlider);
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printOverView"));
    connect(print, &QPushButton::clicked, this, [this] {
        QSizeF size;
        // A statement of its own, because it also fills in the size that the next call needs.
        const DrawList list = picture(&size);
        printCompanionPicture(this, *m_document, list, size,
                              m_document->factorDic().gAttributeDic.NSFont.value_or(Font{}));
    });
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportOverView"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // setView: the whole table as one picture; the sheet closes, then it is written.
        QSizeF size;
        const DrawList list = picture(&size);
        const Font font = m_document->factorDic().gAttributeDic.NSFont.value_or(Font{});
        // The picture and the font are taken while the sheet is still open. After this the parent
        // window, not the closed sheet, carries the export.
        done(0);
        exportPicture(parentWidget(), *m_document, ExportTag::Overview, [&](const QString& path, QString* error) {
            return writePictureEps(list, size, font, path, error);
        });
    });
    controls->addStretch(1);
    controls->addWidget(exportButton);
    controls->addWidget(print);
    controls->addWidget(close);
    layout->addLayout(controls);
    resize(760, 420);

    // The table follows the document while it shows; queued, so that a rename finishes its edit first.
    connect(
        document, &MyDocument::changeOccurred, this,
        [this] {
            // A hidden table is left alone, as showOverViewWindow reloads it before it is shown
            // again.
            if (isVisible()) reloadData();
        },
        Qt::QueuedConnection);
    connect(
        document, &MyDocument::factorDicReplaced, this,
        [this] {
            if (isVisible()) reloadData();
        },
        Qt::QueuedConnection);
}

void OverViewWindow::showOverViewWindow() {
    reloadData();
    if (!isVisible()) open();
}

void OverViewWindow::reloadData() {
    // Read before the reset clears the selection. Rows are kept by number, not by sequence: with 2
    // and 7 selected and 5 rows left, only row 2 is selected again.
    const std::vector<qint64> keep = selectedRows();
    m_model->reloadData();
    for (qint64 r : keep)
        if (r < m_model->rowCount())
            m_table->selectionModel()->select(m_model->index(int(r), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<qint64> OverViewWindow::selectedRows() const {
    std::vector<qint64> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model lists rows in no promised order; callers get them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OverViewWindow::tableViewSelectionDidChange() {
    bool any = false;
    // A row without a sequence does not count, so the direction button is enabled only if there is
    // at least one sequence to turn.
    for (qint64 r : selectedRows())
        any = any || m_over.sequenceAt(r);
    m_changeDirection->setEnabled(any);
}

DrawList OverViewWindow::picture(QSizeF* size) const {
    DrawList list;
    QtTextMetrics metrics;
    // Appends the drawing to the list and writes its full extent to size; cell width and row
    // height are those of the table, so paper and screen agree in scale.
    m_over.setView(OverViewModel::kPictWidth, OverViewModel::kRowHeight, metrics, list, size);
    return list;
}
