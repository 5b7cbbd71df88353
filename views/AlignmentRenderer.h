#pragma once

#include "views/MyView.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// A colour packed as 0xAARRGGBB, as the painter takes it.
using PackedColor = quint32;
PackedColor packColor(const Color& color);

// Pixels for an Image operation: premultiplied 0xAARRGGBB, rows from the top down.
struct DrawImage {
    int width = 0, height = 0;
    std::vector<quint32> pixels;
};

// One thing to draw, in the view's coordinates (points, y up; x and y are the lower-left corner).
struct DrawOp {
    enum Kind : quint8 {
        Fill,     // the rectangle in the colour
        Glyph,    // one character centred in the rectangle (a residue cell)
        Text,     // a text whose box is the rectangle (x, y its lower-left corner)
        Outline,  // the rectangle's outline, lineWidth wide
        Polyline, // a line through the points, lineWidth wide, mitre joins and butt caps
        Polygon,  // the closed polygon through the points, filled and outlined lineWidth wide, round joins
        Image,    // the image drawn into the rectangle
        Cells,    // residue cells side by side on one line, w wide each, x the first's; text holds the
                  // residues left to right. Each cell is what a Fill in `fill` (when `filled`) then a
                  // Glyph would paint, drawn right to left; unfilled cells lie on plain `fill`.
    };
    Kind kind = Fill;
    char16_t glyph = 0;
    PackedColor color = 0xff000000;
    double x = 0, y = 0, w = 0, h = 0;
    QString text;
    double lineWidth = 1;
    std::vector<QPointF> points;
    std::shared_ptr<const DrawImage> image = {};
    PackedColor fill = 0;
    bool filled = false;
};

// What a draw of the alignment view paints, in order.
struct DrawList {
    std::vector<DrawOp> ops;
    void fill(double x, double y, double w, double h, PackedColor c) {
        ops.push_back({DrawOp::Fill, 0, c, x, y, w, h, {}, 1, {}});
    }
    void glyph(char16_t ch, double x, double y, double w, double h, PackedColor c) {
        ops.push_back({DrawOp::Glyph, ch, c, x, y, w, h, {}, 1, {}});
    }
    void text(const QString& t, double x, double y, double w, double h, PackedColor c) {
        ops.push_back({DrawOp::Text, 0, c, x, y, w, h, t, 1, {}});
    }
    void outline(double x, double y, double w, double h, double lineWidth, PackedColor c) {
        DrawOp op{DrawOp::Outline, 0, c, x, y, w, h, {}, lineWidth, {}};
        op.lineWidth = lineWidth;
        ops.push_back(std::move(op));
    }
    void polyline(std::vector<QPointF> points, double lineWidth, PackedColor c) {
        DrawOp op{DrawOp::Polyline, 0, c, 0, 0, 0, 0, {}, lineWidth, {}};
        op.lineWidth = lineWidth;
        op.points = std::move(points);
        ops.push_back(std::move(op));
    }
    void cells(const QString& residues, double x, double y, double w, double h, PackedColor c, PackedColor fill,
               bool filled) {
        DrawOp op{DrawOp::Cells, 0, c, x, y, w, h, residues, 1, {}};
        op.fill = fill;
        op.filled = filled;
        ops.push_back(std::move(op));
    }
    void polygon(std::vector<QPointF> points, double lineWidth, PackedColor c) {
        DrawOp op{DrawOp::Polygon, 0, c, 0, 0, 0, 0, {}, lineWidth, {}};
        op.lineWidth = lineWidth;
        op.points = std::move(points);
        ops.push_back(std::move(op));
    }
    void image(std::shared_ptr<const DrawImage> pixels, double x, double y, double w, double h) {
        DrawOp op{DrawOp::Image, 0, 0, x, y, w, h, {}, 1, {}};
        op.image = std::move(pixels);
        ops.push_back(std::move(op));
    }
};

// Computes the drawing of the alignment view for an area: the rendered alignment (names, numbers,
// residues with their identity fills) and the overlays (selections, hits). Reads the view and the
// document only.
class AlignmentRenderer {
public:
    explicit AlignmentRenderer(const MyView& view) : m_view(view) {}

    // The colour of selected names; the widget passes the system's highlight colour.
    void setSelectedControlColor(const Color& c) { m_selectedControl = c; }
    // Residues that lie on plain cells (nothing drawn under them but the background or their own
    // fill) come as Cells runs, one per colour and fill, instead of a Fill and a Glyph each: the
    // screen blits them from pre-rendered cells. Off, every cell is a Fill and a Glyph (print, EPS).
    void setCellRuns(bool on) { m_cellRuns = on; }

    // Background, names, numbers and residues of the blocks that meet the area.
    void renderBase(const QRectF& area, DrawList& out) const;
    // Selections, then hits of the complementary strand, then hits of the given strand.
    void renderOverlays(const QRectF& area, DrawList& out) const;

    // The blocks that meet the area's height, first and last; first > last when none.
    std::pair<qsizetype, qsizetype> blocksMeeting(const QRectF& area) const;

    // The boxes: the pre pass (filled boxes, under the residues) or the main pass (over everything).
    void _drawBox(bool pre, const QRectF& area, DrawList& out) const;

private:
    void _drawBoxCore(const BoxDic& box, bool pre, qsizetype firstBlock, qsizetype lastBlock, DrawList& out) const;
    void _appendRect(const QRectF& part, const BoxDic& box, bool pre, PackedColor c, DrawList& out) const;
    void drawComment(const BoxDic& box, qsizetype b1, qsizetype b2, qsizetype bm, DrawList& out) const;
    template <class Ptr>
    void drawSelectedchar(const std::vector<Ptr>& records, const QRectF& area, PackedColor c, DrawList& out) const;
    struct UnderCell;
    void renderBlock(qsizetype b, const QRectF& area, const std::vector<UnderCell>& under, DrawList& out) const;
    double nameX(double width) const;

    const MyView& m_view;
    Color m_selectedControl = Color::rgb(0.71f, 0.84f, 1.0f);
    bool m_cellRuns = false;
};
