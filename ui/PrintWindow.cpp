/*
 * Lets the user choose orientation and scale, shows the resulting pages as thumbnails, and prints
 * those pages on a worker. One PrintView holds the page rectangles and the scale, which the sheet
 * computes and the preview reads by reference, so the preview must be told after each new
 * pagination. A changed control leads to upDatePrintView, which reads the controls, repaginates,
 * writes the percentage back and refreshes the preview. Printing then goes through the print
 * panel, paginates again for the paper chosen there, and hands copies of the pages and scale to
 * the job.
 */
#include "ui/PrintWindow.h"

#include "ui/AlignmentOutputJob.h"
#include "ui/AlignmentPainter.h"
#include "ui/PagePrinter.h"
#include "views/MyView.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The hook starts as an empty function, which runPrintPanel takes to mean the real dialog.
PrintWindow::PrintPanel& panelHook() {
    static PrintWindow::PrintPanel hook;
    return hook;
}
// Space before, between and after the thumbnails, and above them. relayout and paintEvent must
// both count it, or the scroll range would not match what is drawn.
constexpr double kGap = 20;
} // namespace

PrintPreviewArea::PrintPreviewArea(const MyView& view, const PrintView& pv, QWidget* parent)
    : QAbstractScrollArea(parent), m_view(view), m_pv(pv) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumHeight(240);
}

void PrintPreviewArea::setPaper(const PaperSettings& paper) {
    m_paper = paper;
    relayout();
}

// The 40 is kGap above and below the sheet. A viewport 440 high with paper 800 high gives 400 /
// 800 = 0.5; one under 40 high gives 0, and then nothing but the background is painted.
double PrintPreviewArea::thumbScale() const {
    const double ph = m_paper.paperSize().height();
    return ph > 0 ? std::max(0.0, (viewport()->height() - 40.0) / ph) : 0;
}

// The width is one gap more than there are pages: 3 pages 600 wide at scale 0.5 take 900 + 80 =
// 980, so a viewport 800 wide scrolls from 0 to 180.
void PrintPreviewArea::relayout() {
    const double f = thumbScale();
    const double pages = double(m_pv.gRectArray().size());
    const double total = pages * m_paper.paperSize().width() * f + kGap * pages + kGap;
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void PrintPreviewArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PrintPreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(211, 211, 211));
    const double f = thumbScale();
    if (f <= 0) return;
    const QSizeF paper = m_paper.paperSize();
    const QRectF page = m_pv.gRectArray().empty() ? QRectF() : m_paper.pageRect();
    const double step = paper.width() * f + kGap, k = m_pv.gScale();
    const double scroll = horizontalScrollBar()->value();
    const auto& pages = m_pv.gRectArray();
    // Only the thumbnails in sight.
    const qsizetype first = std::max<qsizetype>(0, qsizetype((scroll - kGap) / step));
    // With a step of 320, a scroll of 700 and a viewport 800 wide, first is 680 / 320 = 2 and last
    // is 1500 / 320 = 4. Without pages last is -1 and the loop does not run.
    const qsizetype last =
        std::min<qsizetype>(qsizetype(pages.size()) - 1, qsizetype((scroll + viewport()->width()) / step));
    QtTextMetrics metrics;
    AlignmentRenderer renderer(m_view);
    const double hm = double(m_view.gHMargin), vm = double(m_view.gVMargin);
    for (qsizetype i = first; i <= last; ++i) {
        const QRectF sheet(kGap + double(i) * step - scroll, kGap, paper.width() * f, paper.height() * f);
        painter.fillRect(sheet, Qt::white);
        // Half the difference between paper and printable size goes on each side, so the printable
        // area sits centred on the sheet.
        const QRectF printable(sheet.x() + (paper.width() - page.width()) * f / 2,
                               kGap + (paper.height() - page.height()) * f / 2, page.width() * f, page.height() * f);
        painter.fillRect(printable, QColor::fromRgba(packColor(m_view.gBackGroundColor)));
        const PageRectDic& r = pages[size_t(i)];
        // Height the page's content leaves free, in thumbnail pixels. Half of it goes above the
        // content; content taller than the page starts at the top instead.
        const double d = (page.height() - r.height * k) * f;
        painter.save();
        // The move comes before the scaling because it is in viewport pixels, while the clip and
        // the area after it are in picture units.
        painter.translate(printable.x(), printable.y() + std::max(0.0, d / 2));
        painter.scale(f * k, f * k);
        painter.setClipRect(QRectF(0, 0, r.width, r.height));
        // Page rectangles are counted from inside the view's margins, so the margins are added to
        // reach view coordinates.
        const QRectF area(r.x + hm, r.y + vm, r.width, r.height);
        paintViewArea(painter, m_view, renderer, area, metrics);
        painter.restore();
    }
}

PrintWindow::PrintWindow(const MyView& view, QWidget* parent)
    : QDialog(parent), m_view(view),
      m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point) {
    setObjectName(QStringLiteral("printWindow"));
    setWindowTitle(tr("Print Layout"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QGridLayout;
    m_orientation = new QButtonGroup(this);
    m_method = new QButtonGroup(this);
    const char* orientations[] = {QT_TR_NOOP("Portrait"), QT_TR_NOOP("Landscape")};
    for (int tag = 0; tag < 2; ++tag) {
        auto* b = new QRadioButton(tr(orientations[tag]), this);
        m_orientation->addButton(b, tag);
        controls->addWidget(b, tag, 0);
    }
    const char* methods[] = {QT_TR_NOOP("Fit width"), QT_TR_NOOP("Fit page"), QT_TR_NOOP("Percentage")};
    // The tag is later cast to PrintView::Method, so the order of these labels must follow that
    // enum.
    for (int tag = 0; tag < 3; ++tag) {
        auto* b = new QRadioButton(tr(methods[tag]), this);
        m_method->addButton(b, tag);
        controls->addWidget(b, tag, 1);
    }
    // setChecked does not emit idClicked, so no pages are made here; the first layout comes with
    // printView or print.
    m_orientation->button(0)->setChecked(true);
    m_method->button(2)->setChecked(true);
    m_scaleField = new QLineEdit(QStringLiteral("100"), this);
    m_scaleField->setObjectName(QStringLiteral("gScaleTextField"));
    m_scaleField->setMaximumWidth(60);
    controls->addWidget(m_scaleField, 2, 2);
    controls->addWidget(new QLabel(QStringLiteral("%"), this), 2, 3);
    controls->setColumnStretch(4, 1);
    layout->addLayout(controls);
    m_preview = new PrintPreviewArea(view, m_pv, this);
    layout->addWidget(m_preview, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* printButton = new QPushButton(tr("Print..."), this);
    printButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(printButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { done(1); });
    // The sheet closes first, so the print panel opens over the parent window and not over this
    // modal sheet.
    connect(printButton, &QPushButton::clicked, this, [this] {
        done(0);
        print();
    });
    connect(m_orientation, &QButtonGroup::idClicked, this, [this] { upDatePrintView(); });
    connect(m_method, &QButtonGroup::idClicked, this, [this] { upDatePrintView(); });
    connect(m_scaleField, &QLineEdit::editingFinished, this, [this] { upDatePrintView(); });
    resize(820, 460);
    m_job = new AlignmentOutputJob(this, parent, tr("Printing..."));
}

// Unlike upDatePrintView, this passes no method or percentage and leaves the controls unread.
void PrintWindow::paginate() {
    m_pv._makegScaledImage(paperSettings(m_layout), PrintView::pictureSize(m_view), PrintView::blockExtents(m_view));
}

void PrintWindow::upDatePrintView() {
    m_layout.setOrientation(m_orientation->checkedId() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int method = m_method->checkedId();
    m_scaleField->setEnabled(method == PrintView::Percentage);
    bool ok = false;
    // Text that is not a whole number is passed on as 0, while " 75 " is trimmed and gives 75.
    const qint64 typed = m_scaleField->text().trimmed().toLongLong(&ok);
    m_pv.upDatePrintView(PrintView::Method(method), ok ? typed : 0, paperSettings(m_layout),
                         PrintView::pictureSize(m_view), PrintView::blockExtents(m_view));
    // The field shows the scale in use: a bad entry is put back.
    m_scaleField->setText(QString::number(m_pv.percentage()));
    // Comes after the new pagination, since setPaper sizes the scroll range from the page count.
    m_preview->setPaper(paperSettings(m_layout));
}

// The controls are set from the kept layout and percentage first, because upDatePrintView reads
// them back; the other way round, a stale orientation button would overwrite the paper chosen in
// the print panel.
void PrintWindow::printView() {
    m_orientation->button(m_layout.orientation() == QPageLayout::Landscape ? 1 : 0)->setChecked(true);
    m_scaleField->setText(QString::number(m_pv.percentage()));
    upDatePrintView();
    if (!isVisible()) open();
}

void PrintWindow::setPrintPanelHook(PrintPanel panel) {
    panelHook() = std::move(panel);
}

bool PrintWindow::runPrintPanel(QPrinter& printer, QWidget* parent) {
    if (panelHook()) return panelHook()(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintWindow::print() {
    if (m_job->isRunning()) return false; // one print at a time
    // Shared ownership keeps the printer alive after this function returns and lets the lambda
    // holding it be copied, which a QPrinter itself does not allow.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(m_layout);
    if (!runPrintPanel(*printer, parentWidget())) return false;
    // The panel may have changed the paper: the pages follow it at the preview's scale.
    m_layout = printer->pageLayout();
    paginate();
    // The printer is the worker's from here on.
    return m_job->start(m_view, [printer, pages = m_pv.gRectArray(),
                                 scale = m_pv.gScale()](const MyView& view, const PrintProgress& progress, QString*) {
        // The pages and scale were captured by value, so changing the sheet's settings during a
        // print does not alter the running job.
        if (printAlignmentPages(*printer, view, pages, scale, {}, progress)) return true;
        // Stopped: a file printed to is not left half written. A printer's queue gets the pages sent so far,
        // as Qt's print engines cannot take back a job once begun.
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
            QFile::remove(printer->outputFileName());
        return false;
    });
}

// Skips the sheet; print paginates after the panel, so the pages fit the current view even if the
// preview was never opened.
bool PrintWindow::printDocument() {
    return print();
}

void PrintWindow::cancelAndWait() {
    m_job->cancelAndWait();
}
