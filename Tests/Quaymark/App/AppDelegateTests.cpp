#include "App/AppDelegate.hpp"

#include "Files/InotifyFileEvents.hpp"

#include <QMutex>
#include <QMutexLocker>

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/SimulatedNetworkConfigurationTool.hpp"
#include "Support/ChromiumBundle.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include "Support/OwnUserFolders.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/App/X11StartupWheel.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QScrollArea>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include "Support/InlineExecutors.hpp"
#include "Support/ReduceMotionEnvironment.hpp"
#include "Support/LogSince.hpp"

using namespace quaymark;
using platform::HotKeyShortcut;

namespace {

struct RecordingLoginItems final : platform::LoginItems {
    QStringList calls;
    bool fails = false;
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return record("register"); }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return record("unregister"); }
    std::expected<void, platform::LoginItemError> record(const QString& call)
    {
        calls << call;
        if (fails)
            return std::unexpected(platform::LoginItemError{"refused"});
        return {};
    }
};

// A delegate over the demo desktop, with the fixture's hot keys and login items.
struct DemoDelegate {
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    platform::Platform platform;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<AppDelegate> delegate;
};

class AppDelegateTest : public ::testing::Test {
protected:
    // First: the program started here writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    // What an earlier test left in the process (runtime values, held mouse buttons) is gone.
    FreshProcessState processState;

    void SetUp() override
    {
        log.mark();
        platform.hotKeys = hotKeys;
        platform.loginItems = loginItems;
    }

    QStringList infoMessages()
    {
        QStringList messages;
        for (const QString& line : log.snapshot().persistentEntries)
            messages << line.section(QLatin1String("[INFO] "), 1);
        return messages;
    }

    std::unique_ptr<QuaymarkConfigurationStore> makeConfiguration(const QuaymarkConfigurationStore::Mutation& change = {})
    {
        auto store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        if (change)
            store->updateConfiguration(change);
        return store;
    }

    // The configuration starts from the defaults with `change` applied.
    DemoDelegate demoDelegate(const QuaymarkConfigurationStore::Mutation& change = {});
    // Starts the delegate as the program does and lets its start-up job run; the central state,
    // or none when start-up did not finish.
    AppState* startDemo(DemoDelegate& demo);

    // Full Disk Access read at once from the platform's permissions, kept in this test's store.
    FullDiskAccessGate& readFullDiskAccessAtOnce(AppDelegate& delegate, const platform::Platform& from,
                                                 FullDiskAccessGate::Executor executor = quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>())
    {
        gates.push_back(std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(from.permissions),
                                                             scheduler.clock(), std::move(executor)));
        delegate.useFullDiskAccess(gates.back().get(), &fullDiskAccessStore);
        return *gates.back();
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    std::shared_ptr<RecordingLoginItems> loginItems = std::make_shared<RecordingLoginItems>();
    platform::Platform platform;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::vector<std::unique_ptr<FullDiskAccessGate>> gates;
    // The program's file events, when a test brings its own.
    std::shared_ptr<platform::FileEvents> demoFileEvents;
    // The program's screens, when a test brings its own.
    std::shared_ptr<platform::Displays> demoDisplays;
};

TEST_F(AppDelegateTest, StartsOnceLogsBothLinesAndBecomesAnAccessory)
{
    auto configuration = makeConfiguration();
    AppDelegate delegate(platform, scheduler, configuration.get());
    readFullDiskAccessAtOnce(delegate, platform);
    int finished = 0;
    QObject::connect(&delegate, &AppDelegate::didFinishStarting, [&] { ++finished; });
    QGuiApplication::setQuitOnLastWindowClosed(true);

    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.isStarting());
    EXPECT_FALSE(delegate.didStart());
    EXPECT_EQ(infoMessages(), QStringList{"Application launch started"});
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    delegate.applicationDidFinishLaunching(); // while starting: nothing
    scheduler.runDue();
    EXPECT_TRUE(delegate.didStart());
    EXPECT_FALSE(delegate.isStarting());
    delegate.applicationDidFinishLaunching(); // after: nothing
    scheduler.runDue();
    EXPECT_EQ(infoMessages(), (QStringList{"Application launch started", "Application services started"}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(loginItems->calls, QStringList{"unregister"}); // off by default: unregistered at every launch
}

// Qt's shared pixmap cache keeps up to 10 MB of its own: the launch bounds it, so pictures kept
// under ever new keys push the oldest out instead of growing the process.
TEST_F(AppDelegateTest, LaunchBoundsTheSharedPixmapCache)
{
    const int qtLimit = QPixmapCache::cacheLimit();
    const auto restore = qScopeGuard([qtLimit] {
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(qtLimit);
    });
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(10240);
    auto configuration = makeConfiguration();
    AppDelegate delegate(platform, scheduler, configuration.get());
    readFullDiskAccessAtOnce(delegate, platform);
    delegate.applicationDidFinishLaunching();
    scheduler.runDue();
    ASSERT_TRUE(delegate.didStart());
    EXPECT_EQ(QPixmapCache::cacheLimit(), AppDelegate::sharedPixmapCacheKilobytes);

    // Twelve pictures of 256 kB each under fresh keys, as a theme switch stores them again.
    constexpr int pictures = 12;
    for (int i = 0; i < pictures; ++i) {
        QPixmap picture(256, 256);
        picture.fill(QColor::fromHsv(i * 30, 200, 200));
        ASSERT_EQ(picture.depth(), 32);
        QPixmapCache::insert(QStringLiteral("launch-bound-%1").arg(i), picture);
    }
    int kept = 0;
    QPixmap found;
    for (int i = 0; i < pictures; ++i)
        kept += QPixmapCache::find(QStringLiteral("launch-bound-%1").arg(i), &found) ? 1 : 0;
    EXPECT_LE(kept, AppDelegate::sharedPixmapCacheKilobytes / 256);
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("launch-bound-0"), &found)) << "the oldest picture stayed";
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("launch-bound-%1").arg(pictures - 1), &found)) << "the newest went";
}

TEST_F(AppDelegateTest, RestoresStoredShortcutsAndClearsUnreadableOnes)
{
    const HotKeyShortcut optionSpace{0x31, HotKeyShortcut::optionModifier};
    auto configuration = makeConfiguration([&](QuaymarkConfiguration& c) {
        c.mainPanelShortcutData = optionSpace.toStoredData();
        c.windowLayoutShortcutData = QByteArray(R"({"carbonKeyCode":"L"})");
    });
    hotKeys->setShortcut(AppDelegate::windowLayoutShortcutName, HotKeyShortcut{0x25, HotKeyShortcut::commandModifier});

    AppDelegate delegate(platform, scheduler, configuration.get());
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(hotKeys->shortcut("showMainPanel"), optionSpace);
    EXPECT_EQ(hotKeys->shortcut("windowLayout"), std::nullopt);
}

TEST_F(AppDelegateTest, LoginItemFollowsTheSettingAndAFailureDoesNotStopStartUp)
{
    auto configuration = makeConfiguration([](QuaymarkConfiguration& c) { c.launchAtLoginEnabled = true; });
    loginItems->fails = true;
    AppDelegate delegate(platform, scheduler, configuration.get());
    readFullDiskAccessAtOnce(delegate, platform);
    delegate.applicationDidFinishLaunching();
    scheduler.runDue();
    EXPECT_EQ(loginItems->calls, QStringList{"register"});
    EXPECT_TRUE(delegate.didStart());
    EXPECT_TRUE(configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.launchAtLoginEnabled; }));
}

TEST_F(AppDelegateTest, ShutdownWritesConfigurationAndLogEvenWhileStarting)
{
    QuaymarkConfigurationStore::Options slowWriter;
    slowWriter.coalesceDelay = std::chrono::hours(1);
    QuaymarkConfigurationStore configuration(dir.filePath("data/configuration.json"), slowWriter);
    AppDelegate delegate(platform, scheduler, &configuration);
    delegate.applicationDidFinishLaunching();
    configuration.updateConfiguration([](QuaymarkConfiguration& c) { c.launchAtLoginEnabled = true; });

    delegate.applicationWillTerminate(); // before the start-up job ran
    QFile file(dir.filePath("data/configuration.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(written.value("configuration").toObject().value("launchAtLoginEnabled").toBool());
    QFile logFile(log.filePath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().endsWith("[INFO] Application launch started\n"));
}

TEST_F(AppDelegateTest, FollowsTheDesktopGoingDarkFromLaunchOn)
{
    auto desktop = std::make_shared<platform::SimulatedDesktopAppearance>();
    platform.desktopAppearance = desktop;
    auto configuration = makeConfiguration(); // the theme "system"
    {
        AppDelegate delegate(platform, scheduler, configuration.get());
        delegate.applicationDidFinishLaunching();
        desktop->setColorScheme(platform::ColorScheme::Dark);
        EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
        desktop->setColorScheme(platform::ColorScheme::Light);
        EXPECT_FALSE(QuaymarkAppearance::currentEnvironment().dark);
    }
    desktop->setColorScheme(platform::ColorScheme::Dark);
    EXPECT_FALSE(QuaymarkAppearance::currentEnvironment().dark);
}

TEST(AppDelegateDefaults, DiagnosticLogLivesInTheProgramsStateFolder)
{
    EXPECT_EQ(DiagnosticLogStore::defaultFilePath(), qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/quaymark/diagnostics.log"));
}

} // namespace

DemoDelegate AppDelegateTest::demoDelegate(const QuaymarkConfigurationStore::Mutation& change)
{
    DemoDelegate demo;
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                       scheduler.clock());
    demo.desktop = quaymark::test_checks::required(std::move(loaded), "the demo desktop");
    demo.platform = demo.desktop->platform();
    demo.platform.hotKeys = hotKeys;
    demo.platform.loginItems = loginItems;
    if (demoFileEvents)
        demo.platform.fileEvents = demoFileEvents;
    if (demoDisplays)
        demo.platform.displays = demoDisplays;
    demo.configuration = makeConfiguration(change);
    demo.delegate = std::make_unique<AppDelegate>(demo.platform, scheduler, demo.configuration.get());
    readFullDiskAccessAtOnce(*demo.delegate, demo.platform);
    return demo;
}

AppState* AppDelegateTest::startDemo(DemoDelegate& demo)
{
    if (!demo.delegate)
        return nullptr;
    demo.delegate->applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    return demo.delegate->didStart() ? demo.delegate->appState() : nullptr;
}

TEST_F(AppDelegateTest, StartUpCreatesTheCentralStateWithTheDesktopsRunningApplications)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    AppDelegate& delegate = *demo.delegate;

    delegate.applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));

    ASSERT_TRUE(delegate.didStart());
    ASSERT_NE(delegate.appState(), nullptr);
    QStringList bundles;
    for (const RunningAppInfo& app : delegate.appState()->runningApps())
        bundles << app.bundleIdentifier.value_or(QString());
    EXPECT_TRUE(bundles.contains("com.apple.finder")) << bundles.join(",").toStdString();
    EXPECT_TRUE(bundles.contains("com.google.Chrome")) << bundles.join(",").toStdString();
}

TEST_F(AppDelegateTest, StartUpInstallsTheRecentActivityFaviconStoreInTheCacheFolder)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    demo.delegate->applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_TRUE(demo.delegate->didStart());

    RecentActivityFaviconStore* store = demo.delegate->recentActivityFavicons();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(RecentActivityFaviconStore::shared(), store);
    EXPECT_EQ(store->filePath(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/quaymark/RecentActivityFavicons.plist"));
    demo.delegate.reset();
    EXPECT_EQ(RecentActivityFaviconStore::shared(), nullptr);
}

TEST_F(AppDelegateTest, StartUpShowsThePanelWhoseListFollowsTheCentralState)
{
    DemoDelegate fixture = demoDelegate();
    ASSERT_TRUE(fixture.delegate);
    // Not a first run: the Dock list's applications (Mail among them) are not kept.
    fixture.configuration->set(true, QStringLiteral("Quaymark.systemDockImported.v1"));
    AppDelegate& delegate = *fixture.delegate;
    const auto& desktop = fixture.desktop;
    int shown = 0;
    QObject context;
    NotificationCenter::shared().observe(PanelController::didShowNotification, &context, [&](const Notification&) { ++shown; });

    delegate.applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();

    ASSERT_NE(delegate.mainPanel(), nullptr);
    PanelController& panel = delegate.mainPanel()->panel();
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(panel.displayReasons().contains(PanelDisplayReason::menu()));
    EXPECT_EQ(shown, 1);
    auto* window = dynamic_cast<DockPanel*>(panel.panel());
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<PanelView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->verticalListView(), nullptr);
    RunningAppsVerticalList* list = view->verticalListView()->verticalList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->rowIDs().contains("bundle:com.apple.finder")) << list->rowIDs().join(",").toStdString();
    EXPECT_TRUE(list->rowIDs().contains("bundle:com.apple.mail"));

    // Quitting and launching reach the list through the central state's lifecycle refresh.
    ASSERT_TRUE(desktop->quit(1230));
    QCoreApplication::processEvents();
    scheduler.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->rowIDs().contains("bundle:com.apple.mail"));

    ASSERT_TRUE(desktop->launch("com.apple.calculator").has_value());
    QCoreApplication::processEvents();
    scheduler.advance(std::chrono::milliseconds(400));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->rowIDs().contains("bundle:com.apple.calculator"));

    // An application without tabs or conversations has its row in the list, but no title row or
    // sections: its name shows only in a group header, where there is one.
    RunningAppListRow* terminal = list->row("bundle:com.apple.Terminal");
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->findChild<QWidget*>("appTitleRow"), nullptr);
    EXPECT_TRUE(terminal->sectionIDs().isEmpty()) << terminal->sectionIDs().join(",").toStdString();
    EXPECT_TRUE(terminal->windowRows().isEmpty());
}

TEST_F(AppDelegateTest, FullDiskAccessIsSampledAtStartAndAgainWhenTheProgramBecomesActive)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    AppDelegate& delegate = *demo.delegate;
    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);

    // Before start-up an activation samples nothing.
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(fullDiskAccessStore.snapshot().generation, 0u);

    const QDateTime launchedAt = scheduler.clock().now();
    delegate.applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_TRUE(delegate.didStart());
    // Not granted here. The refresh ticks since start-up sampled it again.
    const FullDiskAccessSnapshot atStart = fullDiskAccessStore.snapshot();
    EXPECT_GE(atStart.generation, 1u);
    EXPECT_EQ(atStart.systemStatus, platform::PermissionStatus::Denied);
    EXPECT_EQ(atStart.effectiveState, FullDiskAccessEffectiveState::unavailable);
    EXPECT_GE(atStart.sampledAt, launchedAt);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot(), atStart);

    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    delegate.applicationDidBecomeActive();
    const FullDiskAccessSnapshot granted = fullDiskAccessStore.snapshot();
    EXPECT_EQ(granted.generation, atStart.generation + 1);
    EXPECT_EQ(granted.systemStatus, platform::PermissionStatus::Allowed);
    EXPECT_EQ(granted.effectiveState, FullDiskAccessEffectiveState::effective);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot(), granted);

    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::unavailable);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot().effectiveState, FullDiskAccessEffectiveState::unavailable);
}

TEST_F(AppDelegateTest, TheCentralStatesOwnSamplesGoThroughTheProgramsGateAndStore)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    AppDelegate& delegate = *demo.delegate;
    delegate.applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_TRUE(delegate.didStart());
    const quint64 atStart = fullDiskAccessStore.snapshot().generation;

    // A refresh tick's sample, not an activation: it reaches the store the permission pages read.
    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    delegate.appState()->refreshFullDiskAccessInBackgroundIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::effective);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot(), fullDiskAccessStore.snapshot());
    EXPECT_GT(fullDiskAccessStore.snapshot().generation, atStart);

    // One count of generations: the activation's sample is newer than the tick's and is taken.
    const quint64 afterTick = fullDiskAccessStore.snapshot().generation;
    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    delegate.applicationDidBecomeActive();
    EXPECT_GT(fullDiskAccessStore.snapshot().generation, afterTick);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot().effectiveState, FullDiskAccessEffectiveState::unavailable);
}

TEST_F(AppDelegateTest, ActivationsWhileASamplingRunsStartNoSecondOne)
{
    auto configuration = makeConfiguration();
    AppDelegate delegate(platform, scheduler, configuration.get());
    std::vector<std::function<void()>> pendingReads;
    FullDiskAccessGate& gate = readFullDiskAccessAtOnce(
        delegate, platform, [&](QObject*, auto read, auto deliver) { pendingReads.push_back([=] { deliver(read()); }); });

    delegate.applicationDidFinishLaunching();
    scheduler.runDue();
    ASSERT_EQ(pendingReads.size(), 1u);
    EXPECT_FALSE(delegate.didStart()); // services wait for the sample
    std::exchange(pendingReads, {}).front()();
    ASSERT_TRUE(delegate.didStart());

    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(pendingReads.size(), 1u);
    EXPECT_EQ(gate.generation(), 2u);
    std::exchange(pendingReads, {}).front()();
    EXPECT_EQ(fullDiskAccessStore.snapshot().generation, 2u);

    // Once that sampling is done, the next activation samples again.
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(pendingReads.size(), 1u);
    std::exchange(pendingReads, {}).front()();
    EXPECT_EQ(fullDiskAccessStore.snapshot().generation, 3u);
}

TEST_F(AppDelegateTest, ReopeningShowsThePanelOnlyOnceStarted)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    AppDelegate& delegate = *demo.delegate;

    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false)); // starting: nothing to show yet
    EXPECT_EQ(delegate.mainPanel(), nullptr);

    scheduler.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    ASSERT_NE(delegate.mainPanel(), nullptr);
    PanelController& panel = delegate.mainPanel()->panel();
    panel.hide(PanelDisplayReason::menu(), false, false);
    scheduler.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel.isShown());

    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(panel.displayReasons().contains(PanelDisplayReason::menu()));
}

TEST_F(AppDelegateTest, ThePanelHidesWithTheConfiguredSideStyle)
{
    quaymark::testing::forceReduceMotion(false);
    const auto restore = qScopeGuard([] { quaymark::testing::forceReduceMotion(std::nullopt); });
    struct Case {
        PanelAnimationStyle style;
        bool plays;
    };
    for (const Case c : {Case{PanelAnimationStyle::magnetic, true}, Case{PanelAnimationStyle::off, false}}) {
        SCOPED_TRACE(toRaw(c.style).toStdString());
        DemoDelegate demo = demoDelegate([&](QuaymarkConfiguration& configuration) {
            configuration.appearance.panelAnimationStyle = c.style;
        });
        ASSERT_TRUE(demo.delegate);
        demo.delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(2));
        QCoreApplication::processEvents();
        scheduler.advance(std::chrono::seconds(1));
        ASSERT_NE(demo.delegate->mainPanel(), nullptr);
        PanelController& panel = demo.delegate->mainPanel()->panel();
        auto* window = dynamic_cast<DockPanel*>(panel.panel());
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_FALSE(window->isRevealPresentationActive()) << "the start-up reveal has ended";

        panel.hide(PanelDisplayReason::menu(), false, true);
        EXPECT_EQ(panel.revealPlayer().isAnimating(), c.plays);
        EXPECT_EQ(window->isVisible(), c.plays);
        if (c.plays) {
            scheduler.advance(Duration(96));
            ASSERT_TRUE(panel.revealPlayer().currentFrame().has_value());
            EXPECT_EQ(panel.revealPlayer().currentFrame()->style, PanelAnimationStyle::magnetic);
            EXPECT_LT(panel.revealPlayer().currentFrame()->time, 1);
        }
        scheduler.advance(std::chrono::seconds(1));
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->isRevealPresentationActive());
    }
}

// --- The central state's seams, live through the program's own start-up --------------------

namespace {

std::optional<RunningAppInfo> listedApp(const AppState& state, const QString& bundleIdentifier)
{
    for (const RunningAppInfo& app : state.runningApps()) {
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
            return app;
    }
    return std::nullopt;
}

QStringList volumePaths(const AppState& state)
{
    QStringList paths;
    for (const MountedVolumeInfo& volume : state.mountedVolumes())
        paths << volume.id;
    return paths;
}

const RunningAppInfo* shadowrocketTile(const HorizontalTileStrip& strip)
{
    for (int i = 0; i < strip.tileIDs().size(); ++i) {
        if (const RunningAppInfo* app = strip.tileApp(i); app && HorizontalTileStrip::isShadowrocketApp(*app))
            return app;
    }
    return nullptr;
}

} // namespace

TEST_F(AppDelegateTest, TheVpnTileIsDimmedOnlyWhileTheSimulatedVpnIsDisconnected)
{
    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    auto* view = dynamic_cast<DockPanel*>(demo.delegate->mainPanel()->panel().panel())->findChild<PanelView*>();
    ASSERT_TRUE(view && view->tilesView());
    HorizontalTileStrip& strip = *view->tilesView()->tileStrip();
    auto& vpn = demo.desktop->networkConfiguration();
    ASSERT_EQ(demo.desktop->isNetworkServiceConnected("Shadowrocket"), false);
    ASSERT_TRUE(waitUntil([&] { return vpn.runCount() >= 1; })) << "start-up reads the VPN state";
    ASSERT_NE(shadowrocketTile(strip), nullptr);
    EXPECT_TRUE(strip.isDimmed(*shadowrocketTile(strip)));

    // Connected outside the program: the shown panel's next unforced read (3 s apart) sees it.
    vpn.run({"--nc", "start", "Shadowrocket"}, seconds(1));
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(500));
        return state.shadowrocketInfo().isConnected;
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip.isDimmed(*shadowrocketTile(strip)));

    vpn.run({"--nc", "stop", "Shadowrocket"}, seconds(1));
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(500));
        return !state.shadowrocketInfo().isConnected;
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip.isDimmed(*shadowrocketTile(strip)));
}

TEST_F(AppDelegateTest, MountedVolumesOfTheDesktopAppearInTheCentralState)
{
    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    ASSERT_TRUE(waitUntil([&] { return volumePaths(state).contains("/Volumes/Backup"); })) << "the fixture's volume";

    platform::MountedVolume stick;
    stick.name = "USB Stick";
    stick.path = "/Volumes/USB Stick";
    stick.deviceIdentifier = "disk6s1";
    stick.isRemovable = true;
    ASSERT_TRUE(demo.desktop->mountVolume(stick));
    ASSERT_TRUE(waitUntil([&] { return volumePaths(state).contains("/Volumes/USB Stick"); }));
    const auto mounted = state.mountedVolumes();
    const auto it = std::find_if(mounted.cbegin(), mounted.cend(), [](const auto& v) { return v.name == "USB Stick"; });
    ASSERT_NE(it, mounted.cend());
    EXPECT_EQ(it->deviceIdentifier, QString("disk6s1"));

    ASSERT_TRUE(demo.desktop->unmountVolume("/Volumes/USB Stick"));
    EXPECT_TRUE(waitUntil([&] { return !volumePaths(state).contains("/Volumes/USB Stick"); }));
}

namespace {
// A data folder of the test's own, and so a Trash of its own; the stores of the run stay where
// they are.
struct OwnDataHome {
    OwnDataHome()
    {
        (void)QuaymarkRuntimeStore::shared();
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    }
    quaymark::testing::ScopedEnvironmentVariable previous{"XDG_DATA_HOME"};
    QTemporaryDir folder;
};
} // namespace

TEST_F(AppDelegateTest, TheTrashSummaryFollowsTheUsersOwnTrash)
{
    OwnDataHome own;
    QTemporaryDir& dataHome = own.folder;
    ASSERT_TRUE(dataHome.isValid());
    const QString files = dataHome.filePath("Trash/files");
    ASSERT_TRUE(QDir().mkpath(files));
    const auto write = [](const QString& path, int bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    write(files + "/report.pdf", 100);

    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    ASSERT_TRUE(waitUntil([&] { return state.trashInfo().itemCount == 1; }));
    EXPECT_EQ(state.trashInfo().totalBytes, 100);
    EXPECT_FALSE(state.isTrashInfoUnavailable());
    EXPECT_EQ(state.trashDirectoryMonitor().watchedDirectories(), QStringList{files});

    // Something is trashed: the watch reports it and the summary follows 0.12 s later.
    write(files + "/old project/main.cpp", 40);
    write(files + "/old project/notes.txt", 2);
    EXPECT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(40));
        return state.trashInfo().itemCount == 2;
    }));
    EXPECT_EQ(state.trashInfo().totalBytes, 142);
}

namespace {
// File events that count the watches made through them.
class CountingFileEventsForStartup final : public platform::FileEvents {
public:
    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override
    {
        std::unique_ptr<Watch> made = m_inner.watch(path, std::move(handler));
        if (made) {
            const QMutexLocker locker(&m_lock);
            m_paths.append(path);
        }
        return made;
    }
    QStringList paths() const
    {
        const QMutexLocker locker(&m_lock);
        return m_paths;
    }

private:
    platform::InotifyFileEvents m_inner;
    mutable QMutex m_lock;
    QStringList m_paths;
};
} // namespace

TEST_F(AppDelegateTest, ATrashFirstMadeAfterStartUpIsWatchedThroughTheProgramsFileEvents)
{
    OwnDataHome own;
    QTemporaryDir& dataHome = own.folder;
    ASSERT_TRUE(dataHome.isValid());
    const auto events = std::make_shared<CountingFileEventsForStartup>();
    demoFileEvents = events;

    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    ASSERT_TRUE(waitUntil([&] { return state.trashDirectoryMonitor().appliedRequests() >= 1; }));
    EXPECT_TRUE(state.trashDirectoryMonitor().watchedDirectories().isEmpty()) << "no Trash yet";
    EXPECT_TRUE(events->paths().contains(dataHome.path())) << "its parent stands in, watched by the program's one watcher";

    // The first item trashed on this desktop makes the Trash.
    const QString files = dataHome.filePath("Trash/files");
    ASSERT_TRUE(QDir().mkpath(files));
    ASSERT_TRUE(QDir().mkpath(dataHome.filePath("Trash/info")));
    QFile item(files + "/first.txt");
    ASSERT_TRUE(item.open(QIODevice::WriteOnly));
    item.write(QByteArray(30, 'x'));
    item.close();
    EXPECT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(40));
        return state.trashInfo().itemCount == 1;
    }));
    EXPECT_EQ(state.trashDirectoryMonitor().watchedDirectories(), QStringList{files});
    EXPECT_TRUE(events->paths().contains(files));
}

TEST_F(AppDelegateTest, AnUntrustedDesktopIsAskedForAccessibilityOnceAndACloseFallbackFollows)
{
    const QString prompted = QString::fromLatin1(AccessibilityPromptRecord::runtimeKey);
    QuaymarkRuntimeStore::shared().removeValue(prompted);
    const auto forget = qScopeGuard([&] { QuaymarkRuntimeStore::shared().removeValue(prompted); });
    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    const auto terminal = listedApp(state, "com.apple.Terminal");
    ASSERT_TRUE(terminal && !terminal->windows.isEmpty());

    demo.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    ASSERT_NE(state.accessibilityService(), nullptr);
    state.accessibilityService()->raise(terminal->windows.first());
    state.accessibilityService()->raise(terminal->windows.first());
    EXPECT_EQ(demo.desktop->accessibility().promptCount(), 1);
    EXPECT_TRUE(QuaymarkRuntimeStore::shared().value<bool>(prompted, false)) << "remembered for the next launch";

    // Trusted: a close button that leaves its window up is followed by command-W 0.6 s later.
    demo.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    platform::SimulatedWindow unsaved;
    unsaved.ownerPid = terminal->pid;
    unsaved.title = "Unsaved";
    unsaved.bounds = QRectF(200, 200, 500, 300);
    unsaved.closeButtonCloses = false;
    const auto number = demo.desktop->openWindow(unsaved);
    ASSERT_TRUE(number);
    ASSERT_NE(state.accessibilityService(), nullptr);
    const auto keys = demo.desktop->keyEvents().posted().size();
    state.accessibilityService()->close(WindowInfo{*number, terminal->pid, terminal->name, std::nullopt, "Unsaved",
                                                   unsaved.bounds});
    EXPECT_TRUE(demo.desktop->window(*number));
    scheduler.advance(Duration(599));
    EXPECT_EQ(demo.desktop->keyEvents().posted().size(), keys);
    scheduler.advance(Duration(1));
    EXPECT_EQ(demo.desktop->keyEvents().posted().size(), keys + 2);
    EXPECT_FALSE(demo.desktop->window(*number));
}

TEST_F(AppDelegateTest, AChromiumBrowserOutsideTheCatalogueIsTreatedAsABrowser)
{
    QTemporaryDir applications;
    ASSERT_TRUE(applications.isValid());
    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;

    platform::SimulatedApplication forkium;
    forkium.info.bundleIdentifier = "org.example.forkium";
    forkium.info.name = "Forkium";
    forkium.info.bundlePath = writeChromiumBundle(applications.path(), "Forkium");
    demo.desktop->installApplication(forkium);
    ASSERT_TRUE(demo.desktop->launch("org.example.forkium"));
    EXPECT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(100));
        const auto app = listedApp(state, "org.example.forkium");
        return app && state.isTrackedBrowserApp(*app);
    }));
}

TEST_F(AppDelegateTest, StoredSettingsAreRepairedAtStartUpAndAfterEveryChange)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QString outsideIcon = downloads.filePath("logo.png");
    ASSERT_TRUE(picture.save(outsideIcon));
    const QUuid linkID = QUuid::createUuid();
    DemoDelegate demo = demoDelegate([&](QuaymarkConfiguration& c) {
        ShortcutItem link;
        link.id = linkID;
        link.title = "Docs";
        link.value = "https://docs.example";
        link.iconImagePath = outsideIcon;
        c.appSettings.showTrash = true;
        c.appSettings.shortcuts = {link};
        // The drawer shortcuts stay out of the list: only the Trash is repaired in.
        c.settingsDrawerShortcutEnabled = false;
        c.finderDrawerShortcutEnabled = false;
        c.applicationDrawerShortcutEnabled = false;
    });
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    const auto trashIn = [](const AppSettings& s) { return TrashShortcut::containsTrashShortcut(s); };

    // The Trash is shown but had no shortcut: it gets the built-in one, in memory and saved.
    ASSERT_EQ(state.settings().shortcuts.size(), 2);
    EXPECT_EQ(state.settings().shortcuts.last().id, TrashShortcut::id);
    EXPECT_TRUE(trashIn(demo.configuration->configuration().appSettings));
    // The icon kept outside the program's folder was copied in.
    const auto icon = state.settings().shortcuts.first().iconImagePath;
    ASSERT_TRUE(icon);
    EXPECT_EQ(QFileInfo(*icon).path(), demo.configuration->iconsFolder());
    EXPECT_TRUE(QFile::exists(*icon));

    // Settings assigned without it get it back.
    AppSettings changed = state.settings();
    changed.shortcuts.removeLast();
    state.setSettings(changed);
    EXPECT_TRUE(trashIn(state.settings()));
    EXPECT_TRUE(trashIn(demo.configuration->configuration().appSettings));
}

// On a real X server under openbox: the screens are the server's, the wheel and the tile's drag
// come through XTest where the server shows the panel (AppDelegateStartupOnX11 under Xvfb;
// skipped elsewhere). The program's clock stays the case's.
class AppDelegateOnX11 : public AppDelegateTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AppDelegateStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        AppDelegateTest::SetUp();
        demoDisplays = std::make_shared<platform::QtDisplays>();
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        AppDelegateTest::TearDown();
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(AppDelegateOnX11, ScrollingThePanelAndDraggingATilePauseItsRefreshes)
{
    // Without the shortcuts row the tiles are a strip of their own, ordered by dragging. The
    // panel's views read the program's shared configuration.
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    const bool showedShortcuts = shared.configuration().appSettings.showShortcuts;
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = false; });
    const auto restore = qScopeGuard([&] {
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = showedShortcuts; });
    });
    DemoDelegate demo = demoDelegate();
    AppState* started = startDemo(demo);
    ASSERT_NE(started, nullptr);
    AppState& state = *started;
    PanelController& panel = demo.delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(50));
        return panel.isShown();
    }));
    auto* view = dynamic_cast<DockPanel*>(panel.panel())->findChild<PanelView*>();
    ASSERT_TRUE(view && view->tilesView() && view->listSection());

    // A wheel over the list stamps the scroll; the next tick then leaves out its batched refresh.
    scheduler.advance(Duration(300));
    ASSERT_NE(state.panelValues().lastPanelScrollActivityAt, scheduler.clock().now()) << "no scroll before the wheel";
    QWidget* viewport = view->listSection()->viewport();
    ASSERT_TRUE(quaymark::testing::wheelOn(user, viewport, viewport->rect().center(), quaymark::testing::WheelNotch::down))
        << "the wheel reached the panel's list";
    EXPECT_EQ(state.panelValues().lastPanelScrollActivityAt, scheduler.clock().now());

    // While a tile is dragged no refresh starts: however many ticks pass, the VPN is not read.
    HorizontalTileStrip& strip = *view->tilesView()->tileStrip();
    ASSERT_NE(strip.tileApp(0), nullptr);
    const QPoint tile = strip.tileFrame(0).center();
    ASSERT_TRUE(quaymark::testing::hoverOn(user, &strip, tile)) << "the pointer came onto the first tile";
    user.keyboard().pressButton(1, true);
    user.moveAlong(QCursor::pos() + QPoint(QApplication::startDragDistance() + 6, 0));
    ASSERT_TRUE(user.stepUntil([&] { return strip.isDragging(); })) << "the press and move began the tile's drag";
    auto& vpn = demo.desktop->networkConfiguration();
    ASSERT_TRUE(waitUntil([&] { return vpn.runCount() >= 1; })); // start-up's own read has ended
    const int reads = vpn.runCount();
    const qint64 ticks = state.refreshLoopValues().refreshTick;
    scheduler.advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_GE(state.refreshLoopValues().refreshTick, ticks + 5) << "the loop still ticks";
    EXPECT_EQ(vpn.runCount(), reads);

    // Let go where it was taken: the drag ends and the refreshes come again.
    user.moveAlong(user.onScreen(&strip, tile).value_or(strip.mapToGlobal(tile)));
    user.keyboard().pressButton(1, false);
    ASSERT_TRUE(user.stepUntil([&] { return !strip.isDragging(); })) << "the release ended the drag";
    EXPECT_TRUE(waitUntil([&] {
        scheduler.advance(Duration(500));
        return vpn.runCount() > reads;
    }));
}
