#pragma once

#include "model/Records.h"

#include <unordered_map>
#include <vector>

// One line block of the layout.
struct DrawBoxDic {
    qint64 y = 0;      // bottom edge of the block's lowest row
    qint64 deltaY = 0; // (rows + 1) x gLineHeight
    qint64 rows = 0;   // rows in "seqArray"
};

// The line blocks, top block first. A shown row has residues in one unbroken run of blocks, so
// the array keeps each row's first and last block and makes a block's "seqArray" when asked; blocks
// that hold the same rows come in runs, kept as one entry each: the layout stays a few bytes per row,
// however wide the alignment or however far a row starts from the others.
class DrawBoxArray {
public:
    // Blocks first..last that hold the same number of rows; yLast is the "y" of the last of them,
    // and each block above it stands step points higher.
    struct Run {
        qint64 first = 0, last = -1, rows = 0, yLast = 0, step = 0;
    };

    qsizetype size() const { return qsizetype(m_blockCount); }
    bool empty() const { return m_blockCount == 0; }
    DrawBoxDic operator[](qsizetype b) const;

    // The first and last block whose lines meet the height from a0 up to a1; first > last when none.
    // Run by run, so it costs the same however many blocks there are and in whatever order they stand.
    std::pair<qint64, qint64> blocksMeeting(double a0, double a1) const;
    // The first block whose lines hold the height y, or -1.
    qint64 firstBlockAt(double y) const;

    // "seqArray" of block b as indexes into the shown rows, top row first.
    const std::vector<qint32>& rowsOf(qsizetype b) const;
    // "seqArray" of block b.
    SequenceArray seqArray(qsizetype b) const;
    // The place of shown row r in block b, counted from the top; -1 when the block does not hold it.
    qint64 indexInBlock(qsizetype b, qint64 r) const;
    bool holds(qsizetype b, qint64 r) const;
    // The shown row's index at layout time, or -1.
    qint64 rowOf(const Sequence* s) const;
    const SequencePtr& row(qint64 r) const { return m_rows[size_t(r)]; }
    qint64 rowCount() const { return qint64(m_rows.size()); }

    // Bytes the layout holds, for the benchmarks.
    size_t memoryBytes() const;

    // Built by MyView::makeBOXs.
    void reset(const SequenceArray& shown);
    // Whether the layout was made for these rows, the same objects in the same order.
    bool sameRows(const SequenceArray& shown) const;
    // A span that changed drops the gathered rows of the blocks that gained or lost the row.
    void setSpan(qint64 r, qint64 first, qint64 last);
    const std::pair<qint64, qint64>& span(qint64 r) const { return m_span[size_t(r)]; }
    // The runs cover blocks 0 .. blockCount - 1 in order; lineHeight makes each block's "deltaY".
    void setBlocks(qint64 blockCount, std::vector<Run> runs, qint64 lineHeight);

private:
    const Run& runOf(qsizetype b) const;
    // The blocks of the run whose bottom edge passes in(); bottom edges run evenly through a run,
    // and in() holds on one stretch of them, between the heights lo and hi.
    template <typename In> std::pair<qint64, qint64> blocksOfRun(const Run& run, double lo, double hi, In in) const;

    qint64 m_blockCount = 0;
    qint64 m_lineHeight = 0;
    std::vector<Run> m_runs;
    std::vector<std::pair<qint64, qint64>> m_span; // first and last block of each shown row; first > last: none
    SequenceArray m_rows;
    mutable std::unordered_map<const Sequence*, qint64> m_rowIndex;
    mutable std::unordered_map<qsizetype, std::vector<qint32>> m_rowsCache;
    mutable std::vector<qint32> m_allRows;
};
