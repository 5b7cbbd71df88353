/*
 * Searches the shown rows for degenerate primers and presents them as a table and a map. dpFind
 * reads the controls into settings and starts a background job; its result comes back as a queued
 * call to searchEnded, which stores it in m_view. Table model and map both read m_view, so a
 * change there has to be followed by reloadData and a repaint. The row chosen in m_view decides
 * whether find hits or boxes can be made from it. showDegenerateWindow must run before a search,
 * because it hands the document to m_view.
 */
#include "ui/PrimerWindow.h"

#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/AlignmentPainter.h"
#include "ui/QtTextMetrics.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>

// ---- the table ----

int PrimerTableModel::rowCount(const QModelIndex& parent) const {
    // A table row is an index into gArray. The map's hits and its highlighted set use the same
    // numbers, so they lose their meaning when the list is sorted or replaced.
    return parent.isValid() ? 0 : int(m_view.gArray().size());
}

int PrimerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(PrimerView::columnKeys().size());
}

QVariant PrimerTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return m_view.objectValue(index.row(), PrimerView::columnKeys().value(index.column()));
}

QVariant PrimerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Matched to PrimerView::columnKeys by position, so both lists must change together.
    static const QStringList titles{tr("Direction"), tr("First"), tr("Last"), tr("Degeneracy")};
    return titles.value(section);
}

// Called after m_view has changed. The reset makes the table read its rows again and drops its
// selection and current row.
void PrimerTableModel::reloadData() {
    beginResetModel();
    endResetModel();
}

// ---- the map ----

PrimerMapWidget::PrimerMapWidget(PrimerView& view, QWidget* parent) : QWidget(parent), m_view(view) {
    // Qt leaves the background uncleared, so the drawing has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 160);
}

DrawList PrimerMapWidget::picture() const {
    DrawList list;
    m_view.drawRect(width(), height(), m_selected, list);
    return list;
}

// Changes the highlighting on the map alone; the table's selection is set separately by the
// callers that need it.
void PrimerMapWidget::setSelected(std::set<qint64> rows) {
    m_selected = std::move(rows);
    update();
}

void PrimerMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Made at the first paint and kept, so that later repaints do not have to set up the metrics
    // again.
    static const QtTextMetrics metrics;
    AlignmentPainter ap(metrics, Font{});
    ap.setFlip(height(), 0, 0);
    ap.paint(painter, picture());
}

void PrimerMapWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The view's coordinates are y up.
#if QT_VERSION_MAJOR >= 6
    const QPointF at = event->position();
#else
    const QPointF at = event->localPos();
#endif
    // Qt counts y downwards, so the click is turned over before the search: in a widget 160 high,
    // y = 30 becomes 130.
    const QPointF p(at.x(), height() - at.y());
    // The width and height must be the ones picture() draws with, or the hits would not match the
    // bars on screen.
    const std::set<qint64> hits = m_view.primersAt(p, width(), height());
    setSelected(hits);
    // The callback is optional. A click on an empty place passes an empty set, which clears the
    // highlighting and the table's selection.
    if (clicked) clicked(hits);
}

// ---- the sheet ----

namespace {
// The fields with their titles, for the alerts that name them.
struct FieldSpec {
    // The object name of the line edit. It ties together the widget, its lookup by field() and the
    // title in an alert.
    const char* name;
    const char* title;
    const char* initial;
};
// The order matters: the constructor places the fields by index, and readSettings assigns the
// values to the settings by the same index.
constexpr FieldSpec kFields[] = {
    {"dpLongNum", QT_TRANSLATE_NOOP("PrimerWindow", "Primer length"), "20"},
    {"dpGCMinNum", QT_TRANSLATE_NOOP("PrimerWindow", "GC minimum"), "40"},
    {"dpGCMaxNum", QT_TRANSLATE_NOOP("PrimerWindow", "GC maximum"), "60"},
    {"dpEach3PrimeNum", QT_TRANSLATE_NOOP("PrimerWindow", "3'-3' overlap"), "3"},
    {"dp3PrimeNum", QT_TRANSLATE_NOOP("PrimerWindow", "3' end length"), "5"},
    {"dpCombinationNum", QT_TRANSLATE_NOOP("PrimerWindow", "Degeneracy"), "256"},
    {"dpHideNum", QT_TRANSLATE_NOOP("PrimerWindow", "Unique 3' end"), "8"},
    {"dpPLMinNum", QT_TRANSLATE_NOOP("PrimerWindow", "Product minimum"), "100"},
    {"dpPLMaxNum", QT_TRANSLATE_NOOP("PrimerWindow", "Product maximum"), "400"},
};
QString fieldTitle(const QString& name) {
    for (const FieldSpec& f : kFields)
        if (name == QLatin1String(f.name)) return QCoreApplication::translate("PrimerWindow", f.title);
    // An unknown name is returned as it is, so that an alert still names something.
    return name;
}
} // namespace

PrimerWindow::PrimerWindow(MyDocument* document, const MyView* myView, const BioFunctions* bio, Hooks hooks,
                           QWidget* parent)
    : QDialog(parent), m_document(document), m_myView(myView), m_bio(bio), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("degenerateWindow"));
    setWindowTitle(tr("Degenerate Primers"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto addCheck = [this](const char* name, const QString& title, bool on) {
        auto* c = new QCheckBox(title, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        return c;
    };
    auto addField = [this](const FieldSpec& f) {
        auto* e = new QLineEdit(QLatin1String(f.initial), this);
        e->setObjectName(QLatin1String(f.name));
        e->setMaximumWidth(70);
        return e;
    };
    QLineEdit* fields[std::size(kFields)];
    // Created in one go, so the layout code below can take them by their index in kFields.
    for (size_t i = 0; i < std::size(kFields); ++i)
        fields[i] = addField(kFields[i]);
    grid->addWidget(new QLabel(tr("Primer length:"), this), 0, 0);
    grid->addWidget(fields[0], 0, 1);
    grid->addWidget(addCheck("dpButton5", tr("5'->3'"), true), 0, 2);
    grid->addWidget(addCheck("dpButton3", tr("3'->5'"), true), 0, 3);
    grid->addWidget(addCheck("dpButtonRange", tr("Common range only"), false), 0, 4);
    m_skipGaps = new QRadioButton(tr("Skip gaps"), this);
    m_skipGaps->setObjectName(QStringLiteral("dpHyphenSkip"));
    // The two buttons exclude each other, and readSettings asks this one alone: when it is off,
    // gaps void their column.
    m_skipGaps->setChecked(true);
    auto* voidGaps = new QRadioButton(tr("Gaps void their column"), this);
    voidGaps->setObjectName(QStringLiteral("dpHyphenVoid"));
    auto* gapGroup = new QButtonGroup(this);
    gapGroup->addButton(m_skipGaps, 0);
    gapGroup->addButton(voidGaps, 1);
    grid->addWidget(m_skipGaps, 1, 4);
    grid->addWidget(voidGaps, 2, 4);

    grid->addWidget(addCheck("dpButtonGC", tr("GC (%):"), true), 1, 0);
    m_gcMinSlider = new QSlider(Qt::Horizontal, this);
    m_gcMaxSlider = new QSlider(Qt::Horizontal, this);
    m_gcMinSlider->setObjectName(QStringLiteral("dpLenMin"));
    m_gcMaxSlider->setObjectName(QStringLiteral("dpLenMax"));
    for (QSlider* s : {m_gcMinSlider, m_gcMaxSlider})
        s->setRange(0, 100);
    // The sliders start at the values the GC fields begin with, 40 and 60. No handler is connected
    // yet, so the two have to agree from the start.
    m_gcMinSlider->setValue(40);
    m_gcMaxSlider->setValue(60);
    grid->addWidget(m_gcMinSlider, 1, 1);
    grid->addWidget(fields[1], 1, 2);
    grid->addWidget(m_gcMaxSlider, 2, 1);
    grid->addWidget(fields[2], 2, 2);
    auto* gc50 = new QPushButton(tr("50 %"), this);
    gc50->setObjectName(QStringLiteral("dpGC50"));
    grid->addWidget(gc50, 1, 3);

    grid->addWidget(addCheck("dpEach3Prime", tr("3'-3' overlap from:"), true), 3, 0);
    grid->addWidget(fields[3], 3, 1);
    grid->addWidget(addCheck("dp3Prime", tr("3' end annealing:"), true), 3, 2);
    grid->addWidget(fields[4], 3, 3);
    grid->addWidget(addCheck("dpCombination", tr("Degeneracy at most:"), true), 4, 0);
    grid->addWidget(fields[5], 4, 1);
    grid->addWidget(addCheck("dpButtonHideMulti", tr("Unique 3' end:"), false), 4, 2);
    grid->addWidget(fields[6], 4, 3);
    grid->addWidget(addCheck("dpButtonProductLength", tr("Product size:"), true), 5, 0);
    grid->addWidget(fields[7], 5, 1);
    grid->addWidget(fields[8], 5, 2);
    layout->addLayout(grid);

    m_map = new PrimerMapWidget(m_view, this);
    // Set up before the table and the model exist. That works because the lambda reads those
    // members only when a click arrives.
    m_map->clicked = [this](const std::set<qint64>& hits) {
        // The table shows the primers under the click; the result buttons keep their row.
        const QSignalBlocker block(m_table->selectionModel());
        m_table->clearSelection();
        for (qint64 r : hits)
            m_table->selectionModel()->select(m_model->index(int(r), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    m_model = new PrimerTableModel(m_view, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("dpTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    auto* middle = new QHBoxLayout;
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setMinimumWidth(330);
    middle->addWidget(m_table, 2);
    middle->addWidget(m_map, 5);
    layout->addLayout(middle, 1);
    m_dpText = new QLabel(this);
    m_dpText->setObjectName(QStringLiteral("dpText"));
    m_dpText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_dpPrimerText = new QLabel(this);
    m_dpPrimerText->setObjectName(QStringLiteral("dpPrimerText"));
    m_dpPrimerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_dpText);
    layout->addWidget(m_dpPrimerText);

    auto* buttons = new QHBoxLayout;
    auto addButton = [this, buttons](const char* name, const QString& title) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog, Enter presses an automatic default button. Switched off, Enter in a number
        // field just ends the editing and starts no search or deletion.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* findHits = addButton("dpFindResultButton", tr("Make Find Hits"));
    QPushButton* makeBox = addButton("dpButtonMakeBox", tr("Make Box"));
    QPushButton* del = addButton("dpButtonDelete", tr("Delete Find Hits"));
    buttons->addStretch(1);
    QPushButton* find = addButton("dpButtonFind", tr("Find"));
    QPushButton* close = addButton("endDegenerateWindow", tr("Close"));
    layout->addLayout(buttons);

    connect(find, &QPushButton::clicked, this, [this] { dpFind(); });
    connect(close, &QPushButton::clicked, this, &PrimerWindow::endDegenerateWindow);
    // The argument false makes find hits alone; true, as in the next handler, makes a box too.
    // When nothing was made, the buttons and the alignment stay as they are. redrawAlignment is
    // called without a test, so whoever creates the sheet must supply that hook.
    connect(findHits, &QPushButton::clicked, this, [this] {
        if (m_view.dpFindResult(false))
            button(QStringLiteral("dpButtonDelete"))->setEnabled(true), m_hooks.redrawAlignment();
    });
    connect(makeBox, &QPushButton::clicked, this, [this] {
        if (m_view.dpFindResult(true)) {
            button(QStringLiteral("dpButtonDelete"))->setEnabled(true);
            m_hooks.redrawAlignment();
            m_map->update();
        }
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (m_hooks.deleteFindResults) m_hooks.deleteFindResults();
        button(QStringLiteral("dpButtonDelete"))->setEnabled(false);
    });
    // Sorting gives the rows new numbers. The chosen row is therefore given up first, and the
    // result buttons and the map's highlighting, which rest on the old numbers, are cleared
    // afterwards.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_view.tableAction(-1);
        m_view.sortBy(PrimerView::columnKeys().value(section));
        m_model->reloadData();
        setResultButtons(false);
        m_map->setSelected({});
    });
    // This must come after setModel, which gives the table a new selection model. Following the
    // current row instead of clicks makes the arrow keys work too; an invalid index becomes -1,
    // meaning no row.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowClicked(current.isValid() ? current.row() : -1); });
    connect(checkBox(QStringLiteral("dpButtonRange")), &QCheckBox::toggled, this, [this](bool on) {
        // The answer is the key of a message, or empty when there is nothing to tell the user.
        const QString alert = m_view.changeRange(on, true);
        if (!alert.isEmpty()) showAlert(this, Messages::text(alert));
        m_map->update();
    });
    connect(gc50, &QPushButton::clicked, this, [this] {
        field(QStringLiteral("dpGCMinNum"))->setText(QStringLiteral("50"));
        field(QStringLiteral("dpGCMaxNum"))->setText(QStringLiteral("50"));
        // setText does not send editingFinished, so the sliders have to be brought to 50 by this
        // call.
        upDate();
    });
    auto sliderMoved = [this](QSlider* moved, QSlider* other, const char* fieldName, bool isMin) {
        connect(moved, &QSlider::valueChanged, this, [this, other, fieldName, isMin](int v) {
            // A slider that passes the other one pushes it along. With 40 and 60, moving the
            // minimum to 70 sets the maximum to 70, and that slider's own handler writes 70 into
            // its field. There the test 70 < 70 fails, so the exchange ends.
            if (isMin ? v > other->value() : v < other->value()) other->setValue(v);
            field(QLatin1String(fieldName))->setText(QString::number(v));
        });
    };
    sliderMoved(m_gcMinSlider, m_gcMaxSlider, "dpGCMinNum", true);
    sliderMoved(m_gcMaxSlider, m_gcMinSlider, "dpGCMaxNum", false);
    // editingFinished comes from the user's input and not from setText, so the slider handlers can
    // write to these fields without calling upDate.
    for (const char* name : {"dpGCMinNum", "dpGCMaxNum"})
        connect(field(QLatin1String(name)), &QLineEdit::editingFinished, this, &PrimerWindow::upDate);
    for (const char* name : {"dpButtonGC", "dpButton5", "dpButton3"})
        connect(checkBox(QLatin1String(name)), &QCheckBox::toggled, this, &PrimerWindow::upDate);
    resize(980, 620);
}

PrimerWindow::~PrimerWindow() {
    // The job's callback uses this sheet, so the worker must have ended before the members go.
    // Cancelling first keeps the wait short.
    m_job.cancel();
    m_job.wait();
}

// Finds the widget by the object name given in the constructor and returns null if there is none.
// Callers use the result unchecked, so a renamed widget needs its new name at the callers too;
// checkBox() and button() work the same way.
QLineEdit* PrimerWindow::field(const QString& name) const {
    return findChild<QLineEdit*>(name);
}
QCheckBox* PrimerWindow::checkBox(const QString& name) const {
    return findChild<QCheckBox*>(name);
}
QPushButton* PrimerWindow::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}
QString PrimerWindow::dpText() const {
    return m_dpText->text();
}
QString PrimerWindow::dpPrimerText() const {
    return m_dpPrimerText->text();
}

// Both buttons act on the primer chosen in m_view, so they are switched off whenever the list is
// replaced or sorted and no row is chosen.
void PrimerWindow::setResultButtons(bool enabled) {
    button(QStringLiteral("dpFindResultButton"))->setEnabled(enabled);
    button(QStringLiteral("dpButtonMakeBox"))->setEnabled(enabled);
}

void PrimerWindow::upDate() {
    // The GC fields and sliders show the same bounds, the minimum never above the maximum.
    const QLocale c = QLocale::c();
    bool okMin = false, okMax = false;
    // Both fields are read before a slider moves, because a moving slider rewrites its field and
    // can push the other. With 70 and 50 typed, the minimum goes to 70 and takes the maximum
    // along; then the maximum goes to 50 and pulls the minimum back, so both end at 50.
    const int lo = c.toInt(field(QStringLiteral("dpGCMinNum"))->text().trimmed(), &okMin);
    const int hi = c.toInt(field(QStringLiteral("dpGCMaxNum"))->text().trimmed(), &okMax);
    // Text that is not a whole number leaves its slider alone; numbers outside 0 to 100 are
    // brought to the nearer end.
    if (okMin) m_gcMinSlider->setValue(qBound(0, lo, 100));
    if (okMax) m_gcMaxSlider->setValue(qBound(0, hi, 100));
    const bool gc = checkBox(QStringLiteral("dpButtonGC"))->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_gcMinSlider), static_cast<QWidget*>(m_gcMaxSlider),
                       static_cast<QWidget*>(field(QStringLiteral("dpGCMinNum"))),
                       static_cast<QWidget*>(field(QStringLiteral("dpGCMaxNum")))})
        w->setEnabled(gc);
    // A product needs a primer in both directions. A disabled box can still be ticked, so
    // readSettings tests the two directions again.
    checkBox(QStringLiteral("dpButtonProductLength"))
        ->setEnabled(checkBox(QStringLiteral("dpButton5"))->isChecked() &&
                     checkBox(QStringLiteral("dpButton3"))->isChecked());
    m_map->update();
}

void PrimerWindow::showDegenerateWindow() {
    // The view takes up the document's present state before the lines below ask it for rows; the
    // calls after it clear what a former search left in the sheet.
    m_view.setFactorDic(m_document, m_myView, m_bio, checkBox(QStringLiteral("dpButtonRange"))->isChecked());
    m_model->reloadData();
    m_map->setSelected({});
    setResultButtons(false);
    const FactorDic& d = m_document->factorDic();
    // Hits in either direction are enough to have something to delete, including ones that were
    // there before the sheet opened.
    button(QStringLiteral("dpButtonDelete"))->setEnabled(!d.gFindDicArrayF.empty() || !d.gFindDicArrayR.empty());
    // No shown rows: nothing to search.
    button(QStringLiteral("dpButtonFind"))->setEnabled(!m_view.rows().empty());
    m_dpText->clear();
    m_dpPrimerText->clear();
    upDate();
    // Called on an open sheet, this just refreshes it.
    if (!isVisible()) open();
}

void PrimerWindow::redrawMap() {
    m_map->update();
}

// Fills s from the controls, or shows one alert naming the first bad field and returns false. In
// that case s may be partly filled and must not be used.
bool PrimerWindow::readSettings(PrimerSettings& s) {
    const QLocale c = QLocale::c();
    qint64 values[std::size(kFields)];
    for (size_t i = 0; i < std::size(kFields); ++i) {
        bool ok = false;
        values[i] = c.toLongLong(field(QLatin1String(kFields[i].name))->text().trimmed(), &ok);
        // The nine fields must hold whole numbers of 0 or more, even where the switch beside them
        // is off: an empty field, "3.5" and "-1" are refused.
        if (!ok || values[i] < 0) {
            showAlert(this,
                      Messages::text(QStringLiteral("dpBadValue")).arg(fieldTitle(QLatin1String(kFields[i].name))));
            return false;
        }
    }
    // The indices follow kFields, so moving an entry there would send its number to the wrong
    // setting.
    s.L = values[0];
    s.gcMin = values[1];
    s.gcMax = values[2];
    s.each3 = values[3];
    s.dp3 = values[4];
    s.comMax = values[5];
    s.m = values[6];
    s.plMin = values[7];
    s.plMax = values[8];
    s.dir5 = checkBox(QStringLiteral("dpButton5"))->isChecked();
    s.dir3 = checkBox(QStringLiteral("dpButton3"))->isChecked();
    s.skipGaps = m_skipGaps->isChecked();
    s.gc = checkBox(QStringLiteral("dpButtonGC"))->isChecked();
    s.each3On = checkBox(QStringLiteral("dpEach3Prime"))->isChecked();
    s.dp3On = checkBox(QStringLiteral("dp3Prime"))->isChecked();
    s.comOn = checkBox(QStringLiteral("dpCombination"))->isChecked();
    s.hideMulti = checkBox(QStringLiteral("dpButtonHideMulti"))->isChecked();
    s.productOn = s.dir5 && s.dir3 && checkBox(QStringLiteral("dpButtonProductLength"))->isChecked();
    // The view completes the settings before invalidField looks at them, so the check covers the
    // finished set. It answers with a field name, which fieldTitle turns into the title shown.
    m_view.completeSettings(s);
    if (const QString bad = s.invalidField(); !bad.isEmpty()) {
        showAlert(this, Messages::text(QStringLiteral("dpBadValue")).arg(fieldTitle(bad)));
        return false;
    }
    return true;
}

// Returns true only if a search was started. One search runs at a time, and without shown rows
// there is nothing to do.
bool PrimerWindow::dpFind() {
    if (m_job.isRunning() || m_view.rows().empty()) return false;
    PrimerSettings s;
    if (!readSettings(s)) return false;
    if (!s.dir5 && !s.dir3) {
        showAlert(this, Messages::text(QStringLiteral("dpNoSelected")));
        return false;
    }
    if (s.hideMulti) {
        const qint64 gNseq = m_view.unionFor(s).gNseq;
        // The length of the unique end must be greater than gNseq: with gNseq = 8 the field's
        // initial 8 is refused and 9 passes. The option is switched off as well, so the next Find
        // runs without it unless the user ticks it again.
        if (s.m <= gNseq) {
            showAlert(this, Messages::text(QStringLiteral("dpNSeq")).arg(gNseq));
            checkBox(QStringLiteral("dpButtonHideMulti"))->setChecked(false);
            return false;
        }
    }
    // The 3' end length really used can differ from the one typed. The field is corrected to show
    // it, and the settings carry the same number into the search and its result.
    if (s.effectiveDp3() != s.dp3) field(QStringLiteral("dp3PrimeNum"))->setText(QString::number(s.effectiveDp3()));
    s.dp3 = s.effectiveDp3();
    // A new search: the old list and its chosen row go.
    m_view.setResult({}, s);
    m_model->reloadData();
    m_map->setSelected({});
    setResultButtons(false);
    // Stays off during the search; searchEnded switches it on again, or the line after start does
    // if the job did not begin.
    button(QStringLiteral("dpButtonFind"))->setEnabled(false);
    m_dpText->setText(s.dir5 && s.dir3 ? QStringLiteral("Analysing 5'->3' & 3'->5'")
                      : s.dir5         ? QStringLiteral("Analysing 5'->3'")
                                       : QStringLiteral("Analysing 3'->5'"));
    m_dpPrimerText->clear();
    PrimerJob::Request request{m_view.rows(), m_view.range(), s};
    // The result is not handled inside the job's callback but posted to the sheet, so searchEnded
    // runs in the sheet's own thread, where widgets may be touched. The settings travel along by
    // value.
    const bool started = m_job.start(std::move(request), m_hooks.setMyProgressBar, [this, s](PrimerResult result) {
        QMetaObject::invokeMethod(
            this, [this, s, result = std::move(result)]() mutable { searchEnded(std::move(result), s); },
            Qt::QueuedConnection);
    });
    if (!started) button(QStringLiteral("dpButtonFind"))->setEnabled(true);
    return started;
}

// The settings are those the search began with, since the user may have changed the controls
// meanwhile. The new list has no chosen row, so highlighting and result buttons start empty.
void PrimerWindow::searchEnded(PrimerResult result, PrimerSettings settings) {
    m_view.setResult(std::move(result), settings);
    m_model->reloadData();
    m_map->setSelected({});
    setResultButtons(false);
    if (m_hooks.setMyProgressBar) m_hooks.setMyProgressBar(0);
    m_dpText->setText(Messages::text(QStringLiteral("dpFinish")));
    m_dpPrimerText->setText(QStringLiteral("%1 primers were found.").arg(m_view.gArray().size()));
    button(QStringLiteral("dpButtonFind"))->setEnabled(true);
}

void PrimerWindow::waitForSearch() {
    m_job.wait();
    // When the job has ended, its result may still wait in the event queue. Delivering it here
    // means searchEnded has run and the list is filled when this returns.
    QCoreApplication::sendPostedEvents(this);
}

void PrimerWindow::endDegenerateWindow() {
    // During a search, Close cancels it and leaves the sheet open; a further press after the job
    // has ended closes the sheet.
    if (m_job.isRunning()) {
        m_job.cancel();
        return;
    }
    done(0);
}

void PrimerWindow::rowClicked(qint64 row) {
    const PrimerView::RowClick click = m_view.tableAction(row);
    // The view decides whether the row counts as chosen. If it does not, the texts and the map's
    // highlighting stay as they were and only the buttons go off.
    setResultButtons(m_view.gRowID() >= 0);
    if (m_view.gRowID() < 0) return;
    m_dpText->setText(click.dpText);
    m_dpPrimerText->setText(click.dpPrimerText);
    if (click.beep) QApplication::beep();
    {
        // Selecting the further rows that belong to this click must not be taken for a new choice,
        // so the selection model is silent meanwhile. The map then highlights the same set.
        const QSignalBlocker block(m_table->selectionModel());
        for (qint64 r : click.selection)
            m_table->selectionModel()->select(m_model->index(int(r), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_map->setSelected(click.selection);
}
