#pragma once

#include "model/FactorDic.h"
#include "views/MapPath.h"
#include "views/TextMetrics.h"

#include <QSizeF>

#include <cmath>

#include <functional>
#include <map>
#include <optional>

// How the map measures and checks its texts.
class MapTextMetrics : public TextMetrics {
public:
    virtual double ascent(const Font& font) const = 0;
    virtual double descent(const Font& font) const = 0;
    // _checkFont: every character of the text is covered by the font (an empty text is).
    virtual bool _checkFont(const Font& font, const QString& text) const = 0;
    // The face that stands in for "HiraKakuPro-W3": one that covers the text, at the size.
    virtual Font fallbackFont(const QString& text, float size) const = 0;
};

// Fixed widths for tests and benchmarks; characters above U+2FFF are "not in the font".
class FixedMapTextMetrics final : public MapTextMetrics {
public:
    explicit FixedMapTextMetrics(double widthPerPoint = 0.6) : m_k(widthPerPoint) {}
    double width(const Font& f, const QString& text) const override { return m_k * f.size * double(text.size()); }
    double height(const Font& f) const override { return 1.2 * f.size; }
    double ascent(const Font& f) const override { return 0.8 * f.size; }
    double descent(const Font& f) const override { return 0.2 * f.size; }
    bool _checkFont(const Font& f, const QString& text) const override;
    Font fallbackFont(const QString&, float size) const override;

private:
    double m_k;
};

// The sheet's controls that the drawing reads.
struct PlasmidMapSettings {
    double size = 100;     // sizeSlider: the outermost ring has radius 3 x size
    double thickness = 20; // thicknessSlider: ring spacing; bands are 0.6 x thickness wide
    qint64 charSize = 12;  // charSize: label font size in points
    bool charHide = false; // no comments, labels, title or length label
    bool charInBox = true; // comments may go inside their band
    bool useBoxColor = false;
    bool ignoreHiFn = false; // with exactly one shown row: its gaps are left out
};

// MapPathDic: one drawable of the map.
struct MapPathDic {
    MapPath Path;
    ::Color Color;
    bool stroke = false; // YES: stroked; NO: filled (a fill closes an open subpath)
    double lineWidth = 1;
};

// A text drawn in the view's coordinates (title, length, scale bar).
struct MapViewText {
    MapTextRun run;
    Color color;
};

// What one drawing pass of the map gives: the drawable list in map coordinates (under layer, leader
// lines, labels), and the frame of the view with the texts drawn under the list.
struct PlasmidMapPicture {
    std::vector<MapPathDic> pathArray;
    qint64 gCount = 0; // entries of the under layer; the leader lines follow them
    QRectF gFrameRect; // union of the bounds of what is drawn, map coordinates
    QPointF offset;    // map coordinates + offset = view coordinates
    QSizeF frame;      // the view's frame
    Color background;  // gBackGroundColor
    std::vector<MapViewText> texts;
    std::optional<QRectF> scaleBar;
    Color scaleBarColor;
    qint64 gSeqLenMax = 0; // L
    double gfBoxThickness = 0;
    double size = 0, thickness = 0; // the values drawn with, after the limits
};

// The plasmid map as a pure function of the document, the layout's extent, the listed boxes and the
// settings: every shown row is a ring, outermost first, and every listed box a band, an arrow, a line
// or a radial bar on its row's ring, with its comment in the band or on a label ring beside it. It
// reads the document only; the window paints the picture.
class PlasmidMapView {
public:
    struct Input {
        const FactorDic* factorDic = nullptr;
        qint64 gFrontLenMin = 0, gSeqLenMax = 0;   // the alignment view's layout extent
        const BoxDicArray* gMapBoxArray = nullptr; // the boxes the feature table lists
        std::function<bool(qint64)> boxDisplayMatrix;
        QString title; // the document window's title
        const MapTextMetrics* metrics = nullptr;
    };

    // The largest thickness n rings leave room for, and the smallest size that leaves a thickness of 1.
    static double thicknessLimit(double size, qint64 rings) {
        return (size * 3 - 10) / double(std::max<qint64>(1, rings));
    }
    static double minimumSize(qint64 rings) { return std::ceil((double(std::max<qint64>(1, rings)) + 10) / 3); }

    // drawRect: one whole pass.
    static PlasmidMapPicture build(const Input& input, const PlasmidMapSettings& settings);

    // _getRadianOf:radian: the angle of a fraction of the circle: (1 - f) 2 pi + pi / 2, less 2 pi above 2 pi;
    // in degrees when radians is false.
    static double _getRadianOf(bool radians, double fraction);
    static QPointF _getPointOf(double angle, double radius);

private:
    explicit PlasmidMapView(const Input& input, const PlasmidMapSettings& settings);
    void run();
    // _drawCircle:from:to:radius:clockwise:arrow:
    void _drawCircle(MapPath& path, double f1, double f2, double r, bool clockwise, int arrow) const;
    // _drawMap:pathArray: ring i.
    void _drawMap(qint64 i);
    void insertUnder(MapPathDic entry);
    double fraction(double column) const { return (column - double(m_in.gFrontLenMin)) / double(m_L); }
    // Label rings are rungs R - T + 2kT, found by k (never by a float radius): rung 0 is the first inner
    // ring, rung 1 (R + T) the first outer one. _checkComment takes the first rung from `rung` outward
    // with room for a label at the angle, and marks its place there.
    qint64 _checkComment(qint64 rung, double R, double angle);
    double labelRadius(double R, qint64 rung) const { return R - m_T + 2 * double(rung) * m_T; }
    bool _writeComment(const BoxDic& box, double a, double b, double R, bool reverse);
    // The outside label of a box, after its shape; the leader path stands at the shape's leader start.
    void outsideLabel(const BoxDic& box, qint64 ringIndex, bool placed, double R, double thetaM, bool reverseBand);
    MapTextRun textRun(const QString& text, const Font& font) const;
    Font mapFont(double scale = 1) const;
    void grow(const QRectF& r);

    Input m_in;
    PlasmidMapSettings m_s;
    PlasmidMapPicture m_p;
    qint64 m_L = 0;
    double m_T = 0, m_u = 0;
    bool m_gIgnoreHiFn = false;
    MapPath m_gLinePath;
    std::vector<MapPathDic> m_under, m_labels; // the two layers of the drawable list
    // gIndexArray: the label rings of the ring being drawn, by rung; each holds its occupied arc
    // positions as disjoint [first, last] ranges.
    std::map<qint64, std::map<qint64, qint64>> m_gIndexArray;
    std::vector<BoxDicPtr> m_boxes; // the listed boxes in drawing order
};
