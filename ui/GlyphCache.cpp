/*
 * Draws letters and short texts from cached images, so that repeated painting becomes copying of
 * pixels. glyph() keeps letters on a clear ground, cell() lays them over an opaque fill, and
 * textCell() with textOver() do the same for whole texts. cellRunFromCells decides whether a run
 * can be painted from such tiles, and paintCellRun then paints it. The copy...OverPlain functions
 * write straight into an image and return false, having written nothing, when the caller must
 * paint in the ordinary way. prepare must come first, and again whenever the font or the pixel
 * ratio changes.
 */
#include "ui/GlyphCache.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
// fromRgba keeps the alpha; the QColor constructor taking a QRgb would make the colour opaque.
QColor qColor(PackedColor c) {
    return QColor::fromRgba(c);
}

// Returns the smallest rectangle around the pixels that are not fully clear, in the image's own
// pixels. right stays -1 when there are none, which gives a null rectangle. Both corners are
// inclusive: ink in columns 3 to 7 has width 5.
QRect inkOf(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// True for a whole number small enough to fit an int, as callers convert to int afterwards.
bool whole(double v) {
    return v == std::floor(v) && std::abs(v) < 1e9;
}
} // namespace

// The cache keys hold neither font nor pixel ratio, so a change of either must empty all the
// tables. References handed out earlier are invalid after that.
void GlyphCache::prepare(const QFont& font, const QFontMetricsF& metrics, qreal dpr) {
    if (dpr == m_dpr && font == m_font) return;
    m_font = font;
    m_metrics = metrics;
    m_dpr = dpr;
    m_glyphs.clear();
    m_cells.clear();
    m_texts.clear();
    m_textsSeen.clear();
}

const GlyphCache::Glyph& GlyphCache::glyph(char16_t ch, PackedColor color) {
    // The character sits above the 32 bits of colour: 0x41 with 0xFF000000 gives 0x41FF000000.
    const quint64 key = quint64(ch) << 32 | color;
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end()) return it.value();
    const QString text = QString(QChar(ch));
    // Rounded up and at least 1 by 1, so a character without advance still gets an image that can
    // be painted on. An advance of 7.3 and a height of 14.2 make 8 by 15, or 16 by 30 pixels at a
    // ratio of 2.
    const QSizeF size(std::max(1.0, std::ceil(m_metrics.horizontalAdvance(text))),
                      std::max(1.0, std::ceil(m_metrics.height())));
    QImage image((size * m_dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(m_font);
    p.setPen(qColor(color));
    // drawText places the baseline, so the ascent brings the top of the line to 0.
    p.drawText(QPointF(0, m_metrics.ascent()), text);
    p.end();
    const QRect ink = inkOf(image);
    // The advance is stored unrounded because glyphPoint centres by it, not by the rounded image
    // width.
    return m_glyphs.insert(key, Glyph{image, m_metrics.horizontalAdvance(QChar(ch)), ink}).value();
}

namespace {
constexpr int kTextMargin = 4; // pixels around a text's box where its ink is looked for

// The text drawn at its point with the fraction `frac`, the whole pixel of the point at the margin.
QImage textImage(const QString& text, const QFont& font, const QFontMetricsF& metrics, PackedColor color, QPointF frac,
                 PackedColor fill) {
    // The extra pixel makes room for the fraction, which moves the text by less than one. An
    // advance of 30.2 gives 31 + 8 + 1 = 40 pixels.
    const int w = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * kTextMargin + 1;
    const int h = int(std::ceil(metrics.height())) + 2 * kTextMargin + 1;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(fill));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor::fromRgba(color));
    p.drawText(QPointF(kTextMargin + frac.x(), kTextMargin + frac.y() + metrics.ascent()), text);
    return image;
}

// Appends a zero character and the raw bytes of three doubles, 24 bytes as 12 characters. The
// result is only a key, not readable text. Fractions match bit for bit, so positions that differ
// slightly get separate entries.
QString textKey(const QString& text, PackedColor color, QPointF frac) {
    QString key = text;
    key.reserve(text.size() + 12);
    key += QChar(0);
    const double parts[3] = {double(color), frac.x(), frac.y()};
    key.append(reinterpret_cast<const QChar*>(parts), qsizetype(sizeof(parts)) / qsizetype(sizeof(QChar)));
    return key;
}
} // namespace

// Gives the measured ink of a text, without pixels for any fill yet; textOver adds those. Each
// table is emptied as a whole once it has more than 4096 entries, so the reference must not be
// kept beyond the next call.
GlyphCache::TextCell& GlyphCache::textCell(const QString& text, PackedColor color, QPointF frac) {
    if (m_texts.size() > 4096) m_texts.clear();
    if (m_textsSeen.size() > 4096) m_textsSeen.clear();
    const QString key = textKey(text, color, frac);
    auto it = m_texts.find(key);
    if (it != m_texts.end()) return it.value();
    // A text seen once is drawn as it is; from its second paint on it is kept.
    if (m_dpr != 1 || ++m_textsSeen[key] < 2) return m_unseen;
    // The text now has a real entry, so its counter is no longer needed.
    m_textsSeen.remove(key);
    TextCell cell;
    // Drawn on a clear ground, since inkOf finds the ink by its alpha.
    const QImage image = textImage(text, m_font, m_metrics, color, frac, 0);
    const QRect ink = inkOf(image);
    // Ink at the image's edge may reach further than it shows.
    cell.safe = ink.isEmpty() || image.rect().adjusted(1, 1, -1, -1).contains(ink);
    // Stored relative to the text's whole-pixel corner instead of the image's. Ink in image column
    // 3 becomes -1, one pixel left of the corner.
    cell.ink = ink.translated(-kTextMargin, -kTextMargin);
    return m_texts.insert(key, cell).value();
}

// Keeps one image per fill colour inside the cell. The ink must not be empty, because copying a
// null rectangle would give the whole image.
const QImage& GlyphCache::textOver(TextCell& cell, const QString& text, PackedColor color, QPointF frac,
                                   PackedColor fill) {
    auto it = cell.over.find(fill);
    if (it != cell.over.end()) return it.value();
    // The text drawn over the fill, as on the view, cut to its ink.
    const QImage image = textImage(text, m_font, m_metrics, color, frac, fill);
    return cell.over.insert(fill, image.copy(cell.ink.translated(kTextMargin, kTextMargin))).value();
}

// Works in logical units and rounds to whole ones. With a cell at x 10, 12 wide, and an advance of
// 7, the result is 10 + 2.5 = 12.5, rounded to 13.
QPointF GlyphCache::glyphPoint(const Glyph& g, const QRectF& r, qreal dpr) {
    const QSizeF size = QSizeF(g.image.size()) / dpr;
    // Centred in the cell: x + (width - text width) / 2, y + (height - text height) / 2.
    const QPointF at(r.x() + (r.width() - g.advance) / 2, r.y() + (r.height() - size.height()) / 2);
    return QPointF(std::round(at.x()), std::round(at.y()));
}

void GlyphCache::drawGlyph(QPainter& painter, char16_t ch, PackedColor color, const QRectF& r) {
    const Glyph& g = glyph(ch, color);
    painter.drawImage(glyphPoint(g, r, m_dpr), g.image);
}

// Returns an opaque tile of w by h with the glyph's image at dx, dy. A null image means the tile
// cannot be had: the fill is not opaque, the pixel ratio is not 1, the size is empty, or the ink
// would leave the cell.
const QImage& GlyphCache::cell(char16_t ch, PackedColor color, PackedColor fill, int w, int h, int dx, int dy) {
    static const QImage none;
    if (qAlpha(fill) != 255 || m_dpr != 1 || w <= 0 || h <= 0) return none;
    QByteArray key(sizeof(quint32) * 7, Qt::Uninitialized);
    // The key is the raw bytes of all seven values. A negative offset wraps to a large number, -1
    // to 4294967295, which still identifies it uniquely.
    const quint32 parts[7] = {ch, color, fill, quint32(w), quint32(h), quint32(dx), quint32(dy)};
    std::memcpy(key.data(), parts, sizeof(parts));
    auto it = m_cells.find(key);
    if (it != m_cells.end()) return it.value();
    const Glyph& g = glyph(ch, color);
    const QRect ink = g.ink.translated(dx, dy);
    // The refusal is cached too, as a null image, so the next request for the same tile is
    // answered by the lookup.
    if (!ink.isEmpty() && !QRect(0, 0, w, h).contains(ink)) return m_cells.insert(key, QImage()).value();
    // The same two steps as a Fill and a Glyph on the view, so the pixels are the same.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // The new image starts with undefined pixels. The fill covers them all, and can only do so
    // because it is opaque.
    p.fillRect(QRectF(0, 0, w, h), qColor(fill));
    p.drawImage(QPointF(dx, dy), g.image);
    p.end();
    return m_cells.insert(key, image).value();
}

// The image a painter paints into when cells may be copied into it directly.
QImage* directCellTarget(QPainter& painter) {
    QPaintDevice* device = painter.device();
    // The type test is what makes the cast below valid, as a painter may also paint on widgets,
    // pixmaps or printers.
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Raw copying replaces ordinary painting only if one unit is one pixel, the format matches the
    // tiles, and the painter would neither move nor blend them. A shared image is refused because
    // writing to it would first make a separate copy. The clip is not examined; the caller must
    // respect it.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1 ||
        !image->isDetached() || !painter.worldTransform().isIdentity() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return nullptr;
    return image;
}

namespace {
// Copies the part of a tile inside each clip rectangle, four bytes per pixel. The target's bounds
// are not checked, so the clip must lie within them. For a tile at x 10 and a clip starting at 12,
// each row starts 8 bytes into the tile.
void copyCell(QImage& target, const QImage& cell, QPoint at, const QRegion& clip) {
    const QRect where(at, cell.size());
    for (const QRect& c : clip) {
        const QRect r = where.intersected(c);
        if (r.isEmpty()) continue;
        const size_t bytes = size_t(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(target.scanLine(y) + r.left() * 4, cell.constScanLine(y - at.y()) + (r.left() - at.x()) * 4,
                        bytes);
    }
}
} // namespace

// Paints from the last letter to the first, so where neighbours overlap the earlier letter lies on
// top. fromCells may be true only if cellRunFromCells accepted this run, because the tiles are
// used without testing for null, and they include the fill whatever op.filled says.
void paintCellRun(QPainter& painter, GlyphCache& cache, const DrawOp& op,
                  const std::function<QRectF(qsizetype)>& cellRect, bool fromCells) {
    const qsizetype n = op.text.size();
    if (!fromCells) {
        for (qsizetype k = n; k-- > 0;) {
            const QRectF r = cellRect(k);
            if (op.filled) painter.fillRect(r, qColor(op.fill));
            cache.drawGlyph(painter, op.text.at(k).unicode(), op.color, r);
        }
        return;
    }
    QImage* target = directCellTarget(painter);
    QRegion clip;
    if (target) {
        const QRect bounds = target->rect();
        // Cut to the image, which copyCell relies on. The clip region can be used as pixels
        // because directCellTarget demanded an identity transform.
        clip = painter.hasClipping() ? painter.clipRegion().intersected(bounds) : QRegion(bounds);
    }
    for (qsizetype k = n; k-- > 0;) {
        const QRectF r = cellRect(k);
        const char16_t ch = op.text.at(k).unicode();
        const QPoint at = r.topLeft().toPoint();
        // The tile wants the glyph's place relative to its cell, so the corner is subtracted.
        const QPoint glyphAt = GlyphCache::glyphPoint(cache.glyph(ch, op.color), r, 1).toPoint() - at;
        const QImage& tile =
            cache.cell(ch, op.color, op.fill, int(r.width()), int(r.height()), glyphAt.x(), glyphAt.y());
        // Without a direct target the painter draws the tile and applies its own clip and
        // transform.
        if (target)
            copyCell(*target, tile, at, clip);
        else
            painter.drawImage(at, tile);
    }
}

// Accepts a run only if every letter has a tile and every cell starts on a whole pixel; one
// failure sends the whole run the ordinary way. The tiles made here stay in the cache for
// paintCellRun. An empty text is accepted.
bool cellRunFromCells(GlyphCache& cache, const DrawOp& op, const std::function<QRectF(qsizetype)>& cellRect,
                      qreal dpr) {
    if (dpr != 1 || qAlpha(op.fill) != 255 || !whole(op.w) || !whole(op.h)) return false;
    for (qsizetype k = 0; k < op.text.size(); ++k) {
        const QRectF r = cellRect(k);
        if (!whole(r.x()) || !whole(r.y())) return false;
        const char16_t ch = op.text.at(k).unicode();
        const QPoint glyphAt =
            GlyphCache::glyphPoint(cache.glyph(ch, op.color), r, 1).toPoint() - r.topLeft().toPoint();
        if (cache.cell(ch, op.color, op.fill, int(op.w), int(op.h), glyphAt.x(), glyphAt.y()).isNull()) return false;
    }
    return true;
}

namespace {
// Whether the pixels of `ink` in `target` are all of one opaque colour, and which.
bool plainUnder(const QImage& target, const QRect& ink, QRgb& plain) {
    // Rows may be padded, so steps between them use the stride in pixels, not the image width.
    const qsizetype stride = target.bytesPerLine() / 4;
    // The ink must be non-empty and inside the target, as its first pixel is read without a check.
    // That pixel sets the colour the others are compared with.
    const QRgb* first = reinterpret_cast<const QRgb*>(target.constBits()) + ink.top() * stride + ink.left();
    plain = *first;
    if (qAlpha(plain) != 255) return false;
    // A row of the plain colour to compare the ink's rows with.
    std::array<QRgb, 512> row;
    // Ink wider than 512 pixels does not fit the comparison row and is reported as not plain,
    // which leads to ordinary painting.
    if (ink.width() > int(row.size())) return false;
    std::fill(row.begin(), row.begin() + ink.width(), plain);
    for (int y = 0; y < ink.height(); ++y)
        if (std::memcmp(first + y * stride, row.data(), size_t(ink.width()) * 4) != 0) return false;
    return true;
}

// Overwrites without clipping or bounds checks; callers have already tested that the ink lies
// inside the clip.
void copyTo(QImage& target, const QImage& tile, QPoint at) {
    const qsizetype stride = target.bytesPerLine() / 4;
    QRgb* to = reinterpret_cast<QRgb*>(target.bits()) + at.y() * stride + at.x();
    for (int y = 0; y < tile.height(); ++y)
        std::memcpy(to + y * stride, tile.constScanLine(y), size_t(tile.width()) * 4);
}
} // namespace

// Draws one glyph by copying when its ground has a single opaque colour. True means the work is
// done, also when there is nothing to draw; false means the target is untouched. The clip must lie
// inside the target.
bool copyGlyphOverPlain(QImage& target, GlyphCache& cache, const QRect& clip, char16_t ch, PackedColor color,
                        const QRectF& r) {
    const GlyphCache::Glyph& g = cache.glyph(ch, color);
    if (g.ink.isEmpty()) return true;
    const QRect ink = g.ink.translated(GlyphCache::glyphPoint(g, r, 1).toPoint());
    // A glyph that is only partly visible is left to the painter, which can cut it.
    if (!clip.contains(ink)) return false;
    QRgb plain = 0;
    if (!plainUnder(target, ink, plain)) return false;
    // The glyph's pixels outside its ink are clear, so the cell of its ink alone gives them all.
    const QImage& tile = cache.cell(ch, color, plain, ink.width(), ink.height(), -g.ink.left(), -g.ink.top());
    // The tile was requested with the negated ink corner as offset, so ink starting at column 2 of
    // the glyph image lands in column 0. A cache prepared for a pixel ratio other than 1 ends here
    // with a null tile.
    if (tile.isNull()) return false;
    copyTo(target, tile, ink.topLeft());
    return true;
}

bool copyTextOverPlain(QImage& target, GlyphCache& cache, const QRect& clip, const QString& text, PackedColor color,
                       QPointF topLeft) {
    const QPoint whole(int(std::floor(topLeft.x())), int(std::floor(topLeft.y())));
    if (std::abs(topLeft.x()) > 1e6 || std::abs(topLeft.y()) > 1e6) return false;
    // Taking the floor keeps the fraction from 0 up to 1, also for negative positions: 10.25
    // splits into 10 and 0.25, -0.5 into -1 and 0.5.
    const QPointF frac = topLeft - QPointF(whole);
    GlyphCache::TextCell& cell = cache.textCell(text, color, frac);
    // The ink may have been cut off by the measuring image, so a copy could lose part of the text.
    if (!cell.safe) return false;
    if (cell.ink.isEmpty()) return true;
    const QRect ink = cell.ink.translated(whole);
    QRgb plain = 0;
    if (!clip.contains(ink) || !plainUnder(target, ink, plain)) return false;
    const QImage& tile = cache.textOver(cell, text, color, frac, plain);
    // copyTo trusts the tile's size, and only the ink's rectangle was tested against the clip.
    if (tile.size() != ink.size()) return false;
    copyTo(target, tile, ink.topLeft());
    return true;
}

// Compares in logical units, so the ink, measured in pixels, is divided by the ratio. At a ratio
// of 2, a glyph placed at x 12 with ink from pixel 4 starts at 14. A glyph without ink always
// fits.
bool glyphStaysInCell(GlyphCache& cache, const DrawOp& op, const QRectF& r, qreal dpr) {
    const GlyphCache::Glyph& g = cache.glyph(op.glyph, op.color);
    if (g.ink.isEmpty()) return true;
    const QPointF at = GlyphCache::glyphPoint(g, r, dpr);
    const QRectF ink(at + QPointF(g.ink.topLeft()) / dpr, QSizeF(g.ink.size()) / dpr);
    return r.contains(ink);
}

// Splits a run into separate operations in the order paintCellRun uses, last letter first and each
// fill before its glyph, so overlaps look the same. Cells are evenly spaced: with x 5, width 10
// and three letters they start at 25, 15 and 5.
void expandCellRun(const DrawOp& op, std::vector<DrawOp>& out) {
    for (qsizetype k = op.text.size(); k-- > 0;) {
        const double x = op.x + double(k) * op.w;
        if (op.filled) out.push_back({DrawOp::Fill, 0, op.fill, x, op.y, op.w, op.h, {}, 1, {}});
        out.push_back({DrawOp::Glyph, op.text.at(k).unicode(), op.color, x, op.y, op.w, op.h, {}, 1, {}});
    }
}
