#pragma once

#include "model/FactorDic.h"
#include "views/AlignmentRenderer.h"
#include "views/TextMetrics.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <memory>
#include <vector>

// The trace viewer's controls, read at each layout (sliders, pop-up and switches).
struct WaveControls {
    qint64 sHight = 200;      // panel height when AutoFit is off
    qint64 sPeakHight = 1600; // vertical scale when AutoPeakFit is off: a sample v is v * this / 1600 / 1600 points
    qint64 sWidht = 400;      // horizontal scale: gWidth / 200 points per sample (2: letters apart)
    int numPop = 0;           // panel columns: the selected index + 1
    bool AutoFit = true;
    bool AutoPeakFit = true;
    bool Emphasis = true;
    bool Abutton = false, Cbutton = false, Gbutton = false, Tbutton = false;
};

// One panel of the grid: which read, where, and its sample window s..e.
struct WavePanel {
    SequencePtr sequence;
    QRectF rect;
    qint64 s = 0, e = 0;
    qint64 centre = 0; // the cursor residue's peak
    bool hasWindow = false;
    size_t firstOp = 0, endOp = 0; // its operations in the draw list
};

// What a layout of the trace viewer gives: the view's frame (in the enclosing view, y up), whether
// the two sliders are enabled, the panels and the draw list.
struct WaveLayout {
    QRectF frame;
    bool sHightEnabled = true;
    bool sPeakHightEnabled = true;
    qint64 gWidth = 200; // sample i of a panel lies ((i - s) * gWidth) div 200 points right of its left edge
    std::vector<WavePanel> panels;
    DrawList list;
};

// The trace viewer without its widget: for every trace read whose residues reach the alignment
// view's cursor column, a panel with the four sample curves around the peak of the cursor residue,
// cut flat at a clip line 36 points below the panel's top, the base letters and the residue numbers.
// In the view's own coordinates (points, y up).
class WaveView {
public:
    explicit WaveView(const TextMetrics* metrics = nullptr);

    void setFactorDic(std::shared_ptr<FactorDic> dic) { m_factorDic = std::move(dic); }
    const std::shared_ptr<FactorDic>& factorDic() const { return m_factorDic; }
    // setgPosition:charNo: the current read (or none) and the alignment column under the cursor.
    void setgPosition(SequencePtr sequence, qint64 charNo);
    const SequencePtr& gSequence() const { return m_gSequence; }
    qint64 gPosition() const { return m_gPosition; }

    // drawRect: one pass over every panel for an enclosing view of this frame. `cursorShown`: the
    // alignment view has a text cursor (the cursor block under Emphasis). Every panel is placed;
    // only those that meet `visible` (in the view's coordinates; all when empty) and are at least a
    // point high are drawn.
    WaveLayout drawRect(const QRectF& enclosing, const WaveControls& controls, bool cursorShown,
                        const QRectF& visible = QRectF());

    // The frame drawRect would give, without drawing.
    QRectF frameOf(const QRectF& enclosing, const WaveControls& controls) const;

    // _isCharNoSelected:sequence: residue q of the read lies in a selection of that very read.
    static bool _isCharNoSelected(qint64 q, const Sequence& sequence, const SelectionDicArray& selections);

    // The point rule of one curve: a start call (s = kStartMarker) sets the clip threshold and the
    // scale for the panel; the other calls give the point of sample i, cut at the clip line, and
    // may add the rising crossing of a narrow peak to the path themselves.
    static constexpr qint64 kStartMarker = -2147483647;
    QPointF _checkRect(const QRectF& rect, const SharedArray<SeqSample>& samples, qint64 i, qint64 s,
                       std::vector<QPointF>& path);
    // Set by the start call: the threshold in sample units and the scale (a sample v lies
    // aPeakHight * v / 1600 points above the panel's bottom); flat when the panel has no room.
    qint64 hight() const { return m_hight; }
    qint64 aPeakHight() const { return m_aPeakHight; }

    // The panel font: "Helvetica" 14.
    static Font waveFont();

private:
    // The reads that get panels and the grid they make.
    struct Grid {
        std::vector<SequencePtr> reads;
        double W = 0;
        qint64 cols = 1, rows = 1, ph = 0;
    };
    Grid grid(const QRectF& enclosing, const WaveControls& controls) const;
    void drawPanel(const WavePanel& panel, const WaveControls& controls, bool current, bool cursorShown, DrawList& out);
    double measureWidth(const QString& text) const { return m_metrics->width(m_font, text); }
    // The width of a one-letter text, measured once.
    double letterWidth(uchar c);

    const TextMetrics* m_metrics;
    Font m_font;
    std::shared_ptr<FactorDic> m_factorDic;
    SequencePtr m_gSequence;
    qint64 m_gPosition = 1;
    qint64 m_gWidth = 200;
    qint64 m_gPeakHight = 1600;
    qint64 m_gPeakHightInRect = 0;
    bool m_autoPeakFit = true;
    qint64 m_hight = 0;
    qint64 m_aPeakHight = 0;
    bool m_flat = false;
    std::array<double, 256> m_letterWidth{};
    size_t m_lastOps = 0;
    std::vector<QPointF> m_path[4]; // pathA, pathC, pathG, pathT: made anew for every panel
};
