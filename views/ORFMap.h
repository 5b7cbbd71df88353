#pragma once

#include "analysis/ORFSearch.h"
#include "platform/Color.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// One thing the frame map draws, in the map's own coordinates (points, y up, the last row lowest).
struct ORFMapItem {
    enum Kind { Frame, Line, Flag, Label, Picked } kind = Line;
    Color color;
    QRectF rect;     // Frame, Picked
    QLineF line;     // Line
    QPointF flag[3]; // Flag: a filled triangle
    QString text;    // Label, drawn from rect's lower left
};

// Where a press on the map lands.
struct ORFMapPlace {
    size_t row = 0;       // index into the shown rows
    bool reverse = false; // the complementary strand
    qint64 g = 0;         // frame row within its strand, counted from the bottom (0..2)
};

// The frame map without its widget: the geometry of the blocks (three frame rows per strand and a label
// row for every shown row, stacked from the bottom), what is drawn in a band of height, and picking.
class ORFMap {
public:
    static constexpr qint64 kRowHeight = 30;

    ORFMap() = default;
    ORFMap(const std::vector<ORFRow>* rows, bool bRevDisp, double width, qint64 gHMargin, qint64 gVMargin,
           bool gb0UnCount);

    qint64 rowsPerBlock() const { return m_k; }
    // gMaxLength: the largest map position of any row; 0 without rows or residues (an empty map).
    qint64 gMaxLength() const { return m_gMaxLength; }
    double height() const;
    double width() const { return m_width; }
    // x(p): the left edge of map position p.
    qint64 x(qint64 p) const;
    // The lower edge of a frame row (or the label row, k - 1) of a row's block.
    double rowY(size_t row, qint64 local) const;
    // The frame row in which a codon of a frame is drawn, within its block.
    qint64 frameRow(bool reverse, qint64 frame) const { return reverse ? 2 - frame : m_k - 2 - frame; }

    // _reDrawRect for the blocks that meet the band yLow..yHigh.
    void drawMap(double yLow, double yHigh, std::vector<ORFMapItem>& out) const;
    // _drawSelected: the picked ORFs as given (split at the origin by the caller).
    void drawSelected(const SelectionDicArray& pieces, std::vector<ORFMapItem>& out) const;

    // The frame row under a point, none on label rows and outside the blocks.
    std::optional<ORFMapPlace> placeAt(QPointF point) const;
    // The start picked by a press at a point: the nearest start of the frame row at or left of the point
    // (at or right of it on the complementary strand).
    std::optional<CodonHit> startAt(const ORFMapPlace& place, double x) const;
    const ORFRow* row(size_t i) const { return m_rows && i < m_rows->size() ? &(*m_rows)[i] : nullptr; }
    const ORFRow* rowOf(const SequencePtr& s) const;

private:
    void drawRow(size_t i, std::vector<ORFMapItem>& out) const;
    // The frame of a picked ORF or of one of its pieces across the origin.
    qint64 pieceFrame(const ORFRow& r, const SelectionDic& piece) const;

    const std::vector<ORFRow>* m_rows = nullptr;
    bool m_rev = false;
    bool m_gb0UnCount = true;
    qint64 m_k = 4;
    double m_width = 0;
    qint64 m_hMargin = 10, m_vMargin = 10;
    qint64 m_Wi = 0;
    qint64 m_gMaxLength = 0;
};
