#pragma once

#include "ui/QtTextMetrics.h"
#include "views/WaveView.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class AlignmentPainter;
class QPainter;

// The trace viewer's canvas: paints the last layout; sized only when a layout is made.
class WaveViewCanvas : public QWidget {
    Q_OBJECT
public:
    WaveViewCanvas(const QtTextMetrics& metrics, QWidget* parent = nullptr);
    ~WaveViewCanvas() override;
    void setLayoutResult(WaveLayout layout);
    const WaveLayout& layoutResult() const { return m_layout; }
    // How the curves reach a raster painter: each panel's stroked into an image of its own on the
    // worker threads while the texts are painted, then drawn over them; or all stroked straight
    // into the painter, as they always are for printers, PDF and EPS.
    enum class Curves { Layered, Straight };
    // Paints the panels that meet the area (the whole canvas when it is empty), in the canvas's
    // device coordinates, through any painter (screen, image, printer); y is flipped here.
    void paintLayout(QPainter& painter, const QRectF& area = QRectF(), Curves curves = Curves::Layered);
    // How many panels' curves the last layered paint took from their kept images, shifted.
    size_t shiftedLayers() const { return m_shifted; }
    // The whole layout as an image.
    QImage renderImage(qreal devicePixelRatio = 1.0, Curves curves = Curves::Layered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void strokeStraight(QPainter& painter, const std::vector<size_t>& shown);
    // Panel k's curves stroked into its own image. When the panel shows the same curves as the
    // image, moved by whole pixels, the image is shifted and only its edges stroked anew.
    void strokeLayer(size_t k, qreal dpr);

    const QtTextMetrics& m_metrics;
    WaveLayout m_layout;
    // What is painted: under the panels, then for each panel its lines, texts and fills crisp and
    // its curves smoothed.
    DrawList m_base;
    std::vector<DrawList> m_crisp;
    std::vector<DrawList> m_crispFills; // the same with the panels' outlines as fills, for one pixel a point
    std::vector<std::vector<const DrawOp*>> m_curves; // in m_layout

    // Each panel's curves as last stroked: the image, where it lies in the canvas, and what it shows.
    struct Layer {
        QImage image;
        QPoint at;
        QRectF panel;
        qint64 s = 0, gWidth = 0;
        bool monotone = false;
        std::vector<DrawOp> curves;
    };
    std::vector<Layer> m_layers;
    std::atomic<size_t> m_shifted{0};
    std::unique_ptr<AlignmentPainter> m_painter; // keeps its glyphs from one picture to the next
};
