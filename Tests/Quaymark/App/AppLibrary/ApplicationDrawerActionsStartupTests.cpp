// The drawer's app menu and hover bar as a user meets them on the demo desktop: the menu's Quit
// ends a running application, its Quit and Reopen brings it back, and the hover bar's Quit button,
// clicked with the mouse, ends another.
#include "Quaymark/App/AppLibrary/ApplicationDrawerStartup.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class ApplicationDrawerActionsStartupTest : public ApplicationDrawerStartup {
protected:
    void SetUp() override
    {
        keepOnlyDemoApplications();
        loadDemoDesktop();
        startDelegate();
        takeDrawers();
    }
    std::optional<qint32> runningPid(const QString& bundleIdentifier) const
    {
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (running.bundleIdentifier == bundleIdentifier)
                return running.pid;
        return std::nullopt;
    }
};

TEST_F(ApplicationDrawerActionsStartupTest, TheAppMenusQuitEndsTheAppAndQuitAndReopenBringsItBack)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    const int code = indexOf(*all, QStringLiteral("Visual Studio Code"));
    ASSERT_GE(code, 0);
    const std::optional<qint32> before = runningPid(QStringLiteral("com.microsoft.VSCode"));
    ASSERT_TRUE(before);

    ASSERT_TRUE(chooseFromMenu(*all, code, QStringLiteral("Quit and Reopen"))) << shownTitles.join(", ").toStdString();
    EXPECT_EQ(shownTitles, (QStringList{"Options", "Quit and Reopen", "Quit", "Uninstall"})) << "the uninstaller is joined";
    ASSERT_TRUE(runUntil([&] {
        const std::optional<qint32> now = runningPid(QStringLiteral("com.microsoft.VSCode"));
        return now && *now != *before;
    })) << "the application quit and runs again under a new process";

    all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseFromMenu(*all, indexOf(*all, QStringLiteral("Visual Studio Code")), QStringLiteral("Quit")));
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.microsoft.VSCode")); })) << "the simulated desktop ended it";
}

TEST_F(ApplicationDrawerActionsStartupTest, TheHoverBarsQuitButtonEndsTheApp)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    const int slack = indexOf(*all, QStringLiteral("Slack"));
    ASSERT_GE(slack, 0);
    ASSERT_TRUE(runningPid(QStringLiteral("com.tinyspeck.slackmacgap")));
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();

    // A pointer over an application that does not run shows no bar.
    const int calculator = indexOf(*all, QStringLiteral("Calculator"));
    ASSERT_GE(calculator, 0) << "the demo desktop has Calculator installed";
    ASSERT_FALSE(runningPid(QStringLiteral("com.apple.calculator")));
    QTest::mouseMove(all, all->iconRect(all->rectForItem(calculator)).center().toPoint());
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.isVisible());

    ASSERT_TRUE(all->callbacks.hoverActions);
    EXPECT_EQ(all->callbacks.hoverActions(all->apps().at(slack).app).size(), 1) << "a running application has its quit";
    const QPoint onSlack = all->iconRect(all->rectForItem(slack)).center().toPoint();
    QWidget* under = all->window()->childAt(all->window()->mapFromGlobal(all->mapToGlobal(onSlack)));
    EXPECT_TRUE(under == all || all->isAncestorOf(under)) << "the icon is in view";
    QTest::mouseMove(all, onSlack);
    ASSERT_TRUE(runUntil([&] { return bar.isVisible(); })) << "the bar comes up over the running application";
    ASSERT_EQ(bar.visibleActionIDs().size(), 1);
    const QString id = bar.visibleActionIDs().first();
    EXPECT_TRUE(id.endsWith(QStringLiteral(":quit")));
    EXPECT_TRUE(drawers->application().isHoverActionActive()) << "the bar holds the drawer open";
    QWidget* button = bar.window()->button(id);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(bar.isVisible()) << "a click hides the bar first";
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.tinyspeck.slackmacgap")); })) << "Slack quit";
}

} // namespace
} // namespace quaymark
