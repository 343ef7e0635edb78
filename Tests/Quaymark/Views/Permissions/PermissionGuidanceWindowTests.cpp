#include "Views/Permissions/PermissionGuidanceWindow.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

using namespace quaymark;
using Pane = PermissionGuidancePane;

namespace {

TEST(PermissionGuidanceWindowTest, NamesThePaneAndWhatToSwitchOnThenHidesWhenClosed)
{
    struct Case {
        Pane pane;
        const char* paneName;
    };
    const Case cases[] = {
        {Pane::accessibility, "Accessibility"},
        {Pane::fullDiskAccess, "Full Disk Access"},
        {Pane::screenRecording, "Screen Recording"},
    };
    for (const Case& c : cases) {
        PermissionGuidanceWindow window;
        EXPECT_FALSE(window.isShown());
        window.guide(c.pane, {}, QRect(100, 100, 32, 32));
        ASSERT_TRUE(window.isShown()) << c.paneName;
        EXPECT_TRUE(window.window()->isWindow());
        EXPECT_EQ(window.pane(), c.pane);
        EXPECT_TRUE(window.titleText().contains(QLatin1String(c.paneName))) << qPrintable(window.titleText());
        EXPECT_TRUE(window.instructionText().contains(QLatin1String(c.paneName))) << qPrintable(window.instructionText());
        EXPECT_TRUE(window.instructionText().contains(QLatin1String("Quaymark")));
        window.close(true);
        EXPECT_FALSE(window.isShown()) << c.paneName;
    }
}

TEST(PermissionGuidanceWindowTest, AGuidanceForAnotherPaneReusesTheOneWindow)
{
    PermissionGuidanceWindow window;
    window.guide(Pane::fullDiskAccess, {}, QRect());
    QWidget* first = window.window();
    window.guide(Pane::screenRecording, {QStringLiteral("/Applications/Quaymark.app")}, QRect());
    EXPECT_EQ(window.window(), first);
    EXPECT_TRUE(window.titleText().contains(QLatin1String("Screen Recording")));
    // With a bundle to offer, the text says to drag it in.
    EXPECT_TRUE(window.instructionText().contains(QLatin1String("Quaymark.app"))) << qPrintable(window.instructionText());
}

TEST(PermissionGuidanceWindowTest, ItsCloseButtonHidesIt)
{
    PermissionGuidanceWindow window;
    window.guide(Pane::screenRecording, {}, QRect());
    auto* button = window.window()->findChild<QPushButton*>(QStringLiteral("PermissionGuidanceClose"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_FALSE(window.isShown());
}

} // namespace
