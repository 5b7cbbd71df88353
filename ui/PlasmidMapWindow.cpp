/*
 * Turns the document's features and the sheet's controls into a circular map, shows it in a scroll
 * area, and exports or prints the same picture. Control changes meet in upDate, which builds a
 * picture from the document, the feature table's box array and settings() and hands it to the map
 * widget, where it is rendered once into an image. While code moves the sliders, m_filling holds
 * back redraws and document writes. Opening goes through setFactorDic, so that sliders, limits and
 * table match the document before the first build. The slider values also go into the document as
 * an edit step, once a drag has ended.
 */
#include "ui/PlasmidMapWindow.h"

#include "document/DocumentExport.h"
#include "ui/ExportSheet.h"
#include "ui/PrintWindow.h"

#include "document/MyDocument.h"
#include "ui/BoxControls.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "views/EditStep.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

// The image is rendered here at the screen's current pixel ratio, so repaints and scrolling cost
// only a copy. The picture is stored first because the rendering and the size both read the
// member. The widget's size is the frame rounded up: a frame of 612.3 by 500 gives 613 by 500, so
// the last partial pixel is not cut off.
void PlasmidMapWidget::setPicture(PlasmidMapPicture picture) {
    m_picture = std::move(picture);
    m_image = renderPlasmidMap(m_picture, devicePixelRatioF());
    setFixedSize(QSize(int(std::ceil(m_picture.frame.width())), int(std::ceil(m_picture.frame.height()))));
    update();
}

void PlasmidMapWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Copies just the exposed part. The target is in widget units but the source rectangle is in
    // image pixels, hence the factor: at ratio 2 an exposed area at (10, 20) of 100 by 50 is read
    // from (20, 40) with 200 by 100 pixels.
    p.drawImage(event->rect().topLeft(), m_image,
                QRectF(QPointF(event->rect().topLeft()) * m_image.devicePixelRatio(),
                       QSizeF(event->rect().size()) * m_image.devicePixelRatio()));
}

// ---- the feature table ----

int PlasmidMapTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children, so Qt's convention
    // asks for 0 there.
    return parent.isValid() ? 0 : int(m_table.numberOfRows());
}

int PlasmidMapTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(PlasmidMapTable::columnIdentifiers().size());
}

QVariant PlasmidMapTableModel::data(const QModelIndex& index, int role) const {
    // The edit role gets the same value as the display role, so the editor for a comment opens
    // with the current text instead of an empty line.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return m_table.objectValue(PlasmidMapTable::columnIdentifiers().value(index.column()), index.row());
}

QVariant PlasmidMapTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    // The titles are matched to columnIdentifiers by position, so a column added or moved there
    // needs the same change here. The list is translated once, at the first call; a section past
    // its end gives an empty title.
    static const QStringList titles = {tr("Show"),  tr("Sequence"), tr("From"), tr("To"),
                                       tr("Shape"), tr("->"),       tr("<-"),   tr("Comment")};
    return titles.value(section);
}

Qt::ItemFlags PlasmidMapTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (PlasmidMapTable::columnIdentifiers().value(index.column()) == QLatin1String("Comment")) f |= Qt::ItemIsEditable;
    return f;
}

bool PlasmidMapTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    // A refused value returns before both signals, so neither the map nor the document is touched
    // by it. After an accepted one, dataChanged refreshes the cell and commentEdited lets the
    // sheet do the rest.
    if (!m_table.setObjectValue(value.toString(), PlasmidMapTable::columnIdentifiers().value(index.column()),
                                index.row()))
        return false;
    Q_EMIT dataChanged(index, index);
    Q_EMIT commentEdited();
    return true;
}

// The rows live in m_table, not in the model, so the reset has nothing to load: it makes the view
// ask again for counts and values. The view also loses its selection, which is why tableClicked
// selects its row again afterwards.
void PlasmidMapTableModel::reload() {
    beginResetModel();
    endResetModel();
}

namespace {
void fitColumns(QTableView* table) {
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}
} // namespace

// ---- the sheet ----

PlasmidMapWindow::PlasmidMapWindow(MyDocumentWindow* window)
    : QDialog(window), m_window(window), m_table(window->myView()->view()) {
    setObjectName(QStringLiteral("plasmidMapWindow"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Plasmid Map"));
    resize(1100, 760);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_scroll = new QScrollArea(splitter);
    m_map = new PlasmidMapWidget;
    m_scroll->setWidget(m_map);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    auto* form = new QFormLayout;
    m_sizeSlider = new QSlider(Qt::Horizontal, side);
    // Starting range only: applyLimits later raises the minimum to suit the number of sequences.
    m_sizeSlider->setRange(10, 1000);
    m_sizeSlider->setValue(100);
    m_thicknessSlider = new QSlider(Qt::Horizontal, side);
    // In tenths of a point, since a slider holds whole numbers: 10 to 2000 means 1.0 to 200.0, and
    // the start value 200 means 20.0. applyLimits replaces the maximum.
    m_thicknessSlider->setRange(10, 2000);
    m_thicknessSlider->setValue(200);
    // The text has to agree with the start value of m_lastCharSize, because settings() reads that
    // member and not the field.
    m_charSize = new QLineEdit(QStringLiteral("12"), side);
    m_charSize->setMaximumWidth(60);
    form->addRow(tr("Size"), m_sizeSlider);
    form->addRow(tr("Thickness"), m_thicknessSlider);
    form->addRow(tr("Label size"), m_charSize);
    sideLayout->addLayout(form);
    m_charHide = new QCheckBox(tr("Hide texts"), side);
    m_charInBox = new QCheckBox(tr("Comments inside boxes"), side);
    // Checked before the toggled signal is connected below, so that building the sheet does not
    // already draw a map.
    m_charInBox->setChecked(true);
    m_useBoxColor = new QCheckBox(tr("Labels in box colours"), side);
    m_ignoreHiFn = new QCheckBox(tr("Leave out gaps"), side);
    for (QCheckBox* c : {m_charHide, m_charInBox, m_useBoxColor, m_ignoreHiFn}) {
        sideLayout->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &PlasmidMapWindow::upDate);
    }
    m_tableView = new QTableView(side);
    m_model = new PlasmidMapTableModel(m_table, this);
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click is left out of the triggers because it belongs to tableClicked, which
    // switches the flag cells.
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    sideLayout->addWidget(m_tableView, 1);
    splitter->addWidget(m_scroll);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({680, 420});
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    auto* display = new QPushButton(tr("Display"), this);
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportPlasmidMap"));
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printSchemeView"));
    auto* close = new QPushButton(tr("Close"), this);
    buttons->addWidget(display);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(print);
    buttons->addWidget(close);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The sheet closes first, then the map is written with its texts as text.
        const PlasmidMapPicture picture = m_map->picture();
        endSchemeWindow();
        // The picture was copied out of the widget before the sheet closed. The writer captures
        // that local copy by reference, so it may be used only until this handler returns.
        exportPicture(
            m_window, *m_window->document(), ExportTag::PlasmidMap,
            [&picture](const QString& path, QString* error) { return writePlasmidMapEps(picture, path, error); });
    });
    connect(print, &QPushButton::clicked, this, [this] {
        // printSchemeView: the map shrunk to the page width.
        QPrinter printer(QPrinter::HighResolution);
        if (!PrintWindow::runPrintPanel(printer, this)) return;
        const PlasmidMapPicture& picture = m_map->picture();
        QPainter painter;
        if (!painter.begin(&printer)) return;
        const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
        // The smaller ratio makes both sides fit, and the cap of 1 keeps a small map at its own
        // size. A frame of 800 by 800 on a printable area of 540 by 720 points gives min(1, 0.675,
        // 0.9) = 0.675; one of 400 by 400 gives 1.
        const double k =
            std::min(1.0, std::min(area.width() / picture.frame.width(), area.height() / picture.frame.height()));
        // The picture is in points and the printer in dots. At 1200 dpi a point is 1200 / 72 =
        // 16.67 dots, and with k = 0.675 the scale becomes 11.25.
        painter.scale(printer.logicalDpiX() / 72.0 * k, printer.logicalDpiY() / 72.0 * k);
        paintPlasmidMap(painter, picture, true);
        painter.end();
    });
    layout->addLayout(buttons);

    // The limits come first, as the thickness maximum depends on the size and the redraw must use
    // the clamped thickness. During a drag the map follows but nothing is stored; sliderReleased
    // does that, so a drag makes one undo step. Key presses and wheel turns have no release and
    // are stored at once.
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this] {
        applyLimits();
        upDate();
        if (!m_sizeSlider->isSliderDown()) storeSliderValues();
    });
    connect(m_thicknessSlider, &QSlider::valueChanged, this, [this] {
        upDate();
        if (!m_thicknessSlider->isSliderDown()) storeSliderValues();
    });
    connect(m_sizeSlider, &QSlider::sliderReleased, this, &PlasmidMapWindow::storeSliderValues);
    connect(m_thicknessSlider, &QSlider::sliderReleased, this, &PlasmidMapWindow::storeSliderValues);
    connect(m_charSize, &QLineEdit::editingFinished, this, &PlasmidMapWindow::charSizeEdited);
    // Row -1 with a column identifier asks the table to sort. The selection goes first because the
    // row numbers change their meaning, and the map is redrawn because it is built from the same
    // box array.
    connect(m_tableView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_tableView->clearSelection();
        m_table.tableAction(-1, PlasmidMapTable::columnIdentifiers().value(column), QString());
        m_model->reload();
        upDate();
    });
    connect(m_tableView, &QTableView::clicked, this, &PlasmidMapWindow::tableClicked);
    // The table was built on the document's view, so an edited comment has to be noted and shown
    // there as well as on the map.
    connect(m_model, &PlasmidMapTableModel::commentEdited, this, [this] {
        upDate();
        m_window->myView()->view().noteChange();
        m_window->myView()->refresh();
    });
    connect(display, &QPushButton::clicked, this, [this] { m_window->boxActions()->toggleDrawer(this); });
    connect(close, &QPushButton::clicked, this, &PlasmidMapWindow::endSchemeWindow);
    // A hidden sheet can skip this, because showPlasmidMap rebuilds the table before the sheet is
    // seen again.
    connect(m_window->document(), &MyDocument::boxDisplayChanged, this, [this] {
        if (isVisible()) setgMapBoxArray();
    });
}

PlasmidMapSettings PlasmidMapWindow::settings() const {
    PlasmidMapSettings s;
    s.size = m_sizeSlider->value();
    s.thickness = m_thicknessSlider->value() / 10.0;
    // The last accepted number, not the field's text, so a half-typed or invalid entry cannot
    // reach the map when another control triggers a redraw.
    s.charSize = m_lastCharSize;
    s.charHide = m_charHide->isChecked();
    s.charInBox = m_charInBox->isChecked();
    s.useBoxColor = m_useBoxColor->isChecked();
    s.ignoreHiFn = m_ignoreHiFn->isChecked();
    return s;
}

PlasmidMapPicture PlasmidMapWindow::buildPicture() const {
    const MyView& view = m_window->myView()->view();
    // The input borrows pointers to the dictionary, the table's array and the metrics, so these
    // must stay alive and unchanged until build returns.
    PlasmidMapView::Input in;
    in.factorDic = &m_window->document()->factorDic();
    in.gFrontLenMin = view.gFrontLenMin();
    in.gSeqLenMax = view.gSeqLenMax();
    in.gMapBoxArray = &m_table.gMapBoxArray();
    MyDocument* doc = m_window->document();
    in.boxDisplayMatrix = [doc](qint64 p) { return doc->boxDisplayMatrix(p); };
    // Qt keeps the place of the modified marker as a literal "[*]" in the window title; without
    // this it would be printed on the map.
    in.title = m_window->windowTitle().remove(QStringLiteral("[*]"));
    in.metrics = &m_metrics;
    return PlasmidMapView::build(in, settings());
}

void PlasmidMapWindow::upDate() {
    if (m_filling) return;
    m_map->setPicture(buildPicture());
}

// The thickness limit follows the size and the number of rings; every radius stays positive.
void PlasmidMapWindow::applyLimits() {
    const qint64 n = qint64(m_window->document()->factorDic().gSequenceArray.size());
    // The old flag is put back instead of false, because setFactorDic calls this with the flag
    // already set. Clearing it there would let the following slider change redraw and write to the
    // document.
    const bool filling = m_filling;
    m_filling = true;
    // Raising the minimum can push the size up, so this has to come before the limit is worked out
    // from the slider's value.
    m_sizeSlider->setMinimum(int(PlasmidMapView::minimumSize(n)));
    const double limit = PlasmidMapView::thicknessLimit(m_sizeSlider->value(), n);
    // Rounded down so that the slider cannot pass the limit: 23.47 points becomes 234, or 23.4.
    // The floor of 10 keeps the maximum from falling below the slider's minimum.
    m_thicknessSlider->setMaximum(std::max(10, int(std::floor(limit * 10))));
    m_filling = filling;
}

void PlasmidMapWindow::setFactorDic() {
    const FactorDic& d = m_window->document()->factorDic();
    m_filling = true;
    m_ignoreHiFn->setVisible(d.gSequenceArray.size() == 1);
    // The size goes in before the thickness, with the limits between them. In the other order the
    // stored thickness would be cut to a maximum that belongs to the former size. A document
    // without stored values leaves the sliders where they are, apart from the limits.
    if (d.PlasmidMapSize) m_sizeSlider->setValue(int(std::lround(*d.PlasmidMapSize)));
    applyLimits();
    if (d.PlasmidMapThickness) m_thicknessSlider->setValue(int(std::lround(*d.PlasmidMapThickness * 10)));
    m_filling = false;
    setgMapBoxArray();
}

void PlasmidMapWindow::setgMapBoxArray() {
    MyDocument* doc = m_window->document();
    // The steps build on each other: the table gets its rows, the model announces them, the
    // columns are fitted to the new texts, and the map is drawn from the new array.
    m_table.setgMapBoxArray([doc](qint64 p) { return doc->boxDisplayMatrix(p); });
    m_model->reload();
    fitColumns(m_tableView);
    upDate();
}

void PlasmidMapWindow::showPlasmidMap() {
    setFactorDic();
    show();
    raise();
}

void PlasmidMapWindow::storeSliderValues() {
    if (m_filling) return;
    FactorDic& d = m_window->document()->factorDic();
    const double size = m_sizeSlider->value(), thickness = m_thicknessSlider->value() / 10.0;
    // An unset value in the document equals no number, so the first real change is stored even at
    // 100 and 20.0. Equal values leave here, so a drag that ends where it began makes no undo
    // step.
    if (d.PlasmidMapSize == size && d.PlasmidMapThickness == thickness) return;
    // Both writes must stay between touch and finish, so that one undo takes back size and
    // thickness together.
    EditStep step(m_window->myView()->view());
    step.touch();
    d.PlasmidMapSize = size;
    d.PlasmidMapThickness = thickness;
    step.finish();
}

void PlasmidMapWindow::charSizeEdited() {
    bool ok = false;
    const qint64 v = m_charSize->text().trimmed().toLongLong(&ok);
    // Whole numbers from 1 to 200 are taken. For "0", "abc" or "12.5" the field goes back to the
    // last good number, and " 14 " is tidied to "14".
    if (ok && v >= 1 && v <= 200) {
        m_lastCharSize = v;
        upDate();
    }
    m_charSize->setText(QString::number(m_lastCharSize));
}

void PlasmidMapWindow::tableClicked(const QModelIndex& index) {
    const QString id = PlasmidMapTable::columnIdentifiers().value(index.column());
    // Comment cells are left to the editor; a model reset here would disturb it.
    if (id == QLatin1String("Comment")) return;
    if (m_table.tableAction(index.row(), QString(), id)) {
        m_model->reload();
        m_tableView->selectRow(index.row());
        upDate();
    }
}

void PlasmidMapWindow::endSchemeWindow() {
    m_window->boxActions()->closeBoxDrawer();
    // Hiding and setting the result, instead of calling done(), closes the sheet without the
    // finished signal. The object and its controls stay as they are for the next opening.
    hide();
    setResult(0);
}

// Escape and the title bar's close button arrive here in a QDialog, so they close the box drawer
// too, just like the Close button.
void PlasmidMapWindow::reject() {
    endSchemeWindow();
}
