#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include "Quaymark/Services/EventLoopWait.hpp"

using namespace quaymark;
using namespace desktopbuilder;

namespace {

const QString ownIdentifier = QStringLiteral("app.quaymark.Quaymark");

QStringList names(const QList<RunningAppInfo>& apps)
{
    QStringList result;
    for (const auto& a : apps)
        result << a.name;
    return result;
}

const RunningAppInfo* find(const QList<RunningAppInfo>& apps, const QString& id)
{
    const auto it = std::find_if(apps.cbegin(), apps.cend(), [&](const auto& a) { return a.id == id; });
    return it == apps.cend() ? nullptr : &*it;
}

class RunningApps : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state)
    {
        desktop = make(std::move(state));
        platform = desktop->platform();
        auto accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, {}, {}, nullptr});
        auto windows = std::make_shared<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
        service = std::make_unique<RunningAppsService>(
            RunningAppsService::Dependencies{platform.workspace, windows, ownIdentifier});
    }
    QList<RunningAppInfo> snapshot(const std::optional<QString>& active = std::nullopt, const QList<KeptDockApp>& kept = {},
                                   const NotificationBadgeService* badges = nullptr)
    {
        return service->snapshot(active, badges, kept);
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::unique_ptr<RunningAppsService> service;
};

TEST_F(RunningApps, ListsRegularApplicationsOnceSortedByName)
{
    auto state = trustedState();
    state.applications = {
        app(10, "com.example.notes", "notes"),
        app(11, "com.example.item2", "Item 2"),
        app(12, "com.example.item10", "Item 10"),
        app(13, "com.example.Notes", "Notes"),
        app(14, "com.example.menu", "Menu Extra", {}, ActivationPolicy::Accessory),
        app(15, "com.example.daemon", "Daemon", {}, ActivationPolicy::Prohibited),
        app(16, "com.example.nameless", ""),
        app(17, ownIdentifier, "Quaymark"),
    };
    build(state);
    // The case-insensitive order decides alone where it can (digit by digit: 1 before 2); Notes
    // and notes are told apart by the standard order.
    EXPECT_EQ(names(snapshot()), (QStringList{"Item 10", "Item 2", "notes", "Notes"}));
}

TEST_F(RunningApps, IdentitiesFollowBundleThenPathThenProcess)
{
    auto state = trustedState();
    state.applications = {app(512, "", "Loose", QString()), app(513, "", "Bundled", "/Applications/./Bundled.app/")};
    build(state);
    const auto apps = snapshot();
    EXPECT_TRUE(find(apps, "pid:512"));
    EXPECT_TRUE(find(apps, "path:/Applications/Bundled.app"));
}

TEST_F(RunningApps, HelperBundlesRepeatingTheirHostAreLeftOut)
{
    auto state = trustedState();
    state.applications = {
        app(20, "com.example.host", "Host", "/Applications/Host.app"),
        app(21, "com.example.host.helper", "Host", "/Applications/Host.app/Contents/Helpers/Host.app"),
        app(22, "com.example.host.agent", "Host Agent", "/Applications/Host.app/Contents/Helpers/Agent.app"),
        app(23, "com.example.orphan.helper", "Orphan", "/Applications/Orphan.app/Contents/Helpers/Orphan.app"),
    };
    build(state);
    EXPECT_EQ(names(snapshot()), (QStringList{"Host", "Host Agent", "Orphan"}));
}

TEST_F(RunningApps, InstancesOfOneApplicationBecomeOneEntry)
{
    auto state = trustedState();
    state.applications = {app(30, "com.example.term", "Term"), app(31, "com.example.term", "Term"),
                          app(32, "com.example.term", "Term")};
    state.applications[1].info.launchDate = QDateTime::currentDateTimeUtc();
    state.windows = {window(1, 32, "Shell 3", QRectF(0, 0, 500, 400)), window(2, 30, "Shell 1", QRectF(40, 40, 500, 400)),
                     window(3, 31, "Shell 2", QRectF(80, 80, 500, 400))};
    build(state);
    auto apps = snapshot();
    ASSERT_EQ(apps.size(), 1);
    // Pid 30 and 31 both have windows; neither is active; 31 has a launch date.
    EXPECT_EQ(apps[0].pid, 31);
    EXPECT_EQ(numbers(apps[0].windows), (QList<quint32>{3, 2, 1}));

    desktop->activate(32);
    apps = snapshot(QString("com.example.term"));
    EXPECT_EQ(apps[0].pid, 32);
    EXPECT_TRUE(apps[0].isActive);
    EXPECT_EQ(numbers(apps[0].windows), (QList<quint32>{1, 2, 3}));
}

TEST_F(RunningApps, ActiveNeedsTheActiveBundleIdentifier)
{
    auto state = trustedState();
    state.applications = {app(40, "com.example.a", "A"), app(41, "", "Loose", QString())};
    build(state);
    auto apps = snapshot();
    EXPECT_FALSE(find(apps, "bundle:com.example.a")->isActive);
    EXPECT_TRUE(find(apps, "pid:41")->isActive); // two absent identifiers count as equal
    apps = snapshot(QString("com.example.a"));
    EXPECT_TRUE(find(apps, "bundle:com.example.a")->isActive);
    EXPECT_FALSE(find(apps, "pid:41")->isActive);
}

TEST_F(RunningApps, WindowsKeepTheOrderTheyWereFirstSeenIn)
{
    build(trustedState());
    const auto w = [](quint32 id) { return WindowInfo{id, 5, "App", std::nullopt, QString::number(id), QRectF(0, 0, 100, 100)}; };
    EXPECT_EQ(numbers(service->orderedWindows(5, {w(1), w(2)})), (QList<quint32>{1, 2}));
    EXPECT_EQ(numbers(service->orderedWindows(5, {w(2), w(3), w(1)})), (QList<quint32>{1, 2, 3}));
    EXPECT_EQ(numbers(service->orderedWindows(5, {w(3)})), (QList<quint32>{3}));
    EXPECT_EQ(service->windowOrderByPID().value(5), (QList<quint32>{3}));
    EXPECT_TRUE(service->orderedWindows(5, {}).isEmpty());
}

TEST_F(RunningApps, KeptApplicationsJoinOnceAfterTheRunningOnes)
{
    auto state = trustedState();
    state.applications = {app(50, "com.example.mail", "Mail"), app(51, "", "Tool", "/Applications/Tool.app")};
    build(state);
    const QList<KeptDockApp> kept{
        {"Mail", QString("com.example.mail"), "/Applications/Mail.app"},
        {"Tool", QString(""), "/Applications/./Tool.app"},
        {"Maps", QString("com.example.maps"), "/Applications/Maps.app"},
        {"Maps copy", QString("com.example.maps"), "/Applications/Maps copy.app"},
    };
    const auto apps = snapshot(std::nullopt, kept);
    EXPECT_EQ(names(apps), (QStringList{"Mail", "Maps", "Tool"}));
    EXPECT_TRUE(find(apps, "bundle:com.example.mail")->isKeptInDock);
    EXPECT_TRUE(find(apps, "path:/Applications/Tool.app")->isKeptInDock);
    const auto* maps = find(apps, "bundle:com.example.maps");
    ASSERT_TRUE(maps);
    EXPECT_FALSE(maps->isRunning);
    EXPECT_EQ(maps->pid, 0);
    EXPECT_TRUE(maps->windows.isEmpty());
    // Identities stay unique in the list.
    QSet<QString> ids;
    for (const auto& a : apps) {
        EXPECT_FALSE(ids.contains(a.id)) << a.id.toStdString();
        ids.insert(a.id);
    }
}

TEST_F(RunningApps, LaunchAndQuitChangeTheSnapshot)
{
    auto state = trustedState();
    state.applications = {app(60, "com.example.mail", "Mail"), app(0, "com.example.maps", "Maps")};
    build(state);
    EXPECT_EQ(names(snapshot()), (QStringList{"Mail"}));

    const auto pid = desktop->launch("com.example.maps");
    ASSERT_TRUE(pid);
    auto apps = snapshot();
    EXPECT_EQ(names(apps), (QStringList{"Mail", "Maps"}));
    EXPECT_EQ(find(apps, "bundle:com.example.maps")->windows.size(), 1);

    ASSERT_TRUE(desktop->quit(60));
    EXPECT_EQ(names(snapshot()), (QStringList{"Maps"}));
    EXPECT_FALSE(service->windowOrderByPID().contains(60));
}

TEST_F(RunningApps, BrowsersAndAssistantsGetNoWindowsHere)
{
    auto state = trustedState();
    state.applications = {app(70, "com.apple.Safari", "Safari"), app(71, "com.example.pages", "Pages")};
    state.windows = {window(1, 70, "Start Page", QRectF(0, 0, 900, 700)), window(2, 71, "Doc", QRectF(0, 0, 900, 700))};
    build(state);
    const auto apps = snapshot();
    EXPECT_TRUE(find(apps, "bundle:com.apple.Safari")->windows.isEmpty());
    EXPECT_EQ(find(apps, "bundle:com.example.pages")->windows.size(), 1);
}

TEST_F(RunningApps, BadgeCountsComeFromTheBadgeService)
{
    auto state = trustedState();
    state.applications = {app(80, "com.example.chat", "Chat"), app(81, "com.example.mail", "Mail"),
                          app(82, "", "Loose", QString())};
    state.applications[0].statusLabel = QString("1,204");
    state.applications[1].statusLabel = std::nullopt;
    build(state);
    auto labels = std::make_shared<SimulatedStatusLabels>();
    labels->sync(desktop->state());
    auto regular = std::make_shared<RegularRunningApps>(platform.workspace, ownIdentifier, clock);
    NotificationBadgeService badges(regular, labels);
    bool done = false;
    badges.refresh(FullDiskAccessSnapshot::unavailable(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));

    const auto apps = snapshot(std::nullopt, {}, &badges);
    EXPECT_EQ(find(apps, "bundle:com.example.chat")->notificationBadgeCount, 1204);
    EXPECT_EQ(find(apps, "bundle:com.example.mail")->notificationBadgeCount, 0);
    EXPECT_EQ(find(apps, "pid:82")->notificationBadgeCount, 0);
}

} // namespace

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Apps/ActiveWindowService.hpp"

namespace {

// The demo desktop the program shows on first start.
class DemoDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded ? QString() : loaded.error().message());
        desktop = *loaded;
        platform = desktop->platform();
        accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, {}, {}, nullptr});
        auto windows = std::make_shared<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
        service = std::make_unique<RunningAppsService>(
            RunningAppsService::Dependencies{platform.workspace, windows, ownIdentifier});
        badges = std::make_unique<NotificationBadgeService>(
            std::make_shared<RegularRunningApps>(platform.workspace, ownIdentifier, clock), platform.statusLabels);
        bool done = false;
        badges->refresh(FullDiskAccessSnapshot::unavailable(), [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    QList<RunningAppInfo> snapshot()
    {
        const auto front = platform.workspace->frontmostApplication();
        return service->snapshot(front ? std::optional(front->bundleIdentifier) : std::nullopt, badges.get(), {});
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<AccessibilityService> accessibility;
    std::unique_ptr<RunningAppsService> service;
    std::unique_ptr<NotificationBadgeService> badges;
};

TEST_F(DemoDesktop, ListsEveryRegularApplicationOnceInNameOrder)
{
    const auto apps = snapshot();
    // Accessory and background processes (the Dock, Rectangle, the WebKit helper) and applications
    // that are not running are not listed.
    EXPECT_EQ(names(apps), (QStringList{"Dia", "Dived", "DSH", "Finder", "Google Chrome", "Mail", "Microsoft Edge", "Music", "Notion",
                                        "Obsidian", "Safari", "Shadowrocket", "Slack", "Terminal", "Visual Studio Code"}));
    QSet<QString> ids;
    for (const auto& a : apps)
        ids.insert(a.id);
    EXPECT_EQ(ids.size(), apps.size());
    EXPECT_TRUE(find(apps, "bundle:com.google.Chrome")->isActive);
    EXPECT_EQ(std::count_if(apps.cbegin(), apps.cend(), [](const auto& a) { return a.isActive; }), 1);
}

TEST_F(DemoDesktop, WindowsAreTitledCleanedAndMatched)
{
    const auto apps = snapshot();
    // Only windows on the current Spaces are on screen; the minimised Terminal window is not.
    const auto* terminal = find(apps, "bundle:com.apple.Terminal");
    ASSERT_EQ(terminal->windows.size(), 1);
    EXPECT_EQ(terminal->windows[0].title, QString::fromUtf8("quaymark \u2014 zsh \u2014 120\u00d736"));
    const auto* slack = find(apps, "bundle:com.tinyspeck.slackmacgap");
    ASSERT_EQ(slack->windows.size(), 1);
    EXPECT_EQ(slack->windows[0].title, QString("general (Channel) - Harbour Crew"));
    // The Music mini player floats above normal windows: not a document window.
    for (const auto& w : find(apps, "bundle:com.apple.Music")->windows)
        EXPECT_NE(w.id, 5102u);
    // Browsers and assistants list their own windows and tabs.
    EXPECT_TRUE(find(apps, "bundle:com.apple.Safari")->windows.isEmpty());
    EXPECT_TRUE(find(apps, "bundle:com.openai.dived")->windows.isEmpty());

    // With the window server's titles withheld, the same windows come back titled from accessibility.
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    const auto withheld = snapshot();
    EXPECT_EQ(find(withheld, "bundle:com.tinyspeck.slackmacgap")->windows[0].title, QString("general (Channel) - Harbour Crew"));
    EXPECT_EQ(find(withheld, "bundle:com.apple.Terminal")->windows[0].id, 8101u);
}

TEST_F(DemoDesktop, BadgesAndTheActiveWindow)
{
    const auto apps = snapshot();
    EXPECT_EQ(find(apps, "bundle:com.apple.mail")->notificationBadgeCount, 3);
    EXPECT_EQ(find(apps, "bundle:com.tinyspeck.slackmacgap")->notificationBadgeCount, 12);
    EXPECT_EQ(find(apps, "bundle:com.apple.Terminal")->notificationBadgeCount, 0);

    ActiveWindowService active(platform.windowServer);
    QSet<quint32> finderWindows;
    for (const auto& w : find(apps, "bundle:com.apple.finder")->windows)
        finderWindows.insert(w.id);
    // The desktop window and the window on a Space not in view are not listed.
    EXPECT_EQ(finderWindows, (QSet<quint32>{1101, 1102}));
    EXPECT_EQ(active.activeWindowID(finderWindows), 1101u);
    desktop->raiseWindow(1102);
    EXPECT_EQ(active.activeWindowID(finderWindows), 1102u);
}

TEST_F(DemoDesktop, TabsOfAnAccessibilityDrivenBrowserAreListed)
{
    AccessibilityTabsService tabs({platform.accessibility, platform.windowServer, platform.permissions, nullptr, nullptr});
    const auto apps = snapshot();
    const auto& safari = *find(apps, "bundle:com.apple.Safari");
    AccessibilityTabScanTarget target;
    target.ownerPID = safari.pid;
    const auto* window = desktop->window(4101);
    target.windows = {WindowInfo{4101, safari.pid, "Safari", QString("com.apple.Safari"), window->title, window->bounds}};
    GenericTabIconContext context;
    context.bundleIdentifier = QString("com.apple.Safari");
    target.iconContext = context;

    const auto result = tabs.snapshot({target}, FullDiskAccessSnapshot::unavailable());
    ASSERT_TRUE(result.observedWindowIDs.contains(4101));
    QStringList titles;
    for (const auto& t : result.tabsByWindowID.value(4101).tabs)
        titles << t.title;
    EXPECT_EQ(titles, (QStringList{"Apple Developer Documentation", "WebKit Blog", "Photography tips"}));
    EXPECT_TRUE(result.tabsByWindowID.value(4101).tabs[0].isSelected);
    EXPECT_EQ(result.tabsByWindowID.value(4101).tabs[0].url, QString("https://developer.example.com/documentation"));
}

} // namespace
