#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// Safari on the demo desktop, Automation allowed: one window (4101) of three tabs read through
// Accessibility, moved by Safari's own script through the program's wiring.
class SafariTabMovesOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        desktop->setAutomationPermission(safariBundle, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        applyEffectiveFullDiskAccess();
        ASSERT_TRUE(ticksUntil([&] {
            if (safariWindow() && titles().size() == 3)
                return true;
            state->refreshAccessibilityTabs(state->runningApps(), true, false);
            return false;
        })) << "Safari's tabs were never listed";
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    bool ticksUntil(const std::function<bool()>& condition, int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition() && !deadline.hasExpired())
            tick();
        return condition();
    }
    std::optional<WindowInfo> safariWindow() const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == safariBundle)
                for (const WindowInfo& window : app.windows)
                    if (window.id == window4101)
                        return window;
        return std::nullopt;
    }
    QList<GenericTabInfo> tabs(const QHash<quint32, GenericWindowTabsInfo>& map) const
    {
        return map.value(window4101).allTabs();
    }
    QStringList titles(const QHash<quint32, GenericWindowTabsInfo>* map = nullptr) const
    {
        QStringList result;
        for (const auto& tab : tabs(map ? *map : state->genericTabsByWindowID()))
            result << tab.title;
        return result;
    }
    QStringList browserTitles() const
    {
        QStringList result;
        for (const auto& tab : desktop->browserWindowFor(window4101)->tabs)
            result << tab.title;
        return result;
    }
    qsizetype scriptedMoves() const
    {
        qsizetype count = 0;
        for (const auto& request : desktop->scriptRunner().requests())
            count += request.operation == platform::ScriptOperation::safariMoveTab ? 1 : 0;
        return count;
    }

    static inline const QString safariBundle = QStringLiteral("com.apple.Safari");
    static constexpr quint32 window4101 = 4101;
    AppState* state = nullptr;
};

} // namespace

TEST_F(SafariTabMovesOnTheDemoDesktop, ADroppedSafariTabMovesByScriptAndShowsAtOnce)
{
    const QString documentation = QStringLiteral("Apple Developer Documentation");
    const QStringList after{"WebKit Blog", "Photography tips", documentation};
    const auto destination = *state->genericTabs(*safariWindow());
    const auto listed = destination.allTabs();
    ASSERT_EQ(listed.first().title, documentation);
    const BrowserTabMoveRequest drop{BrowserTabMoveSource::generic(listed.first()),
                                     BrowserTabMoveDestination::generic(*safariWindow(), destination, listed.last(),
                                                                        BrowserTabMoveCapability::safari),
                                     BrowserTabDropPosition::after};
    ASSERT_EQ(drop.destinationIndex(), 2);

    struct Shown {
        QStringList titles;
        bool whileMoving = false;
    };
    QList<Shown> shown;
    QObject::connect(state, &AppState::browserTabSnapshotRevisionChanged, state, [&] {
        shown.append({titles(), state->isBrowserTabMoveInProgress()});
    });
    const auto dragsBefore = desktop->mouseEvents().posted().size();
    state->moveBrowserTab(drop);
    ASSERT_TRUE(ticksUntil([&] { return scriptedMoves() == 1 && !state->isBrowserTabMoveInProgress(); }));

    EXPECT_EQ(browserTitles(), after);
    EXPECT_EQ(desktop->mouseEvents().posted().size(), dragsBefore) << "the script moved it: no drag";
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front().titles, after);
    EXPECT_TRUE(shown.front().whileMoving) << "shown before the move was done";
    EXPECT_FALSE(state->permissionFlow()->pendingRequest()) << "no failure to report";
    // The scans that follow keep showing it.
    EXPECT_TRUE(ticksUntil([&] {
        state->refreshAccessibilityTabs(state->runningApps(), true, false);
        return titles() == after && !state->tabActionValues().pendingGenericTabMovePresentation;
    }));
}

TEST_F(SafariTabMovesOnTheDemoDesktop, AScriptedMoveThatRanUnconfirmedIsNotFollowedByADrag)
{
    // Safari runs the move but puts the tab elsewhere, so its landing check fails ("2").
    desktop->scriptRunner().registerOperation(
        platform::ScriptOperation::safariMoveTab, [](platform::SimulatedDesktop& d, const platform::ScriptRequest&) {
            const auto* app = d.installedApplication(safariBundle);
            d.moveTab(app->info.pid, QStringLiteral("1"), window4101, 1);
            return platform::ScriptResult(QStringLiteral("2\n"));
        });
    const auto destination = *state->genericTabs(*safariWindow());
    const auto listed = destination.allTabs();
    const BrowserTabMoveRequest drop{BrowserTabMoveSource::generic(listed.first()),
                                     BrowserTabMoveDestination::generic(*safariWindow(), destination, listed.last(),
                                                                        BrowserTabMoveCapability::safari),
                                     BrowserTabDropPosition::after};
    const QStringList before = titles();
    const auto dragsBefore = desktop->mouseEvents().posted().size();
    QList<QStringList> shown;
    QObject::connect(state, &AppState::browserTabSnapshotRevisionChanged, state, [&] { shown << titles(); });
    state->moveBrowserTab(drop);
    ASSERT_TRUE(ticksUntil([&] { return scriptedMoves() == 1 && !state->isBrowserTabMoveInProgress(); }));

    EXPECT_EQ(browserTitles(), QStringList({"WebKit Blog", "Apple Developer Documentation", "Photography tips"}))
        << "only the script's own move happened";
    EXPECT_EQ(desktop->mouseEvents().posted().size(), dragsBefore) << "no drag after the script acted";
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], QStringList({"WebKit Blog", "Photography tips", "Apple Developer Documentation"}));
    ASSERT_TRUE(state->permissionFlow()->pendingRequest()) << "the failure is reported";
    EXPECT_EQ(state->permissionFlow()->pendingRequest()->featureName, "Move Browser Tab");
    // The failed move's picture is gone: the panel shows what Safari shows.
    EXPECT_FALSE(state->tabActionValues().pendingGenericTabMovePresentation);
    EXPECT_TRUE(ticksUntil([&] { return titles() == browserTitles(); })) << qPrintable(titles().join(", "));
    EXPECT_NE(titles(), before);
}
