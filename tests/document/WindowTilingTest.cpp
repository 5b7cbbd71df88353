#include "document/WindowTiling.h"

#include <gtest/gtest.h>

TEST(WindowTiling, FramesOfTheDocumentWindows) {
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
