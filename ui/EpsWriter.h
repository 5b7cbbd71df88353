#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>
#include <QVector>

class QFont;
class QPainter;
class QColor;

#include <memory>

class EpsPaintEngine;

// A paint device that writes Encapsulated PostScript through cairo's EPS surface: what a QPainter
// draws on it becomes vector paths, and texts stay text, each face embedded once (a cairo FreeType
// face of the same font file as Qt's). One point is one device pixel; the bounding box is what was
// drawn. The page is the size given, rounded up to whole points (a device pixel each), with the picture
// at its top-left corner. Paint once, end the painter, then take data() or write().
class EpsWriter : public QPaintDevice {
public:
    explicit EpsWriter(QSizeF size);
    ~EpsWriter() override;

    QPaintEngine* paintEngine() const override;
    // The EPS text, once the painter has ended; empty when cairo failed.
    QByteArray data() const;
    // Writes data() to a file atomically; false (and the old file whole) when that fails.
    bool write(const QString& path, QString* error = nullptr) const;
    QSizeF size() const { return m_size; }
    // Characters of one font and colour at their own baseline points, as one run of text (many residues
    // in one call). The points are mapped by the painter's transform as it stands.
    void drawCharacters(const QPainter& painter, const QFont& font, const QString& characters,
                        const QVector<QPointF>& positions, const QColor& color);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF m_size;
    std::unique_ptr<EpsPaintEngine> m_engine;
};
