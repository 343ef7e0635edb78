#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"


// The access state of the browsers and AI-assistant programs as the started program keeps it on
// the demo desktop, where Accessibility is granted and Full Disk Access is not.

using namespace quaymark;

namespace {

class ProgramAccessOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Full Disk Access denied, as a user who has not granted it yet.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        settle();
    }
    // A few refresh ticks, each with its background work finished and delivered.
    void settle(int ticks = 3)
    {
        for (int tick = 0; tick < ticks; ++tick) {
            scheduler.advance(std::chrono::seconds(1));
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QCoreApplication::processEvents();
            ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingBrowserProgramPermissions(); }));
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QCoreApplication::processEvents();
        }
    }
    std::optional<RunningAppInfo> app(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == bundleIdentifier && a.isRunning)
                return a;
        return std::nullopt;
    }
    QList<quint32> windows(const QString& bundleIdentifier) const
    {
        QList<quint32> ids;
        if (const auto a = app(bundleIdentifier))
            for (const WindowInfo& w : a->windows)
                ids.append(w.id);
        return ids;
    }

    AppState* state = nullptr;
};

} // namespace

TEST_F(ProgramAccessOnTheDemoDesktop, EveryRunningBrowserAndAssistantHasASnapshotAndMissingFullDiskAccessLocksTheBrowsers)
{
    using Access = BrowserProgramAccessState;
    const struct {
        const char* bundleIdentifier;
        BrowserProgramKind kind;
        Access access;
    } rows[] = {
        {"com.google.Chrome", BrowserProgramKind::chrome, Access::locked},
        {"com.microsoft.edgemac", BrowserProgramKind::edge, Access::locked},
        {"com.apple.Safari", BrowserProgramKind::safari, Access::locked},
        {"company.thebrowser.dia", BrowserProgramKind::otherBrowser, Access::locked},
        {"com.openai.dived", BrowserProgramKind::dived, Access::unlocked},
        {"com.deepseek.dsh", BrowserProgramKind::dsh, Access::unlocked},
    };
    EXPECT_EQ(state->browserProgramAccessByID().size(), int(std::size(rows))) << "one snapshot per running program, no other";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bundleIdentifier);
        const auto running = app(QString::fromLatin1(row.bundleIdentifier));
        ASSERT_TRUE(running);
        const auto snapshot = state->browserProgramAccessSnapshot(*running);
        ASSERT_TRUE(snapshot) << "taken for the program's current process";
        EXPECT_EQ(snapshot->kind, row.kind);
        EXPECT_EQ(snapshot->state, row.access);
        EXPECT_EQ(snapshot->permissions.contains(QuaymarkPermission::fullDiskAccess()), row.access == Access::locked);
        EXPECT_EQ(state->browserProgramScanToken(*running).has_value(), row.access == Access::unlocked);
    }
    // A locked browser is not scanned: it lists no windows; the assistants' windows are listed.
    EXPECT_TRUE(windows(QStringLiteral("com.google.Chrome")).isEmpty());
    EXPECT_EQ(windows(QStringLiteral("com.openai.dived")), QList<quint32>{6101});

    // Granted and in force: the next probe unlocks the browsers, under new generations.
    const auto chrome = app(QStringLiteral("com.google.Chrome"));
    const quint64 lockedGeneration = state->browserProgramAccessSnapshot(*chrome)->accessGeneration;
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    state->refreshBrowserProgramAccess(state->runningApps(), false);
    settle();
    const auto unlocked = state->browserProgramAccessSnapshot(*chrome);
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(unlocked->state, Access::unlocked);
    EXPECT_GT(unlocked->accessGeneration, lockedGeneration);
    EXPECT_EQ(state->fullDiskAccessSnapshot().effectiveState, FullDiskAccessEffectiveState::effective);
    state->refreshBrowserWindowInventory(false, std::nullopt);
    settle();
    EXPECT_FALSE(windows(QStringLiteral("com.google.Chrome")).isEmpty()) << "scanned once unlocked";
    // Safari waits for its Automation decision ("notDetermined" on the demo desktop) only when
    // listing its tabs needs Automation; it needs none.
    EXPECT_EQ(state->browserProgramAccessSnapshot(*app(QStringLiteral("com.apple.Safari")))->state, Access::unlocked);
}

TEST_F(ProgramAccessOnTheDemoDesktop, AWindowClosedOnTheDesktopLeavesTheListAfterOneInventoryRefresh)
{
    const QString dsh = QStringLiteral("com.deepseek.dsh");
    ASSERT_EQ(windows(dsh), QList<quint32>{6201});
    ASSERT_TRUE(desktop->closeWindow(6201));
    EXPECT_EQ(windows(dsh), QList<quint32>{6201}) << "not before the refresh";

    state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !state->browserWindowInventoryState().isRefreshing(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(windows(dsh).isEmpty());
    ASSERT_NE(state->browserWindowRegistry(), nullptr);
    EXPECT_TRUE(state->browserWindowRegistry()->cachedWindows(app(dsh)->id).isEmpty());
}
