#include "ui/WindowFixture.h"

#include <QAction>

using namespace alxtest;

namespace {
class WebAlignmentCommand : public WindowFixture {};
} // namespace

// The web alignment needs the browser engine: a build without it keeps the command disabled.
TEST_F(WebAlignmentCommand, EnabledOnlyWithTheBrowserEngine) {
    MyDocumentWindow* w = openFasta(">a\nACGT\n>b\nACGA\n");
    ASSERT_TRUE(w);
    w->validateMenuItems();
    QAction* command = w->action(QStringLiteral("clustalW:"));
    ASSERT_TRUE(command);
#ifdef ALIGNARIX_WEBENGINE
    EXPECT_TRUE(command->isEnabled());
#else
    EXPECT_FALSE(command->isEnabled());
    w->clustalW(); // does nothing
    EXPECT_FALSE(w->webAlignmentSheet());
#endif
}
