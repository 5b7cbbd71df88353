#pragma once

#include "ui/QtTextMetrics.h"
#include "views/AlignmentRenderer.h"
#include "views/PrintView.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <vector>

class MyView;
class QPagedPaintDevice;
class QPainter;

// The paper of a page layout, in points, as the pagination takes it.
PaperSettings paperSettings(const QPageLayout& layout);

// What prints at the top and bottom of each page when the user default asks for it.
struct PageDecoration {
    bool headerAndFooter = false; // NSPrintHeaderAndFooter
    QString title;
};

// The points a header or footer line takes on a page, with its gap to the picture.
double pageDecorationHeight();

// Progress of a print: pages done and all pages; false cancels.
using PrintProgress = std::function<bool(qsizetype done, qsizetype total)>;

class AlignmentRenderer;

// Paints an area of the alignment view (view coordinates, y up) as vector output with its top-left corner at
// the painter's origin: the residues, then the overlays (selections, hits) over them.
void paintViewArea(QPainter& painter, const MyView& view, const AlignmentRenderer& renderer, const QRectF& area,
                   const QtTextMetrics& metrics);

// Prints the alignment view's pages: each page rectangle of the picture (the view less its margins)
// at the scale, centred vertically in the printable area, residues as text. Only the blocks on a page
// are drawn for it. False when cancelled or when the device refused a page.
bool printAlignmentPages(QPagedPaintDevice& device, const MyView& view, const std::vector<PageRectDic>& pages,
                         double scale, const PageDecoration& decoration, const PrintProgress& progress = {});

// Prints a companion view's picture shrunk to the page width and cut into pages by the page height
// (less the header and footer lines when they are printed).
bool printPicture(QPagedPaintDevice& device, const DrawList& picture, QSizeF size, const Font& font,
                  const PageDecoration& decoration, QPointF origin = {});

class MyDocument;
class QWidget;

// printSchemeView:, printOverView: and the like: the print panel, then the picture shrunk to the page
// width; the title and the NSPrintHeaderAndFooter default come from the document.
bool printCompanionPicture(QWidget* parent, MyDocument& document, const DrawList& picture, QSizeF size,
                           const Font& font, QPointF origin = {});
