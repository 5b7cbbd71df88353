#pragma once

#include <QRectF>
#include <QSizeF>

#include <vector>

// One printed page, in the picture's coordinates (the alignment view less its margins, y up).
struct PageRectDic {
    double x = 0, y = 0, width = 0, height = 0;
    QRectF rect() const { return QRectF(x, y, width, height); }
    bool operator==(const PageRectDic& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// What the print settings say of the paper, in points.
struct PaperSettings {
    QSizeF paper{595, 842}; // A4 portrait
    double left = 36, right = 36, top = 36, bottom = 36;
    bool landscape = false;
    // The paper as it lies: landscape swaps its sides.
    QSizeF paperSize() const { return landscape ? paper.transposed() : paper; }
    QRectF pageRect() const {
        const QSizeF s = paperSize();
        return QRectF(left, bottom, s.width() - left - right, s.height() - top - bottom);
    }
};

class MyView;

// One line block as drawn, in the picture's coordinates: its rows and everything drawn with it
// (the number line, stacked arrows and lines, comments).
struct BlockExtent {
    double rowsBottom = 0, rowsTop = 0;   // the block's rows
    double drawnBottom = 0, drawnTop = 0; // what is drawn with it
    double lineHeight = 0;                // one row
};

// The print layout without its sheet: the scale by method and the pagination of the alignment's
// picture into pages that break between line blocks.
class PrintView {
public:
    enum Method { FitWidth = 0, FitPage = 1, Percentage = 2 };

    // upDatePrintView: the scale by the method (a whole percentage, at least 1 %) and the pages.
    // A percentage outside 1-1000 keeps the previous scale.
    void upDatePrintView(Method method, qint64 percentage, const PaperSettings& paper, QSizeF picture,
                         const std::vector<BlockExtent>& blocks);
    // _makegScaledImage: the pages at the current scale. Each page row ends between two line blocks,
    // below all that the upper one draws, when a block lets it; a block taller than a page is cut
    // between its rows over as many page rows as it needs. No page is taller than the page.
    void _makegScaledImage(const PaperSettings& paper, QSizeF picture, const std::vector<BlockExtent>& blocks);

    // The picture's size and the blocks' extents of the alignment view as laid out now.
    static QSizeF pictureSize(const MyView& view);
    static std::vector<BlockExtent> blockExtents(const MyView& view);

    double gScale() const { return m_gScale; }
    void setgScale(double s) { m_gScale = s > 0 ? s : 1; }
    qint64 percentage() const { return qint64(m_gScale * 100 + 1e-9); }
    const std::vector<PageRectDic>& gRectArray() const { return m_gRectArray; }
    qint64 gPageX() const { return m_gPageX; }
    qint64 gPageY() const { return m_gPageY; }
    // rectForPage: page n from 1; the whole picture past the last page.
    QRectF rectForPage(qint64 n, QSizeF picture) const;

private:
    double m_gScale = 1;
    qint64 m_gPageX = 0, m_gPageY = 0;
    std::vector<PageRectDic> m_gRectArray;
};
