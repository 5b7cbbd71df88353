/*
 * Shows the open reading frames of a document's rows in a modal sheet and lets the user pick them
 * with the mouse. hiFnChanged searches the rows, in place or on a worker thread, and searchDidEnd
 * takes the result on the GUI thread, stores it in m_rows and rebuilds the map from it. The map
 * area paints from two cached images and sends mouse points back to pickAt and release, which
 * maintain the ORF under the pointer and the list of picked ones. A generation number makes sure
 * that only the latest search is applied, and cancelAndWait must have joined the old worker before
 * a new one starts.
 */
#include "ui/ORFView.h"

#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/QtTextMetrics.h"

#include "analysis/BioFunctions.h"
#include "document/MyDocument.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Documents with more residues than this search their codons on a worker.
constexpr qint64 kWorkerResidues = 2000000;

QColor qColor(const Color& c) {
    const auto v = c.rgba();
    return QColor::fromRgbF(v[0], v[1], v[2], v[3]);
}
} // namespace

// ---- the map area ----

ORFMapArea::ORFMapArea(ORFView* sheet) : QAbstractScrollArea(sheet), m_sheet(sheet) {
    setObjectName(QStringLiteral("ORFMap"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(500, 300);
    viewport()->setMouseTracking(false);
}

void ORFMapArea::mapChanged() {
    m_mapValid = m_overlayValid = false;
    updateScrollBar();
    viewport()->update();
}

void ORFMapArea::selectionChanged() {
    m_overlayValid = false;
    viewport()->update();
}

void ORFMapArea::updateScrollBar() {
    const double h = m_sheet->map().height();
    verticalScrollBar()->setPageStep(viewport()->height());
    // The height is capped before the cast, since a double beyond the range of int has no defined
    // conversion. A map 1000 high in a viewport of 300 scrolls from 0 to 700; a map lower than the
    // viewport does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, int(std::min(h, 2.0e9)) - viewport()->height()));
}

// The inverse of flipY in paintItems: with a map 1000 high scrolled down by 200, widget y 100 is
// map y 1000 - 300 = 700.
QPointF ORFMapArea::mapPoint(QPoint p) const {
    const double top = double(verticalScrollBar()->value()); // points from the map's top
    return QPointF(p.x(), m_sheet->map().height() - (top + p.y()));
}

void ORFMapArea::paintItems(QImage& image, const std::vector<ORFMapItem>& items, double alpha) const {
    QPainter p(&image);
    p.setFont(m_sheet->labelFont());
    p.setOpacity(alpha);
    const double top = double(verticalScrollBar()->value());
    const double H = m_sheet->map().height();
    auto flipY = [&](double y) { return H - y - top; };
    // The upper edge in the map, y + height, becomes the top edge in the widget, as Qt's
    // rectangles grow downwards.
    auto flipRect = [&](const QRectF& r) { return QRectF(r.x(), flipY(r.y() + r.height()), r.width(), r.height()); };
    for (const ORFMapItem& it : items) {
        switch (it.kind) {
        case ORFMapItem::Frame:
            p.fillRect(flipRect(it.rect), Qt::white);
            p.setPen(QPen(qColor(it.color), 1));
            p.drawRect(flipRect(it.rect));
            break;
        case ORFMapItem::Line:
            p.setPen(QPen(qColor(it.color), 1));
            p.drawLine(QLineF(it.line.x1(), flipY(it.line.y1()), it.line.x2(), flipY(it.line.y2())));
            break;
        case ORFMapItem::Flag: {
            QPainterPath path;
            path.moveTo(it.flag[0].x(), flipY(it.flag[0].y()));
            path.lineTo(it.flag[1].x(), flipY(it.flag[1].y()));
            path.lineTo(it.flag[2].x(), flipY(it.flag[2].y()));
            path.closeSubpath();
            p.fillPath(path, qColor(it.color));
            break;
        }
        case ORFMapItem::Label:
            p.setPen(qColor(it.color));
            // The right edge is moved out by 2000, because drawText clips at its rectangle and a
            // label may be longer than its item.
            p.drawText(flipRect(it.rect).adjusted(2, 0, 2000, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs,
                       it.text);
            break;
        case ORFMapItem::Picked:
            p.fillRect(flipRect(it.rect), qColor(it.color));
            break;
        }
    }
}

void ORFMapArea::paintEvent(QPaintEvent*) {
    const QSize size = viewport()->size();
    const double top = double(verticalScrollBar()->value());
    const double H = m_sheet->map().height();
    // The image holds only the visible part, so a new size makes it stale even when nobody cleared
    // the flag.
    if (!m_mapValid || m_map.size() != size) {
        m_map = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_map.fill(QColor(211, 211, 211));
        std::vector<ORFMapItem> items;
        // The visible band in map coordinates, lower edge first: height 1000, scrolled by 200,
        // viewport 300 high gives 500 to 800.
        m_sheet->map().drawMap(H - top - size.height(), H - top, items);
        paintItems(m_map, items, 1.0);
        m_mapValid = true;
    }
    if (!m_overlayValid || m_overlay.size() != size) {
        m_overlay = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_overlay.fill(Qt::transparent);
        std::vector<ORFMapItem> items;
        m_sheet->map().drawSelected(m_sheet->drawnORFs(), items);
        paintItems(m_overlay, items, 1.0);
        m_overlayValid = true;
    }
    QPainter p(viewport());
    p.drawImage(0, 0, m_map);
    // The overlay is made half transparent as a whole, here and not item by item, so that opaque
    // items which overlap in it do not add up to a darker patch.
    p.setOpacity(0.5);
    p.drawImage(0, 0, m_overlay);
}

void ORFMapArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // rebuildMap ends in mapChanged, which also sets the scroll range for the new height.
    m_sheet->rebuildMap(); // the map takes the new width
}

void ORFMapArea::scrollContentsBy(int, int) {
    // Both images were drawn for the old scroll position. The base class is not called, so no
    // pixels are shifted and the whole viewport is painted again.
    m_mapValid = m_overlayValid = false;
    viewport()->update();
}

void ORFMapArea::mousePressEvent(QMouseEvent* event) {
    m_sheet->pickAt(mapPoint(event->pos()));
}

void ORFMapArea::mouseMoveEvent(QMouseEvent* event) {
    // A drag keeps following the pointer, so the ORF that counts is the one under it at the
    // release, not the one first pressed.
    if (event->buttons() & Qt::LeftButton) m_sheet->pickAt(mapPoint(event->pos()));
}

void ORFMapArea::mouseReleaseEvent(QMouseEvent*) {
    m_sheet->release();
}

// ---- the sheet ----

ORFView::ORFView(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("ORFWindow"));
    setWindowTitle(tr("Open Reading Frames"));
    setWindowModality(Qt::WindowModal);
    buildControls();
}

ORFView::~ORFView() {
    // A std::thread that is destroyed while still joinable ends the program, so the worker is
    // joined before the members go.
    cancelAndWait();
}

void ORFView::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* switches = new QHBoxLayout;
    m_gIgnoreHiFn = new QCheckBox(tr("Ignore gaps"), this);
    // Set before the signals are connected below: toggled would otherwise start a search while the
    // map area and the buttons do not exist yet.
    m_gIgnoreHiFn->setChecked(true);
    m_gMixOK = new QCheckBox(tr("Ambiguity codes"), this);
    m_bRevDisp = new QCheckBox(tr("Reverse frames"), this);
    for (QCheckBox* c : {m_gIgnoreHiFn, m_gMixOK, m_bRevDisp}) {
        switches->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &ORFView::hiFnChanged);
    }
    switches->addStretch(1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(120);
    m_progress->setTextVisible(false);
    switches->addWidget(m_progress);
    layout->addLayout(switches);

    m_area = new ORFMapArea(this);
    layout->addWidget(m_area, 1);

    m_ORFText = new QLineEdit(this);
    m_ORFText->setObjectName(QStringLiteral("ORFText"));
    m_ORFText->setReadOnly(true);
    layout->addWidget(m_ORFText);

    auto* buttons = new QHBoxLayout;
    m_gSearchLongest = new QPushButton(tr("Longest ORFs"), this);
    m_gMakeBOX = new QPushButton(tr("Make Boxes"), this);
    m_gDeselectAll = new QPushButton(tr("Deselect All"), this);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setDefault(true);
    buttons->addWidget(m_gSearchLongest);
    buttons->addWidget(m_gMakeBOX);
    buttons->addWidget(m_gDeselectAll);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_gSearchLongest, &QPushButton::clicked, this, &ORFView::searchLongest);
    connect(m_gMakeBOX, &QPushButton::clicked, this, &ORFView::makeBOX);
    connect(m_gDeselectAll, &QPushButton::clicked, this, &ORFView::deselectAll);
    connect(m_close, &QPushButton::clicked, this, &ORFView::endORFWindow);
    resize(760, 520);
    updateButtons();
}

void ORFView::showORFWindow() {
    // The dictionary goes to the bio functions first, because hiFnChanged takes the codon
    // translator from them. open() returns at once, so the search starts with the sheet already
    // showing.
    m_window->bioFunctions()->setFactorDic(m_window->document()->sharedFactorDic());
    open();
    hiFnChanged();
}

void ORFView::hiFnChanged() {
    // Comes before anything else: the old worker reads m_gbContinue, which is set to true again
    // further down, and m_worker may only be assigned once it has been joined.
    cancelAndWait();
    m_gORFArray.clear();
    m_gSelectedDic.reset();
    m_ORFText->clear();
    MyDocument* doc = m_window->document();
    const FactorDic& dic = doc->factorDic();
    const ORFSettings settings =
        ORFSettings::fromFactorDic(dic, *m_window->bioFunctions()->translator(), m_gIgnoreHiFn->isChecked(),
                                   m_gMixOK->isChecked(), m_bRevDisp->isChecked());
    const SequenceArray rows = dic.gSequenceArray;
    qint64 residues = 0;
    for (const SequencePtr& s : rows)
        residues += s->gSequence().size();
    // Each search gets its own number, and a result that arrives with an older one is ignored by
    // searchDidEnd.
    const quint64 generation = ++m_generation;
    // Exactly 2000000 residues are still searched in place; then the result is applied before this
    // method returns and m_searching stays false.
    if (residues <= kWorkerResidues) {
        searchDidEnd(ORFSearch::hiFnChanged(rows, settings), generation);
        return;
    }
    // A big document: the rows are searched on a worker; the sheet is modal, so they do not change meanwhile.
    m_searching = true;
    m_gbContinue.store(true);
    m_progress->setValue(0);
    updateButtons();
    // Rows, settings and generation are captured by value, since this method returns while the
    // worker runs.
    m_worker = std::thread([this, rows, settings, generation] {
        auto progress = [this](double f) {
            // Widgets may be touched on the GUI thread only, so the worker queues the change. A
            // fraction of 0.42 shows as 42.
            QMetaObject::invokeMethod(
                this, [this, f] { m_progress->setValue(int(f * 100)); }, Qt::QueuedConnection);
        };
        std::vector<ORFRow> found = ORFSearch::hiFnChanged(rows, settings, &m_gbContinue, progress, 0);
        // A search that was told to stop may have left rows out, so its result is not applied.
        const bool cancelled = !m_gbContinue.load();
        QMetaObject::invokeMethod(
            this,
            [this, found = std::move(found), generation, cancelled]() mutable {
                if (!cancelled) searchDidEnd(std::move(found), generation);
            },
            Qt::QueuedConnection);
    });
}

void ORFView::searchDidEnd(std::vector<ORFRow> rows, quint64 generation) {
    if (generation != m_generation) return; // a later search replaced it
    // Posting the result is the worker's last act, so this join is short. After a search in place
    // there is no thread to join.
    if (m_worker.joinable()) m_worker.join();
    m_searching = false;
    m_progress->setValue(0);
    // The map is built over m_rows by address, so it is rebuilt as soon as the rows are exchanged.
    m_rows = std::move(rows);
    rebuildMap();
    updateButtons();
}

void ORFView::waitForSearch() {
    if (m_worker.joinable()) m_worker.join();
    // The finished worker has already queued its result to this object; delivering it here runs
    // searchDidEnd without waiting for the event loop.
    QCoreApplication::sendPostedEvents(this);
}

void ORFView::cancelAndWait() {
    m_gbContinue.store(false);
    if (m_worker.joinable()) m_worker.join();
    // A worker may have finished just before the flag was cleared, with its result in the queue.
    // If that was search 5, the number is now 6 and searchDidEnd turns it away.
    if (m_searching) ++m_generation; // its result, still queued, is dropped
    m_searching = false;
}

void ORFView::rebuildMap() {
    const FactorDic& dic = m_window->document()->factorDic();
    // At least 1, so that the map never gets a width of zero from a viewport that has no size yet.
    const double width = std::max(1, m_area->viewport()->width());
    m_map = ORFMap(&m_rows, m_bRevDisp->isChecked(), width, dic.gHMargin, dic.gVMargin, dic.gb0UnCount);
    m_area->mapChanged();
}

void ORFView::updateButtons() {
    // Only the picked list counts here, not the ORF under the pointer. Close is left enabled
    // during a search, as it is the way to cancel one.
    const bool picked = !m_gORFArray.empty();
    m_gMakeBOX->setEnabled(picked && !m_searching);
    m_gDeselectAll->setEnabled(picked && !m_searching);
    m_gSearchLongest->setEnabled(!m_searching);
}

QFont ORFView::labelFont() const {
    return qFontFromFont(m_window->document()->factorDic().gAttributeDic.NSFont.value_or(Font{}));
}

SelectionDicArray ORFView::drawnORFs() const {
    SelectionDicArray all = m_gORFArray;
    // The ORF under the pointer is added to the copy, so that it is drawn like a picked one while
    // m_gORFArray stays as it was until the release.
    if (m_gSelectedDic) all.push_back(std::make_shared<SelectionDic>(*m_gSelectedDic));
    return m_window->myView()->view().checkArrayForPlasmid(all, true);
}

void ORFView::searchLongest() {
    if (m_searching) return;
    m_gSelectedDic.reset();
    // Replaces the whole list: ORFs picked by hand before are dropped, not added to.
    m_gORFArray = ORFSearch::searchLongest(m_rows, 0);
    m_ORFText->clear();
    m_area->selectionChanged();
    updateButtons();
}

void ORFView::makeBOX() {
    if (m_gORFArray.empty()) return;
    MyDocument* doc = m_window->document();
    // Boxes come from the picked list alone; an ORF that is merely under the pointer gets none.
    ORFSearch::makeBOX(doc->factorDic(), *doc, m_gORFArray);
    m_gSelectedDic.reset();
    m_window->setFactorDicToClasses();
    m_area->selectionChanged();
    updateButtons();
}

void ORFView::deselectAll() {
    m_gORFArray.clear();
    m_gSelectedDic.reset();
    m_ORFText->clear();
    m_area->selectionChanged();
    updateButtons();
}

void ORFView::pickAt(QPointF point) {
    if (m_searching) return;
    std::optional<SelectionDic> under;
    if (const std::optional<ORFMapPlace> place = m_map.placeAt(point)) {
        if (const std::optional<CodonHit> start = m_map.startAt(*place, point.x()))
            under = ORFSearch::orfOfStart(*m_map.row(place->row), *start, place->reverse);
    }
    // Two ORFs are the same when row and both ends agree, or when there is none before and after.
    // A drag within one ORF thus causes no repaint.
    const bool same =
        under.has_value() == m_gSelectedDic.has_value() &&
        (!under || (under->Sequence == m_gSelectedDic->Sequence && under->charNo == m_gSelectedDic->charNo &&
                    under->charNo2 == m_gSelectedDic->charNo2));
    m_gSelectedDic = under;
    if (!same) m_area->selectionChanged();
}

void ORFView::release() {
    if (m_gSelectedDic) {
        // Copied first, because the reset on the next line destroys the original.
        const SelectionDic picked = *m_gSelectedDic;
        m_gSelectedDic.reset();
        if (ORFSearch::togglePicked(m_gORFArray, m_rows, picked))
            m_ORFText->clear();
        else
            m_ORFText->setText(ORFSearch::reportText(picked, m_window->document()->factorDic().gb0UnCount));
    }
    m_area->selectionChanged();
    updateButtons();
}

void ORFView::endORFWindow() {
    // While a search runs, the first close only cancels it and leaves the sheet open; the next one
    // closes it.
    if (m_searching) {
        cancelAndWait();
        m_progress->setValue(0);
        updateButtons();
        return;
    }
    hide();
    done(0);
}

void ORFView::reject() {
    // Escape and the title bar's close button arrive here too, so they cancel a running search
    // before they close, like the Close button.
    endORFWindow();
}
