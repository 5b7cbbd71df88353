#pragma once

#include "ui/AlignmentPainter.h"

#include <QRegion>

#include <vector>

// What each horizontal band of the view's image shows, as a hash of the operations that may touch
// it, in their order. Between two paints of the same place only the bands whose hash changed need
// painting again: the rest would come out pixel for pixel as they are.
class PaintBands {
public:
    static constexpr int kBandHeight = 8;

    // One hash per band of an image `height` high, from the list as the painter would place it.
    std::vector<quint64> hashes(const DrawList& list, const AlignmentPainter& painter, int height) const;
    // The bands of `now` that differ from the kept ones, `width` wide; all when the counts differ.
    QRegion changedRegion(const std::vector<quint64>& now, int width) const;
    void keep(std::vector<quint64> hashes) { m_kept = std::move(hashes); }

private:
    std::vector<quint64> m_kept;
};
