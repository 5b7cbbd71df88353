/*
 * Shows the hits of a search as a table and as a drawn overview, and turns chosen hits into boxes
 * or find results in the document. Both displays read one FindView, whose gFindArray is the
 * filtered and sorted list; a table row is an index into it. The table's selection model holds the
 * choice: a click in the overview changes that selection, and the selectionChanged handler copies
 * it back to the overview as flags. Whenever the list changes, reloadTable must follow, because
 * old row numbers then mean other hits.
 */
#include "ui/find/FindViewWindow.h"

#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "platform/TextFile.h"
#include "ui/Alert.h"
#include "ui/BoxControls.h"
#include "ui/ColorConversion.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The tag serves as the button's id and as the groupFindMatrix value. The title is only marked for
// translation here; buildControls translates it with tr.
struct FilterCell {
    int tag;
    const char* title;
};
// The tags need not be consecutive. _upDateUI treats 9 apart: rows listed under it cannot become
// boxes or find results.
const FilterCell kFilters[] = {
    {0, QT_TRANSLATE_NOOP("FindViewWindow", "All hits")},
    {1, QT_TRANSLATE_NOOP("FindViewWindow", "Items hit once")},
    {2, QT_TRANSLATE_NOOP("FindViewWindow", "Items hit more than once")},
    {3, QT_TRANSLATE_NOOP("FindViewWindow", "Hits in every sequence")},
    {4, QT_TRANSLATE_NOOP("FindViewWindow", "Items hit once in a sequence")},
    {9, QT_TRANSLATE_NOOP("FindViewWindow", "Items not found")},
};

// The style hint makes Qt choose another fixed-pitch font where Courier is absent, so that the
// match lines stay aligned column by column.
QFont courier() {
    QFont f(QStringLiteral("Courier"), 14);
    f.setStyleHint(QFont::Monospace);
    return f;
}

QRectF rectOf(const FindView::Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

} // namespace

// ---- overview ----

FindViewOverview::FindViewOverview(MyDocumentWindow* window, FindView& view, QWidget* parent)
    : QWidget(parent), m_window(window), m_view(view) {
    setObjectName(QStringLiteral("findViewOverview"));
    setMinimumSize(400, 160);
}

// Computed anew at each call from the widget's size and the selection flags, so painting and
// clicking work on the same shapes. Inside this class the name hides QWidget::geometry().
FindView::OverviewGeometry FindViewOverview::geometry() const {
    MyDocument* doc = m_window->document();
    return m_view.overview(width(), height(), selected, [doc](qint64 p) { return doc->boxDisplayMatrix(p); });
}

void FindViewOverview::paintEvent(QPaintEvent*) {
    const FactorDic& d = m_window->document()->factorDic();
    const FindView::OverviewGeometry g = geometry();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, height()); // y up, as the geometry is computed
    p.scale(1, -1);
    p.fillRect(rectOf(g.frame), Qt::white);
    p.setPen(Qt::black);
    // Half a pixel inwards on each side, so that the one-pixel line falls inside the frame: a
    // frame from 0 to 400 is drawn from 0.5 to 399.5.
    p.drawRect(rectOf(g.frame).adjusted(0.5, 0.5, -0.5, -0.5));
    for (const FindView::Rect& bar : g.bars)
        p.drawRect(rectOf(bar));
    for (const FindView::OverviewBox& b : g.boxes) {
        const QColor c = qColorFromColor(b.color);
        if (b.filled) {
            p.fillRect(rectOf(b.rect), c);
        } else {
            // This pen stays set for the boxes that follow; the triangles below set their own.
            p.setPen(c);
            p.drawRect(rectOf(b.rect));
        }
    }
    // The triangles are gathered by colour, so each path needs its pen set once, and the drawing
    // order is fixed: complementary, then forward, then the chosen ones filled on top. A selected
    // triangle is in two paths, that of its direction and chosen.
    QPainterPath forward, complementary, chosen;
    for (const FindView::Triangle& t : g.triangles) {
        QPainterPath tri;
        // With centerY 50 and size 8 the upright side runs from 54 to 46 at sideX, and the tip
        // lies at height 50 at tipX.
        tri.moveTo(t.sideX, t.centerY + t.size / 2);
        tri.lineTo(t.tipX, t.centerY);
        tri.lineTo(t.sideX, t.centerY - t.size / 2);
        tri.closeSubpath();
        (t.forward ? forward : complementary).addPath(tri);
        if (t.selected) chosen.addPath(tri);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(qColorFromColor(d.gFindColorR), 1));
    p.drawPath(complementary);
    p.setPen(QPen(qColorFromColor(d.gFindColorF), 1));
    p.drawPath(forward);
    const QColor sel = qColorFromColor(d.gSelectedColor);
    p.setPen(sel);
    p.setBrush(sel);
    p.drawPath(chosen);
}

void FindViewOverview::mouseReleaseEvent(QMouseEvent* event) {
#if QT_VERSION_MAJOR >= 6
    const QPointF at = event->position();
#else
    const QPointF at = event->localPos();
#endif
    // The mouse's y runs down while the geometry's runs up: in a widget 160 high, a click at y 40
    // is looked up at 120.
    const std::vector<size_t> rows = geometry().rowsAt(at.x(), height() - at.y());
    if (clicked) clicked(rows);
}

// ---- sheet ----

FindViewWindow::FindViewWindow(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("FindView"));
    setWindowTitle(tr("Find Results"));
    setWindowModality(Qt::WindowModal);
    buildControls();
    // Must come after buildControls, which creates m_overview.
    connect(window->document(), &MyDocument::boxDisplayChanged, m_overview, qOverload<>(&QWidget::update));
}

void FindViewWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);
    m_overview = new FindViewOverview(m_window, m_view, this);
    m_overview->clicked = [this](const std::vector<size_t>& rows) { overviewClicked(rows); };
    layout->addWidget(m_overview, 2);

    auto* filters = new QGridLayout;
    m_filter = new QButtonGroup(this);
    // Counts places in a grid three wide. The tag would not do: the sixth button has tag 9 but
    // belongs in row 1, column 2.
    int cell = 0;
    for (const FilterCell& c : kFilters) {
        auto* b = new QRadioButton(tr(c.title), this);
        m_filter->addButton(b, c.tag);
        filters->addWidget(b, cell / 3, cell % 3);
        ++cell;
    }
    m_filter->button(0)->setChecked(true);
    layout->addLayout(filters);
    m_hide = new QCheckBox(tr("Hide hits equal to a box"), this);
    layout->addWidget(m_hide);

    m_model = new FindViewTableModel(m_view, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("dpTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table, 3);

    auto* match = new QGridLayout;
    m_nameText = new QLabel(this);
    m_dpText = new QLabel(this);
    m_dpText2 = new QLabel(this);
    m_dpText3 = new QLabel(this);
    for (QLabel* l : {m_nameText, m_dpText, m_dpText2, m_dpText3}) {
        l->setFont(courier());
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_nameText->setMinimumWidth(200);
    match->addWidget(m_nameText, 0, 0, 3, 1);
    match->addWidget(m_dpText, 0, 1);
    match->addWidget(m_dpText2, 1, 1);
    match->addWidget(m_dpText3, 2, 1);
    match->setColumnStretch(1, 1);
    layout->addLayout(match);

    auto* buttons = new QHBoxLayout;
    m_delete = new QPushButton(tr("Clear Results"), this);
    m_save = new QPushButton(tr("Save CSV..."), this);
    m_findResult = new QPushButton(tr("Find Result"), this);
    m_makeBox = new QPushButton(tr("Make BOX"), this);
    m_close = new QPushButton(tr("Close"), this);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_findResult);
    buttons->addWidget(m_makeBox);
    buttons->addWidget(m_close);
    // In a dialog push buttons are auto-default, so Enter could press one of them; this turns that
    // off.
    for (QPushButton* b : {m_delete, m_save, m_findResult, m_makeBox, m_close})
        b->setAutoDefault(false);
    layout->addLayout(buttons);
    resize(760, 640);

    connect(m_filter, &QButtonGroup::idClicked, this, &FindViewWindow::groupFindMatrixChanged);
    connect(m_hide, &QCheckBox::toggled, this, &FindViewWindow::groupFindMatrixChanged);
    // Sorting gives the rows new numbers, so reloadTable drops the selection too.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_view.sortBy(FindViewTableModel::identifier(column));
        reloadTable();
    });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) { showMatch(index.row()); });
    // The selection model was created by setModel above, so this connection has to follow it;
    // another setModel would bring a new one that is not connected. The flags are rebuilt whole,
    // one for each entry of gFindArray.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const std::vector<size_t> rows = selectedRows();
        m_overview->selected.assign(m_view.gFindArray().size(), false);
        for (size_t r : rows)
            m_overview->selected[r] = true;
        m_overview->update();
        _upDateUI();
    });
    connect(m_makeBox, &QPushButton::clicked, this, &FindViewWindow::setBOX);
    connect(m_findResult, &QPushButton::clicked, this, &FindViewWindow::setFindDic);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_window->clearFindResults();
        _upDateUI();
        redrawAlignment();
    });
    connect(m_save, &QPushButton::clicked, this, &FindViewWindow::saveCSV);
    connect(m_close, &QPushButton::clicked, this, &FindViewWindow::endFindView);
}

// Fills the sheet from the document's present state and opens it. The filter settings are put into
// the view before the list is built, since the buttons keep their state from the last time. open()
// returns at once, so the alert for a missing range appears over the sheet already shown.
void FindViewWindow::showFindView(bool findUse3, qint64 use3Count) {
    m_view.findUse3 = findUse3;
    m_view.use3Count = use3Count;
    // checkedId gives -1 when no button is checked, which becomes 0, the filter for all hits.
    m_view.groupFindMatrix = qMax(0, m_filter->checkedId());
    m_view.hideEq2BOX = m_hide->isChecked();
    // setFactorDic: the rows first, so that the filter sees the document's boxes and rows.
    const bool range = m_view.setFactorDic(m_window->document()->factorDic());
    m_view.setgFindArray();
    reloadTable();
    for (QLabel* l : {m_nameText, m_dpText, m_dpText2, m_dpText3})
        l->clear();
    open();
    if (!range) alert(QStringLiteral("dpNoRange"));
}

// To be called after each change of gFindArray. The flags are assigned here as well, since
// clearSelection sends no signal when nothing was selected, and the array may have a new length.
void FindViewWindow::reloadTable() {
    m_model->reloadData();
    m_table->clearSelection();
    m_overview->selected.assign(m_view.gFindArray().size(), false);
    m_overview->update();
    _upDateUI();
}

void FindViewWindow::groupFindMatrixChanged() {
    m_view.groupFindMatrix = qMax(0, m_filter->checkedId());
    m_view.hideEq2BOX = m_hide->isChecked();
    m_view.setgFindArray();
    reloadTable();
}

// Making boxes or a find result needs at least one selected row and a filter other than "Items not
// found". Clearing depends on the document alone: it is possible while either direction still has
// results.
void FindViewWindow::_upDateUI() {
    const bool rows = m_view.groupFindMatrix < 9 && !selectedRows().empty();
    m_makeBox->setEnabled(rows);
    m_findResult->setEnabled(rows);
    const FactorDic& d = m_window->document()->factorDic();
    m_delete->setEnabled(!d.gFindDicArrayF.empty() || !d.gFindDicArrayR.empty());
}

std::vector<size_t> FindViewWindow::selectedRows() const {
    std::vector<size_t> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows.push_back(size_t(i.row()));
    // Qt returns the rows in the order of the selection's ranges; callers get them ascending, so
    // that choosing 5 and then 2 gives 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Shows the texts of one hit below the table. A row outside the list, or a hit without a match to
// draw, leaves the former texts standing.
void FindViewWindow::showMatch(int row) {
    if (row < 0 || size_t(row) >= m_view.gFindArray().size()) return;
    const std::optional<FindView::Match> m = m_view._drawContents(*m_view.gFindArray()[size_t(row)]);
    if (!m) return;
    m_nameText->setText(m->nameText);
    m_dpText->setText(m->dpText);
    m_dpText2->setText(m->dpText2);
    m_dpText3->setText(m->dpText3);
}

// Toggles each hit under the click: with rows 3 and 7 there and 3 already selected, 3 is
// deselected and 7 selected. The Rows flag matters, because selectedRows counts only rows selected
// across all columns. When several become selected, the match of the last one remains shown.
void FindViewWindow::overviewClicked(const std::vector<size_t>& rows) {
    QItemSelectionModel* s = m_table->selectionModel();
    for (size_t r : rows) {
        const QModelIndex index = m_model->index(int(r), 0);
        if (s->isRowSelected(int(r), {})) {
            s->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        } else {
            s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_table->scrollTo(index);
            showMatch(int(r));
        }
    }
}

// Brings the alignment view and the menus up to date after this sheet has changed the document's
// results or boxes.
void FindViewWindow::redrawAlignment() {
    m_window->myView()->view().noteChange();
    m_window->myView()->refresh();
    m_window->validateMenuItems();
}

void FindViewWindow::setFindDic() {
    MyDocument* doc = m_window->document();
    // The document is told before and after the change; the edit of its dictionary has to stay
    // between the two calls. setBOX does the same.
    doc->changeWillOccur();
    m_view.setFindDic(doc->factorDic(), selectedRows());
    doc->changeHadOccur();
    _upDateUI();
    redrawAlignment();
}

void FindViewWindow::setBOX() {
    MyDocument* doc = m_window->document();
    doc->changeWillOccur();
    m_view.setBOX(doc->factorDic(), selectedRows());
    doc->changeHadOccur();
    m_view.setFactorDic(doc->factorDic()); // the boxes show in the overview
    // The table is not reloaded here, so the overview has to be repainted explicitly.
    m_overview->update();
    _upDateUI();
    redrawAlignment();
}

// The model is reloaded right after the arrays are dropped, so that the table does not go on
// showing their rows. The dialog is only hidden, and showFindView fills it again.
void FindViewWindow::endFindView() {
    m_view._deleteArrays();
    m_model->reloadData();
    done(0);
    m_window->boxActions()->closeBoxDrawer();
}

// Qt calls this for Escape and for the window's close button, so both clear up just as the Close
// button does.
void FindViewWindow::reject() {
    endFindView();
}

void FindViewWindow::saveCSV() {
    QString path;
    // An installed m_savePanel supplies the path in place of the dialog. From either source an
    // empty path means cancelled, and nothing is written.
    if (m_savePanel) {
        path = m_savePanel();
    } else {
        QFileDialog dialog(this, tr("Save CSV"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(tr("Comma-separated text (*.csv)"));
#if defined(ALIGNARIX32)
        dialog.selectFile(QStringLiteral("Result"));
#else
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Only the last extension is replaced: a document named "a.b.aln" is offered as "a.b.csv".
        dialog.selectFile(QFileInfo(m_window->document()->displayName()).completeBaseName() + QStringLiteral(".csv"));
#endif
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) return;
#if defined(ALIGNARIX32)
    path += QStringLiteral(".csv");
#endif
    writeCSV(path);
}

// Writes Shift JIS when the whole text can be expressed in it, otherwise UTF-8 if the user agrees.
// Returns true only when the file was opened, written and committed; cancelling returns false
// without touching the file.
bool FindViewWindow::writeCSV(const QString& path) {
    const QString text = m_view.csvText();
    TextEncoding encoding = TextEncoding::ShiftJIS;
    // The conversion serves only as a test here; the writer gets the text and the encoding.
    if (!toShiftJIS(text)) {
        const QStringList buttons{tr("Save as UTF-8"), tr("Cancel")};
        if (alert(QStringLiteral("csvNotShiftJIS"), buttons) != 0) return false;
        encoding = TextEncoding::UTF8;
    }
    TextFileWriter file(path, encoding);
    // Each step runs only if the one before succeeded, so a failed write is never committed.
    if (file.open() && file.text(text) && file.commit()) return true;
    alert(QStringLiteral("csvNotWritten"), {}, file.errorString());
    return false;
}

// Shows the message stored under the key and returns runAlert's result, which writeCSV compares
// with 0 for its first button. An empty button list leaves the request's own buttons in place.
int FindViewWindow::alert(const QString& key, const QStringList& buttons, const QString& detail) {
    AlertRequest r;
    r.parent = this;
    r.message = Messages::text(key);
    r.detail = detail;
    if (!buttons.isEmpty()) r.buttons = buttons;
    return runAlert(r);
}
