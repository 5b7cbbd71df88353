#pragma once

#include "views/AlignmentRenderer.h"

#include <memory>

class MyView;
class TextMetrics;

// The schematic view: one bar per shown row, scaled so that the longest row without its gaps fills
// the width, with the names, the normal and filled boxes as outlines, their comments and each row's
// identity over a box. GUI-free: it computes a draw list in points, y up.
class SchemeView {
public:
    // The least distance between two rows' bars: taller alignments scroll.
    static constexpr double kMinRowPitch = 4;

    // setFactorDic: keeps the dictionary and the alignment view that gives the identity texts, then
    // _changeRange. False when there is nothing to draw ("dpNoRange").
    bool setFactorDic(std::shared_ptr<const FactorDic> dic, const MyView* myView);
    // _changeRange: the scale from the rows as they stand; false without residues.
    bool _changeRange();

    bool hideChar() const { return m_hideChar; }
    void setHideChar(bool on) { m_hideChar = on; }
    qint64 gTotalLength() const { return m_gTotalLength; }
    qint64 gFrontSpace() const { return m_gFrontSpace; }
    // The font of the texts: the document's.
    Font font() const;

    // The height the picture needs for a given visible height: every row at least kMinRowPitch.
    double heightFor(double visibleHeight) const;

    // drawRect: the picture of bounds width x height (origin 0, 0).
    void drawRect(double width, double height, const TextMetrics& metrics, DrawList& out) const;

private:
    std::shared_ptr<const FactorDic> m_factorDic;
    const MyView* m_myView = nullptr;
    bool m_hideChar = false;
    qint64 m_gTotalLength = 0;
    qint64 m_gFrontSpace = 0;
};
