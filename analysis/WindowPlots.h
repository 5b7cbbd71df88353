#pragma once

#include "analysis/IdentityRules.h"
#include "analysis/ResidueProperties.h"
#include "model/FactorDic.h"

#include <QLineF>
#include <QPointF>
#include <QStringList>

#include <functional>
#include <vector>

// Sliding-window profiles of the shown rows along the alignment columns: identity, GC content or
// one of three hydropathy scales. Values and positions in single precision in the 32-bit build.
using PlotReal = PropertyReal;

// One row's plot in data coordinates: x is the alignment column, y the plotted value. The points
// are joined in order; the box segments are drawn apart.
struct PlotPath {
    std::vector<QPointF> points;
    std::vector<QLineF> boxSegments;
};

struct WindowPlotSettings {
    qint64 type = 0;        // the index of the plot type menu
    qint64 W = 7;           // window length
    qint64 bioProperty = 0; // gBioProperty
    bool bComplexCode = false;
};

namespace WindowPlots {

// The titles of the plot type menu for a document type.
QStringList typeTitles(qint64 bioProperty);
// The scale factor F (y maximum) of a plot type: {100, 100, 45, 70}.
PlotReal factor(qint64 type);
// The window a new type selects: 7 for type 3, 21 for type 2, 19 for type 1 of amino acids; else w.
qint64 windowForType(qint64 type, qint64 bioProperty, qint64 w);
// GC weight of a nucleotide character.
PlotReal gcWeight(char c, bool complexCode);
// The per-residue value of types 1 to 3 (the GC weight, or the scale term of amino acids).
PlotReal residueValue(const WindowPlotSettings& s, char c);
// Whether a row of len residues is plotted as circular.
inline bool isCircular(qint64 bioProperty, qint64 len) {
    return bioProperty == 3 && len >= 2;
}

// The plot of one row as the algorithm reads: every window summed afresh. `identity` answers for a
// 1-based column. The test model of the fast form.
PlotPath literalPath(const WindowPlotSettings& s, const Sequence& row, const std::function<bool(qint64)>& identity);

// The same points from prefix sums; `identical` holds one flag per residue of the row (type 0 only).
PlotPath fastPath(const WindowPlotSettings& s, const Sequence& row, const std::vector<quint8>& identical);

// For type 0: the identity flags of every shown row's residues, in one pass over the alignment.
std::vector<std::vector<quint8>> identityFlags(const IdentityRules& rules, const SequenceArray& shown);

// _drawBox:path:y: the row's shown boxes as segments at 1.03 F.
void appendBoxes(const Sequence& row, const BoxDicArray& boxes, const std::function<bool(qint64)>& shown, PlotReal F,
                 PlotPath& path);

// upDate: steps 2 to 7: one path per shown row, in order, boxes included.
std::vector<PlotPath> paths(const FactorDic& dic, qint64 type, qint64 W, const std::function<bool(qint64)>& boxShown);

} // namespace WindowPlots
