#pragma once

#include "views/AlignmentRenderer.h"

#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MyDocument;
class MyView;
class TextMetrics;

// The overview table's logic: one row per shown sequence and a last row with the scale. Each row's
// picture (span line, residue bars, read direction head, the boxes drawn small) and the whole table
// for printing and export are draw lists in points, y up. Renames, direction changes and row moves
// are undo steps of the document.
class OverViewView {
public:
    // The span line and the bars of the runs without gaps, for a picture W wide and h high.
    struct Bars {
        QLineF span;
        std::vector<QRectF> runs;
    };

    // _getScaleString: the ruler text for an alignment of L columns.
    static QString _getScaleString(qint64 L);
    // strokePathInRect:sequence:path: the span and bars of a row; ws is half the bars' height.
    static Bars strokePathInRect(double W, double h, const Sequence& row, qint64 L, double ws);

    // setFactorDic: the document, and the alignment view for its width, names and box display.
    void setFactorDic(MyDocument* document, const MyView* myView);

    // numberOfRowsInTableView: the sequences and the scale row.
    qint64 numberOfRows() const;
    qint64 sequenceCount() const;
    // The text of the Name column: the sequence's name, or the ruler text on the scale row.
    QString nameAt(qint64 row) const;
    // The sequence of a table row; null on the scale row.
    SequencePtr sequenceAt(qint64 row) const;

    // _strokePath: the picture of a row (a sequence, or the scale for null) in a cell pictWidth wide
    // and rh high, drawn from origin.
    void _strokePath(const Sequence* row, double pictWidth, double rh, QPointF origin, DrawList& out) const;
    // setView: the whole table for printing and export; its size in *size.
    void setView(double pictWidth, double rh, const TextMetrics& metrics, DrawList& out, QSizeF* size) const;

    // tableView:setObjectValue:forTableColumn:row: renames; the alert key ("Name!nil") when refused.
    QString rename(qint64 row, const QString& text);
    // changeDirectionButton: the direction of the sequence rows cycles 0, 1, -1; false when none.
    bool changeDirection(const std::vector<qint64>& rows);
    // tableView:acceptDrop:row:dropOperation: the dragged sequence rows go between rows r - 1 and r.
    // The moved rows' first and last index, or nothing when the drop is refused.
    std::optional<std::pair<qint64, qint64>> acceptDrop(const std::vector<qint64>& dragged, qint64 r, bool onto);

    double ws = 3; // widthSlider: half the bars' height

private:
    qint64 L() const;
    PackedColor _setColorOfSequence(const Sequence& row, qint64* direction) const;

    MyDocument* m_document = nullptr;
    const MyView* m_myView = nullptr;
};
