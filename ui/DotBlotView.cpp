/*
 * Draws a dot plot of two sequences in a dialog and turns its zoomed part into selections, find
 * marks or boxes of the document. The controls are read into a request, blot runs it on a worker,
 * and queued calls bring progress and outcome back to the dialog's thread. The canvas paints
 * request, dots and zoom into a kept frame, which paintEvent copies and printing reuses. Zoom
 * coordinates run upwards from the bottom, so drawing and mouse code turn y over. The worker's
 * callbacks hold the dialog's pointer, so the worker must end before the dialog does.
 */
#include "ui/DotBlotView.h"

#include "ui/Alert.h"
#include "ui/AlignmentPainter.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/PagePrinter.h"
#include "ui/QtTextMetrics.h"

#include "analysis/BioFunctions.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QColor qColor(const Color& c) {
    const auto v = c.rgba();
    return QColor::fromRgbF(v[0], v[1], v[2], v[3]);
}
constexpr double kMargin = 20; // the letter margins
} // namespace

// ---- the canvas ----

DotBlotCanvas::DotBlotCanvas(DotBlotView* sheet) : QWidget(sheet), m_sheet(sheet) {
    setObjectName(QStringLiteral("DotBlotView"));
    setMinimumSize(290, 290);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Paints the forward dots first and the complement dots over them, then the border. In line mode
// the runs go straight into the pixels; otherwise a painter draws one boxed letter per cell.
void DotBlotCanvas::drawPlot(QImage& image, const DotBlotScale& s) {
    image.fill(Qt::white);
    const DotBlotRequest& r = m_sheet->request();
    const DotBlotOutcome& d = m_sheet->dots();
    const FactorDic& dic = m_sheet->documentWindow()->document()->factorDic();
    const qint64 W = r.giSecondText;
    const double bh = s.bh;
    const QByteArray complementY = r.gbCompCheck ? BioFunctions::setComplement(r.gSeqY) : QByteArray();
    for (const bool complement : {false, true}) {
        if (complement ? !r.gbCompCheck : !r.gbFwdCheck) continue;
        const DotList& list = complement ? d.gDotArrayCom : d.gDotArray;
        const Color& color = complement ? dic.gFindColorR : dic.gFindColorF;
        // The row stride is passed in pixels, not bytes: a row of 2480 bytes is 620 pixels of 4
        // bytes. The image must therefore have a 32-bit format, as reDrawRect creates it.
        if (s.lineMode()) {
            // Straight into the image, pixel by pixel.
            DotBlotPlot::drawLines(s, list.runs, W, complement, qColor(color).rgba(),
                                   reinterpret_cast<quint32*>(image.bits()), image.width(), image.height(),
                                   image.bytesPerLine() / 4);
            continue;
        }
        QPainter p(&image);
        QFont font(QStringLiteral("Helvetica"));
        // The shorter cell side sets the letter size, so a 14 by 10 cell gets 10 pixels. The floor
        // of 1 is there because Qt refuses a pixel size of 0.
        font.setPixelSize(int(std::max<qint64>(1, std::min(s.cellW, s.cellH))));
        p.setFont(font);
        p.setPen(qColor(color));
        const std::vector<DotCell> cells =
            DotBlotPlot::cells(s, list, r.gSeqX, complement ? complementY : r.gSeqY, W, r.bUpperLower, complement);
        for (const DotCell& c : cells) {
            // Cell rectangles count y from the bottom: with bh 300, a cell at y 20 and 10 high is
            // drawn from 270 down to 280.
            const QRectF rect(c.rect.x(), bh - c.rect.y() - c.rect.height(), c.rect.width(), c.rect.height());
            p.drawRect(rect);
            p.drawText(rect, Qt::AlignCenter, QString(QChar(c.residue)));
        }
    }
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawRect(QRectF(0, 0, image.width() - 1, image.height() - 1));
}

// Makes the frame from the plot. With letters on, the plot is shrunk to leave a 20-pixel strip at
// the top and left, so a 620-pixel width leaves 600 for the dots, and the residues are written
// along the strips at the same scale.
void DotBlotCanvas::_drawImage(const QImage& plot, const DotBlotScale& s) {
    if (!m_sheet->gbWriteChars()) {
        m_frame = plot;
        return;
    }
    const double bw = s.bw, bh = s.bh;
    m_frame = QImage(plot.size(), QImage::Format_ARGB32_Premultiplied);
    m_frame.fill(Qt::white);
    QPainter p(&m_frame);
    p.drawImage(QRectF(kMargin, kMargin, bw - kMargin, bh - kMargin), plot);
    const DotBlotRequest& r = m_sheet->request();
    const FactorDic& dic = m_sheet->documentWindow()->document()->factorDic();
    p.setFont(qFontFromFont(dic.gAttributeDic.NSFont.value_or(Font{})));
    p.setPen(qColor(dic.gForeColor));
    p.drawText(QRectF(0, 0, kMargin, kMargin), Qt::AlignCenter, QStringLiteral("5'"));
    const double cw = (bw - kMargin) / double(s.rangeX.length), ch = (bh - kMargin) / double(s.rangeY.length);
    // Range locations start at 1 and the strings at 0: location 5 with i 0 reads index 4.
    for (qint64 i = 0; i < s.rangeX.length; ++i)
        p.drawText(QRectF(kMargin + double(i) * cw, 0, cw, kMargin), Qt::AlignCenter,
                   QString(QChar(r.gSeqX.constData()[s.rangeX.location - 1 + i])));
    for (qint64 j = 0; j < s.rangeY.length; ++j)
        p.drawText(QRectF(0, kMargin + double(j) * ch, kMargin, ch), Qt::AlignCenter,
                   QString(QChar(r.gSeqY.constData()[s.rangeY.location - 1 + j])));
}

// Rebuilds the frame from the current request, dots and zoom. Call it after one of them has
// changed; paintEvent by itself notices only a changed size.
void DotBlotCanvas::reDrawRect() {
    const DotBlotRequest& r = m_sheet->request();
    DotBlotZoom& zoom = m_sheet->zoom();
    const DotBlotScale s =
        DotBlotScale::make(width(), height(), r.gSeqX.size(), r.gSeqY.size(), zoom.rangeX(), zoom.rangeY());
    zoom.setCurrent(width(), height(), s.rangeX, s.rangeY, r.gSeqX.size(), r.gSeqY.size());
    QImage plot(size(), QImage::Format_ARGB32_Premultiplied);
    drawPlot(plot, s);
    // Letters are written as soon as a cell is over 9 pixels in one direction, so 10 by 3 is
    // enough. The flag must be set before _drawImage, which reads it, and the mouse conversion
    // uses it too.
    m_sheet->setgbWriteChars(!s.empty() && (s.cellW > 9 || s.cellH > 9));
    if (s.empty())
        m_frame = plot;
    else
        _drawImage(plot, s);
    m_sheet->showRanges(s.rangeX, s.rangeY);
    update();
}

void DotBlotCanvas::paintEvent(QPaintEvent*) {
    if (m_frame.size() != size()) reDrawRect();
    QPainter p(this);
    p.drawImage(0, 0, m_frame);
    const DotBlotZoom& zoom = m_sheet->zoom();
    if (!zoom.dragging() || zoom.rect().isNull()) return;
    const FactorDic& dic = m_sheet->documentWindow()->document()->factorDic();
    const double bw = width(), bh = height();
    QRectF r = zoom.rect(); // y up, plot-image coordinates
    // The rectangle is in coordinates of the unshrunk plot. The left strip shifts x, while the top
    // strip only scales y because y counts from the bottom. With a 620 by 420 canvas, x 310
    // becomes 320 and y 210 becomes 200.
    if (m_sheet->gbWriteChars())
        r = QRectF(r.x() / bw * (bw - kMargin) + kMargin, r.y() / bh * (bh - kMargin), r.width() * (bw - kMargin) / bw,
                   r.height() * (bh - kMargin) / bh);
    p.setPen(QPen(qColor(dic.gBoxColor), 1));
    p.drawRect(QRectF(r.x(), bh - r.y() - r.height(), r.width(), r.height()));
}

void DotBlotCanvas::resizeEvent(QResizeEvent*) {
    reDrawRect();
}

QPointF DotBlotCanvas::plotPoint(QPoint p) const {
    // A click 40 pixels below the top of a 300-pixel canvas is passed on as y 260, with the flag
    // telling whether the letter strips take up room.
    return DotBlotZoom::_makeNewPointOf(QPointF(p.x(), height() - p.y()), width(), height(), m_sheet->gbWriteChars());
}

void DotBlotCanvas::mousePressEvent(QMouseEvent* event) {
    if (m_sheet->gbContinue()) return; // no zoom while the dots are computed
    m_sheet->zoom().mouseDown(plotPoint(event->pos()));
    m_sheet->controlText()->show();
}

void DotBlotCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_sheet->gbContinue()) return;
    DotBlotZoom& zoom = m_sheet->zoom();
    // Qt delivers the second press as this event instead of mousePressEvent, so a drag is started
    // here for mouseUp to end.
    if (!zoom.dragging()) zoom.mouseDown(plotPoint(event->pos()));
    zoom.mouseUp(true); // the whole strings at once
    m_sheet->controlText()->hide();
    reDrawRect();
}

void DotBlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    DotBlotZoom& zoom = m_sheet->zoom();
    if (!zoom.dragging()) return;
    zoom.mouseDragged(plotPoint(event->pos()), event->modifiers() & Qt::MetaModifier);
    m_sheet->showRanges(zoom.tempX(), zoom.tempY());
    update();
}

void DotBlotCanvas::mouseReleaseEvent(QMouseEvent*) {
    DotBlotZoom& zoom = m_sheet->zoom();
    if (!zoom.dragging()) return;
    zoom.mouseUp(false);
    m_sheet->controlText()->hide();
    reDrawRect();
}

// ---- the sheet ----

DotBlotView::DotBlotView(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("dotBlotWindow"));
    setWindowModality(Qt::WindowModal);
    buildControls();
}

DotBlotView::~DotBlotView() {
    cancelAndWait();
}

void DotBlotView::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_selectorX = new QComboBox(this);
    m_selectorY = new QComboBox(this);
    m_firstSeqText = new QLabel(this);
    m_secondSeqText = new QLabel(this);
    grid->addWidget(new QLabel(tr("X"), this), 0, 0);
    grid->addWidget(m_selectorX, 0, 1);
    grid->addWidget(m_firstSeqText, 0, 2);
    grid->addWidget(new QLabel(tr("Y"), this), 1, 0);
    grid->addWidget(m_selectorY, 1, 1);
    grid->addWidget(m_secondSeqText, 1, 2);
    layout->addLayout(grid);

    auto* values = new QHBoxLayout;
    m_firstText = new QLineEdit(QStringLiteral("8"), this);
    m_secondText = new QLineEdit(QStringLiteral("10"), this);
    m_firstText->setMaximumWidth(70);
    m_secondText->setMaximumWidth(70);
    m_fwdCheck = new QCheckBox(tr("Forward"), this);
    m_fwdCheck->setChecked(true);
    m_compCheck = new QCheckBox(tr("Complement"), this);
    values->addWidget(m_firstText);
    values->addWidget(new QLabel(tr("of"), this));
    values->addWidget(m_secondText);
    values->addWidget(new QLabel(tr("match"), this));
    values->addWidget(m_fwdCheck);
    values->addWidget(m_compCheck);
    values->addStretch(1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(120);
    m_progress->setTextVisible(false);
    values->addWidget(m_progress);
    layout->addLayout(values);

    m_canvas = new DotBlotCanvas(this);
    layout->addWidget(m_canvas, 1);
    m_controlText = new QLabel(tr("Drag to zoom; Meta-drag moves the rectangle; double-click shows all."), this);
    m_controlText->hide();
    layout->addWidget(m_controlText);

    auto* buttons = new QHBoxLayout;
    auto* selectButton = new QPushButton(tr("Select"), this);
    auto* findButton = new QPushButton(tr("Find"), this);
    auto* boxButton = new QPushButton(tr("Box"), this);
    m_blot = new QPushButton(tr("Plot"), this);
    m_blot->setDefault(true);
    m_close = new QPushButton(tr("Close"), this);
    auto* printButton = new QPushButton(tr("Print..."), this);
    printButton->setObjectName(QStringLiteral("printDotBlotView"));
    for (QPushButton* b : {selectButton, findButton, boxButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(m_blot);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(selectButton, &QPushButton::clicked, this, &DotBlotView::select);
    connect(findButton, &QPushButton::clicked, this, &DotBlotView::setFind);
    connect(boxButton, &QPushButton::clicked, this, &DotBlotView::setBox);
    connect(m_blot, &QPushButton::clicked, this, &DotBlotView::blot);
    connect(m_close, &QPushButton::clicked, this, &DotBlotView::endDotBlotWindow);
    connect(printButton, &QPushButton::clicked, this, &DotBlotView::printDotBlotView);
    // activated fires for the user's choices only, so filling the boxes in selectSelectors does
    // not rebuild the request halfway.
    connect(m_selectorX, qOverload<int>(&QComboBox::activated), this, [this] { setSequences(); });
    connect(m_selectorY, qOverload<int>(&QComboBox::activated), this, [this] { setSequences(); });
    resize(620, 720);
}

void DotBlotView::showDotBlotWindow() {
    // cancelAndWait sets this flag, and blotDidEnd would drop outcomes while it stays set.
    m_closed = false;
    selectSelectors(0, 0);
    open();
}

// Refills both selectors from the document's sequences. Item order equals array order, which
// setSequences relies on when it uses the index.
void DotBlotView::selectSelectors(int x, int y) {
    const FactorDic& dic = m_window->document()->factorDic();
    for (QComboBox* c : {m_selectorX, m_selectorY}) {
        c->clear();
        for (const SequencePtr& s : dic.gSequenceArray)
            c->addItem(s->gSequenceName());
    }
    m_selectorX->setCurrentIndex(x);
    m_selectorY->setCurrentIndex(y);
    const bool nucleotide = BioProperty::isNucleotide(dic.gBioProperty);
    if (!nucleotide) m_compCheck->setChecked(false);
    m_compCheck->setEnabled(nucleotide);
    setSequences();
}

// Builds a new request from the controls, drops the old dots and shows the whole length of both
// sequences again. A selector without a valid entry gives a null sequence.
void DotBlotView::setSequences() {
    const FactorDic& dic = m_window->document()->factorDic();
    auto chosen = [&dic](QComboBox* c) -> SequencePtr {
        if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
        const int i = c->currentIndex();
        return i >= 0 && size_t(i) < dic.gSequenceArray.size() ? dic.gSequenceArray[size_t(i)] : nullptr;
    };
    const SequencePtr x = chosen(m_selectorX), y = chosen(m_selectorY);
    const qint64 T = dotBlotNumber(m_firstText->text()).value_or(0);
    const qint64 W = dotBlotNumber(m_secondText->text()).value_or(0);
    m_request = DotBlotRequest::make(dic, x, y, T, W, m_fwdCheck->isChecked(), m_compCheck->isChecked());
    m_dots = DotBlotOutcome();
    m_zoom.setCurrent(m_canvas->width(), m_canvas->height(), DotRange{1, m_request.gSeqX.size()},
                      DotRange{1, m_request.gSeqY.size()}, m_request.gSeqX.size(), m_request.gSeqY.size());
    m_canvas->reDrawRect();
}

void DotBlotView::showRanges(DotRange x, DotRange y) {
    const bool b0 = m_window->document()->factorDic().gb0UnCount;
    auto label = [b0](const SequencePtr& s, DotRange r) {
        // The end is inclusive: location 5 and length 10 are passed as 5 and 14.
        return s && r.length > 0 ? DotBlot::_setNumbersOf(*s, r.location, r.location + r.length - 1, b0) : QString();
    };
    const QString xl = label(m_request.gSequenceX, x), yl = label(m_request.gSequenceY, y);
    m_firstSeqText->setText(xl);
    m_secondSeqText->setText(yl);
    const QString xn = m_request.gSequenceX ? m_request.gSequenceX->gSequenceName() : QString();
    const QString yn = m_request.gSequenceY ? m_request.gSequenceY->gSequenceName() : QString();
    auto number = [](const QLineEdit* field) { return QString::number(dotBlotNumber(field->text()).value_or(0)); };
    setWindowTitle(DotBlotPlot::title(xn, xl, yn, yl, number(m_firstText), number(m_secondText)));
}

void DotBlotView::setPrintHeaderAndFooter(bool on) {
    m_window->document()->defaults().setBool(on, QStringLiteral("NSPrintHeaderAndFooter"));
}

// Checks the fields, rebuilds the request from them and starts the worker. Plot stays disabled
// until the run has ended, and a call during a run does nothing.
void DotBlotView::blot() {
    if (m_job.isRunning()) return;
    const std::optional<qint64> T = dotBlotNumber(m_firstText->text());
    const std::optional<qint64> W = dotBlotNumber(m_secondText->text());
    if (!T || !W || *W < 1) {
        showAlert(this, tr("The threshold and the window must be whole numbers, the window 1 or more."));
        return;
    }
    setPrintHeaderAndFooter(true);
    m_window->myView()->view().bCursor = false;
    setSequences();
    m_blot->setEnabled(false);
    m_progress->setValue(0);
    auto progress = [this](double f) {
        m_progressPercent.store(int(qBound(0.0, f, 1.0) * 100));
        // If the worker reports 30, 31 and 32 before the dialog's thread gets its turn, one call
        // is posted and it shows 32, so reports do not pile up.
        if (m_progressPosted.exchange(true)) return; // one hand-over at a time
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is cleared before the value is read. In the other order a value stored
                // in between would neither be shown nor posted.
                m_progressPosted.store(false);
                m_progress->setValue(m_progressPercent.load());
                m_window->setMyProgressBar(m_progressPercent.load() / 100.0);
            },
            Qt::QueuedConnection);
    };
    auto finished = [this](DotBlotOutcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)]() mutable { blotDidEnd(std::move(outcome)); },
            Qt::QueuedConnection);
    };
    // If the job does not start, the request is computed right here; the dialog does not respond
    // until it is done, and blotDidEnd is called directly.
    if (!m_job.start(m_request, progress, finished, m_threads)) {
        DotLoopControl control;
        control.threads = m_threads;
        blotDidEnd(runDotBlot(m_request, control));
    }
}

void DotBlotView::blotDidEnd(DotBlotOutcome outcome) {
    if (m_closed) return;
    // The outcome is posted from the job itself, which may still be finishing; waiting here makes
    // sure it has ended before Plot is enabled.
    m_job.wait();
    m_dots = std::move(outcome);
    m_blot->setEnabled(true);
    m_progress->setValue(0);
    m_window->setMyProgressBar(0);
    m_zoom.setCurrent(m_canvas->width(), m_canvas->height(), DotRange{1, m_request.gSeqX.size()},
                      DotRange{1, m_request.gSeqY.size()}, m_request.gSeqX.size(), m_request.gSeqY.size());
    m_canvas->reDrawRect();
    if (m_dots.budgetReached)
        showAlert(this, tr("The plot has more than %L1 dots and shows those found until then. Raise the threshold.")
                            .arg(kDotBudget));
}

void DotBlotView::waitForRun() {
    // Waiting alone is not enough: the outcome is a posted event, and with the event loop blocked
    // it must be delivered by hand. Sending before waiting could miss it.
    m_job.wait();
    QCoreApplication::sendPostedEvents(this);
}

// Close works in two steps: during a run it only cancels, and a further call after the worker has
// ended hides the dialog.
void DotBlotView::endDotBlotWindow() {
    if (m_job.isRunning()) { // cancels; the dots found so far are drawn when the worker ends
        m_job.cancel();
        return;
    }
    m_blot->setEnabled(true);
    setPrintHeaderAndFooter(false);
    hide();
    done(0);
}

// Escape and the title bar's close button arrive here; they take the same path as Close, so the
// print setting is switched off and a running job is cancelled first.
void DotBlotView::reject() {
    endDotBlotWindow();
}

// The flag goes first so that an outcome already queued is ignored. Cancelling before the wait
// keeps it from lasting the whole run.
void DotBlotView::cancelAndWait() {
    m_closed = true;
    m_job.cancel();
    m_job.wait();
}

// Shared by Select, Find and Box, which differ only in the array they pass. The zoomed ranges and
// the request decide what goes in; the dictionary is then handed out and the alignment repainted.
template <class R> void DotBlotView::rangesTo(std::vector<std::shared_ptr<R>>& array) {
    MyDocument* doc = m_window->document();
    const DotRange x = m_zoom.rangeX(), y = m_zoom.rangeY();
    _setDicToArray(array, *doc, m_request, x.location, x.length, y.location, y.length, doc->factorDic().gb0UnCount);
    m_window->setFactorDicToClasses();
    m_window->myView()->viewport()->update();
}

void DotBlotView::select() {
    rangesTo(m_window->document()->factorDic().gSelectedDicArray);
}

void DotBlotView::setFind() {
    rangesTo(m_window->document()->factorDic().gFindDicArrayF);
}

void DotBlotView::setBox() {
    rangesTo(m_window->document()->factorDic().gBoxArray);
}

// The print picture is the frame as it is on screen, letters included. Without a frame the list
// stays empty and so does the size, which printDotBlotView takes as nothing to print.
DrawList DotBlotView::picture(QSizeF* size) const {
    const QImage& frame = m_canvas->framedImage();
    DrawList list;
    if (!frame.isNull()) list.image(AlignmentPainter::drawImage(frame), 0, 0, frame.width(), frame.height());
    if (size) *size = frame.isNull() ? QSizeF() : QSizeF(frame.size());
    return list;
}

void DotBlotView::printDotBlotView() {
    QSizeF size;
    const DrawList list = picture(&size);
    if (size.isEmpty()) return;
    printCompanionPicture(this, *m_window->document(), list, size,
                          m_window->document()->factorDic().gAttributeDic.NSFont.value_or(Font{}));
}
