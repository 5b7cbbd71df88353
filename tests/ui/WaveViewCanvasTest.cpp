// The trace canvas's layered curves (each panel stroked into an image of its own on worker threads,
// kept from one cursor step to the next and shifted when the panel's window moved by whole pixels)
// against the same layout stroked straight into the picture.
#include "ui/WaveViewCanvas.h"

#include "formats/TraceReaders.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";

// The packaged reads longer than 300 bases, each twice.
SequenceArray packagedReads() {
    SequenceArray reads;
    const QDir dir(QString::fromLatin1(kAbiFolder));
    for (const QString& name : dir.entryList({QStringLiteral("*.ab1.gz")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const QByteArray bytes =
            alxtest::runProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), dir.filePath(name)}, {}, &ok);
        const RowsRead r = readABIFData(bytes, name);
        if (ok && !r.failed && !r.rows.empty() && r.rows[0]->gSequence().size() > 300) {
            reads.push_back(r.rows[0]);
            reads.push_back(r.rows[0]->copyWithZone());
        }
    }
    return reads;
}

struct Difference {
    int pixels = 0; // pixels whose colour differs by more than the rounding of a blend
    int most = 0;   // the largest difference of a colour channel
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int m = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x]))});
            d.most = std::max(d.most, m);
            if (m > 2) ++d.pixels;
        }
    }
    return d;
}

struct Setting {
    const char* what;
    int columns;
    bool autoFit;
    qint64 sWidht;
    bool wide; // A and T 3 points wide
    qreal dpr;
};

TEST(WaveViewCanvas, LayeredCurvesGiveTheStraightPictureStepAfterStep) {
    auto dic = std::make_shared<FactorDic>();
    dic->gSequenceArray = packagedReads();
    if (dic->gSequenceArray.empty()) GTEST_SKIP() << "python-biopython-doc is missing";
    const Setting settings[] = {
        {"four columns of short panels", 4, true, 400, false, 1},   {"tall panels, wide pens", 2, false, 400, true, 1},
        {"samples denser than pixels", 3, true, 50, false, 1},      {"an odd shift in points", 2, true, 300, false, 1},
        {"wide samples, twice the pixels", 2, true, 1000, true, 2},
    };
    // Steps of the cursor: right, right, left, a jump, none, back to a window before sample 0, a jump.
    const qint64 columns[] = {120, 121, 122, 121, 160, 160, 12, 130};
    const QtTextMetrics metrics;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        WaveView view(&metrics);
        view.setFactorDic(dic);
        WaveControls c;
        c.numPop = s.columns - 1;
        c.AutoFit = s.autoFit;
        c.sHight = 150;
        c.sWidht = s.sWidht;
        c.Abutton = c.Tbutton = s.wide;
        WaveViewCanvas layered(metrics), straight(metrics);
        size_t shifted = 0;
        for (qint64 column : columns) {
            SCOPED_TRACE(column);
            view.setgPosition(dic->gSequenceArray[1], column);
            const WaveLayout layout = view.drawRect(QRectF(0, 0, 1200, 700), c, true);
            layered.setLayoutResult(layout);
            straight.setLayoutResult(layout);
            if (column == 12) {
                // A paint of a corner alone first: the panels out of it let their pictures go.
                QImage corner(100, 100, QImage::Format_ARGB32_Premultiplied);
                corner.fill(Qt::white);
                QPainter p(&corner);
                layered.paintLayout(p, QRectF(0, 0, 100, 100));
            }
            const QImage a = layered.renderImage(s.dpr);
            const QImage b = straight.renderImage(s.dpr, WaveViewCanvas::Curves::Straight);
            const Difference d = compare(a, b);
            // Only the rounding of blends over a layer.
            EXPECT_LE(d.pixels, 100) << "most " << d.most;
            EXPECT_LE(d.most, 8);
            shifted += layered.shiftedLayers();
        }
        // Whole-pixel moves of an unchanged scale keep most panels' pictures, shifted.
        if (s.sWidht % 200 == 0) {
            EXPECT_GT(shifted, dic->gSequenceArray.size()) << "the kept images are used";
        }
    }
}

} // namespace
