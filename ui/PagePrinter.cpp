/*
 * Paints alignment pages and finished pictures onto a paged device. Both page loops take the same
 * path: begin the painter, ask for a new page before each page but the first, set the painter to
 * points, draw the header and footer, then scale, clip and paint one slice. One loop gets its page
 * rectangles ready made and renders each from the view; the other works out its own slices of a
 * draw list. A refused begin or new page ends the print with false.
 */
#include "ui/PagePrinter.h"

#include "ui/AlignmentPainter.h"

#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/PrintWindow.h"
#include "views/MyView.h"

#include <QDateTime>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <cmath>

// The paper size is the full sheet, margins included; nothing is subtracted from it here.
PaperSettings paperSettings(const QPageLayout& layout) {
    PaperSettings p;
    p.paper = layout.fullRect(QPageLayout::Point).size();
    const QMarginsF m = layout.margins(QPageLayout::Point);
    p.left = m.left();
    p.right = m.right();
    p.top = m.top();
    p.bottom = m.bottom();
    return p;
}

namespace {

// The painter in points, its origin at the printable area's top left.
void toPoints(QPainter& painter, const QPagedPaintDevice& device) {
    // The page before leaves its shift and scale on the painter, and without the reset they would
    // pile up. At 600 dpi a point then becomes 600 / 72, about 8.33 device units.
    painter.resetTransform();
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
}

// 9 points: the painter draws in points, so the size is given in its units, whatever the device's resolution.
QFont decorationFont() {
    QFont font;
    font.setPixelSize(9);
    return font;
}

// Draws outside the area: with a line height of 11 the header covers y from -15 to -4, and the
// footer starts 4 below the area. Only the area's width and height are used, so the painter's
// origin must already stand at its top left.
void decorate(QPainter& painter, const QRectF& area, const PageDecoration& d, qsizetype page, qsizetype pages) {
    if (!d.headerAndFooter) return;
    const QFont font = decorationFont();
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double h = QFontMetricsF(font).height();
    painter.drawText(QRectF(0, -h - 4, area.width(), h), Qt::AlignLeft, d.title);
    painter.drawText(QRectF(0, -h - 4, area.width(), h), Qt::AlignRight,
                     QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    painter.drawText(QRectF(0, area.height() + 4, area.width(), h), Qt::AlignHCenter,
                     QStringLiteral("%1 / %2").arg(page).arg(pages));
    painter.restore();
}

} // namespace

// The 4 is the gap decorate leaves, so the two must change together, or the lines no longer fit
// the band printPicture reserves.
double pageDecorationHeight() {
    return QFontMetricsF(decorationFont()).height() + 4;
}

void paintViewArea(QPainter& painter, const MyView& view, const AlignmentRenderer& renderer, const QRectF& area,
                   const QtTextMetrics& metrics) {
    // The overlays are a list of their own, so that the batched residues never cover them.
    DrawList list, overlays;
    renderer.renderBase(area, list);
    renderer.renderOverlays(area, overlays);
    AlignmentPainter ap(metrics, view.gFont);
    ap.setVectorGlyphs(true);
    ap.setFlip(area.y() + area.height(), area.x(), 0);
    ap.paint(painter, list);
    ap.paint(painter, overlays);
}

bool printAlignmentPages(QPagedPaintDevice& device, const MyView& view, const std::vector<PageRectDic>& pages,
                         double scale, const PageDecoration& decoration, const PrintProgress& progress) {
    const QRectF area = device.pageLayout().paintRect(QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    QtTextMetrics metrics;
    AlignmentRenderer renderer(view);
    const double hm = double(view.gHMargin), vm = double(view.gVMargin);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Asked before the page is started, with the number of pages already finished, so the
        // first call passes 0.
        if (progress && !progress(qsizetype(i), qsizetype(pages.size()))) {
            painter.end();
            return false;
        }
        // A successful begin has already opened the first page; a new page there would leave a
        // blank sheet in front.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        const PageRectDic& page = pages[i];
        toPoints(painter, device);
        decorate(painter, area, decoration, qsizetype(i) + 1, qsizetype(pages.size()));
        // The slice stands in the middle of the page's height.
        painter.translate(0, std::floor(std::max(0.0, (area.height() - page.height * scale) / 2)));
        // From here the units are the picture's, so the clip and the slice take unscaled sizes.
        // The decoration comes earlier to keep its size in points.
        painter.scale(scale, scale);
        painter.setClipRect(QRectF(0, 0, page.width, page.height));
        // The page's part of the view: the picture's coordinates plus the margins.
        const QRectF viewArea(page.x + hm, page.y + vm, page.width, page.height);
        paintViewArea(painter, view, renderer, viewArea, metrics);
        // Left on, the clip could cut the next page's header, which lies above the area.
        painter.setClipping(false);
    }
    // Every page is painted by now, so the answer is ignored.
    if (progress) progress(qsizetype(pages.size()), qsizetype(pages.size()));
    return painter.end();
}

bool printPicture(QPagedPaintDevice& device, const DrawList& picture, QSizeF size, const Font& font,
                  const PageDecoration& decoration, QPointF origin) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Point);
    // The header and the footer take a line of the printable area each: the margins may be too narrow.
    const double band = decoration.headerAndFooter ? pageDecorationHeight() : 0;
    const QRectF area(0, 0, paint.width(), std::max(1.0, paint.height() - 2 * band));
    // Shrunk to the page width (never enlarged), cut by the page height.
    const double k = std::min(1.0, area.width() / size.width());
    const double sliceHeight = area.height() / k;
    // A picture 1000 by 2688 on an area 500 by 672 gives k = 0.5, slices of 1344 and two pages.
    // The small subtraction keeps a rounding error from adding an empty third page.
    const qsizetype pages = std::max<qsizetype>(1, qsizetype(std::ceil(size.height() / sliceHeight - 1e-9)));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    QtTextMetrics metrics;
    for (qsizetype i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        toPoints(painter, device);
        painter.translate(0, band);
        decorate(painter, area, decoration, i + 1, pages);
        painter.scale(k, k);
        const double top = double(i) * sliceHeight; // from the picture's top
        painter.setClipRect(QRectF(0, 0, size.width(), std::min(sliceHeight, size.height() - top)));
        AlignmentPainter ap(metrics, font);
        ap.setVectorGlyphs(true);
        // The whole picture is painted for each page; only the shift by top and the clip select
        // the slice.
        ap.setFlip(origin.y() + size.height(), origin.x(), top);
        ap.paint(painter, picture);
        painter.setClipping(false);
    }
    return painter.end();
}

// False also when the print panel returns false, so a caller cannot tell that from a failed print.
bool printCompanionPicture(QWidget* parent, MyDocument& document, const DrawList& picture, QSizeF size,
                           const Font& font, QPointF origin) {
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintWindow::runPrintPanel(printer, parent)) return false;
    PageDecoration decoration;
    decoration.headerAndFooter = document.defaults().boolForKey(QStringLiteral("NSPrintHeaderAndFooter"));
    decoration.title = document.displayName();
    return printPicture(printer, picture, size, font, decoration, origin);
}
