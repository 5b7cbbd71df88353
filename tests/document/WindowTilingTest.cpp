/*
 * Checks window placement as plain arithmetic on rectangles: setViews divides one screen among a
 * document's windows, and cascadeTopLeft finds the corner of the next window from the last one.
 */
#include "document/WindowTiling.h"

#include <gtest/gtest.h>

TEST(WindowTiling, FramesOfTheDocumentWindows) {
    // The view's width grows by 16: 600 gives 616, which leaves 1200 - 616 = 584 for the trace. On
    // the narrow screen 1116 would leave 84, so the trace keeps 200 and the alignment gets 1000.
    const QRectF screen(0, 40, 1200, 900);
    struct Case {
        const char* name;
        QSizeF view;
        bool trace, translation;
        QRectF alignment;
        std::optional<QRectF> traceFrame, translationFrame;
    } cases[] = {
        {"alone", {600, 2000}, false, false, {0, 40, 616, 900}, {}, {}},
        {"translation below", {600, 400}, false, true, {0, 340, 616, 600}, {}, QRectF(0, 40, 616, 300)},
        {"trace at the right", {600, 400}, true, false, {0, 40, 616, 400}, QRectF(616, 40, 584, 900), {}},
        {"narrow screen", {1100, 400}, true, false, {0, 40, 1000, 400}, QRectF(1000, 40, 200, 900), {}},
    };
    for (const Case& c : cases) {
        const TileFrames f = setViews(screen, c.view, c.trace, c.translation);
        EXPECT_EQ(f.alignment, c.alignment) << c.name;
        EXPECT_EQ(f.trace, c.traceFrame) << c.name;
        EXPECT_EQ(f.translation, c.translationFrame) << c.name;
    }
}

TEST(WindowTiling, NewWindowsCascadeAndStartOverAtTheEdges) {
    // A step is 24 each way. From 576 the right edge lands on 1200 and still fits; from 590 it
    // would be 1214, so the cascade restarts at the corner.
    const QRectF screen(0, 30, 1200, 900); // y down
    struct Case {
        const char* name;
        QPointF last;
        QSizeF window;
        QPointF expected;
    } cases[] = {
        {"one step right and down", {100, 130}, {600, 400}, {124, 154}},
        {"up to the right edge", {576, 130}, {600, 400}, {600, 154}},
        {"past the right edge", {590, 130}, {600, 400}, {0, 30}},
        {"past the lower edge", {100, 520}, {600, 400}, {0, 30}},
        {"off the screen", {-300, 130}, {600, 400}, {0, 30}},
        {"larger than the screen", {100, 130}, {1500, 1000}, {124, 154}},
        {"larger, past its first quarter", {290, 130}, {1500, 1000}, {0, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cascadeTopLeft(screen, c.last, c.window), c.expected) << c.name;
}
