// The trace labels and letters painted from kept layouts and cells against the plain paint; the
// trace canvas's layered curves (each panel stroked into an image of its own on worker threads,
// kept from one cursor step to the next and shifted when the panel's window moved by whole pixels)
// against the same layout stroked straight into the picture.
#include "ui/WaveViewCanvas.h"

#include "formats/TraceReaders.h"
#include "support/TestSupport.h"
#include "ui/AlignmentPainter.h"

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

// A painter that keeps its texts' layouts and copies letters and texts from cells of the colour
// under them gives the pixels of the plain paint, on the first paint and on the next from what it kept.
TEST(WaveViewCanvas, KeptLayoutsAndLetterCellsGiveThePlainPixels) {
    const Font font = WaveView::waveFont();
    const PackedColor grey = 0xffd3d3d3, white = 0xffffffff, black = 0xff000000, cursor = 0xffb5d5ff;
    struct Case {
        const char* what;
        DrawList list;
        QRect clip; // none when empty
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto build, QRect clip = QRect()) {
        Case c{what, {}, clip};
        c.list.fill(0, 0, 400, 120, grey);
        build(c.list);
        cases.push_back(std::move(c));
    };
    add("names and numbers at fractions of a pixel", [&](DrawList& l) {
        const char* texts[] = {"<- 310.ab1", "3730.ab1 ->", "123", "1000", "9", "<- AVW", "Ty 7"};
        for (int k = 0; k < 7; ++k)
            l.text(QString::fromLatin1(texts[k]), 3 + k * 41.37 + k / 7.0, 5 + k * 13.29, 80, 17, black);
    });
    add("text beyond Latin-1 and a letter off the image", [&](DrawList& l) {
        l.text(QStringLiteral("read \u03a9 \u4e2d ->"), 20.5, 40.25, 120, 17, black);
        l.glyph(u'G', -4.3, 100.2, 10.9, 17, black);
        l.glyph(u'T', 395.6, -6.1, 8.6, 17, black);
    });
    add("letters on grey, white, a selection and the cursor block", [&](DrawList& l) {
        l.fill(100, 0, 200, 60, white);
        l.fill(163.4, 20, 4.2, 17, cursor);
        const char letters[] = "ACGTNacgtn-*";
        for (int k = 0; k < 12; ++k) {
            const double x = 10 + k * 31.7 + k / 3.0;
            if (k % 4 == 1) l.fill(x, 20, 9.7, 17, cursor);
            l.glyph(char16_t(letters[k]), x, 20, 9.7, 17, k % 2 ? black : 0xffff0000);
        }
        // The number after the letters, laid over the last of them.
        l.text(QStringLiteral("357"), 370.2, 22.5, 25, 17, black);
    });
    add("letters closer than their ink", [&](DrawList& l) {
        for (int k = 0; k < 40; ++k)
            l.glyph(char16_t("GATTACA"[k % 7]), 5 + k * 4.6, 70, 10.1, 17, black);
    });
    add(
        "letters and texts cut by a clip",
        [&](DrawList& l) {
            for (int k = 0; k < 20; ++k)
                l.glyph(char16_t("CGTA"[k % 4]), 5 + k * 19.3, 50.5, 10.1, 17, black);
            l.text(QStringLiteral("<- cut"), 200.4, 30.7, 50, 17, black);
        },
        QRect(50, 40, 180, 35));
    const QtTextMetrics metrics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlignmentPainter plain(metrics, font), kept(metrics, font);
        kept.setKeepLayouts(true);
        auto paint = [&](AlignmentPainter& painter) {
            QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            if (!c.clip.isEmpty()) p.setClipRect(c.clip);
            painter.setFlip(120, 0, 0);
            painter.paint(p, c.list);
            p.end();
            return image;
        };
        const QImage want = paint(plain);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const QImage got = paint(kept);
            const Difference d = compare(got, want);
            EXPECT_TRUE(got == want) << d.pixels << " pixels differ, by up to " << d.most;
        }
    }
}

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
