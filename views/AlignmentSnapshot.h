#pragma once

#include "analysis/BioFunctions.h"
#include "views/MyView.h"

#include <memory>

// A frozen copy of the alignment view, for drawing it on a worker while the document goes on: a dictionary
// of its own (rows and records copied, residue and trace buffers shared), the view's drawing settings and
// box switches, and text metrics of its own. Made on the main thread; laid out and read on the worker.
class AlignmentSnapshot {
public:
    AlignmentSnapshot(const MyView& live, std::unique_ptr<TextMetrics> metrics);
    AlignmentSnapshot(const AlignmentSnapshot&) = delete;
    AlignmentSnapshot& operator=(const AlignmentSnapshot&) = delete;

    // The line blocks over the copy, as the live view lays them out (makeBOXs).
    void layout();
    const MyView& view() const { return m_view; }

private:
    std::unique_ptr<TextMetrics> m_metrics;
    std::shared_ptr<FactorDic> m_dic;
    BioFunctions m_bio;
    MyView m_view;
};
