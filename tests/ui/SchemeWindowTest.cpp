// The schematic sheet: opened from the menu, painted as the draw list says.
#include "ui/SchemeWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using SchemeSheet = alxtest::WindowFixture;

} // namespace

// Opens an alignment of two rows, gives it one box and compares pixels of the grabbed widget with
// the bar positions worked out by hand. The first row has 20 gaps after its 40th residue, the
// second starts with 30 gaps.
TEST_F(SchemeSheet, BarsOnScreenWhereTheLayoutPutsThem) {
    QByteArray first(80, 'A');
    first.insert(40, QByteArray(20, '-'));
    MyDocumentWindow* w = open(">first\n" + first + "\n>second\n" + QByteArray(30, '-') + QByteArray(50, 'C') + "\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    auto box = alxtest::record<BoxDic>(d.gSequenceArray[0], 11, 20);
    box->Comment = QStringLiteral("site");
    d.gBoxArray = {box};
    // The action's enabled state is brought up to date first, because triggering a disabled action
    // does nothing.
    w->validateMenuItems();
    QAction* scheme = w->action(QStringLiteral("schemeView:"));
    ASSERT_TRUE(scheme->isEnabled());
    scheme->trigger();
    SchemeWindow* sheet = w->schemeWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    SchemeWidget* widget = sheet->schemeWidget();
    // The pixel positions below hold for this size only; the height of 220 is what turns y up into
    // rows from the top.
    widget->resize(820, 220);
    const QImage image = widget->grab().toImage();
    if (qEnvironmentVariableIsSet("ALX_SHOT_DIR"))
        image.save(qEnvironmentVariable("ALX_SHOT_DIR") + QStringLiteral("/scheme.png"));
    const QColor identity = QColor::fromRgbF(1, 1, 0);
    // The second bar (y up 10..60, so rows 160..210 from the top) starts at x 310.
    const int y = 220 - 30;
    // x 312 lies 2 pixels inside the bar that starts at 310, and 306 lies 4 pixels before it.
    EXPECT_EQ(image.pixelColor(312, y), identity);
    EXPECT_NE(image.pixelColor(306, y), identity);
    // The first bar, sampled at 130 up from the bottom, which is row 90 from the top.
    EXPECT_EQ(image.pixelColor(12, 220 - 130), identity);

    sheet->hideCharButton()->setChecked(true);
    EXPECT_TRUE(sheet->schemeWidget()->scheme().hideChar());
}

TEST_F(SchemeSheet, NoResiduesAlerts) {
    MyDocumentWindow* w = open(">a\nAC\n");
    ASSERT_TRUE(w);
    // Leaves the only row with nothing but gaps.
    w->document()->factorDic().gSequenceArray[0]->setgSequence("--");
    w->validateMenuItems();
    // The comparison below is with the whole list, so earlier alerts must be gone.
    alerts.clear();
    w->action(QStringLiteral("schemeView:"))->trigger();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("There are no residues to draw.")});
    EXPECT_FALSE(w->schemeWindow()->isVisible());
}
