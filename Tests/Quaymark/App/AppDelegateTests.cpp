#include "App/AppDelegate.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Platform/InProcessHotKeys.hpp"
#include "Platform/Workspace.hpp"
#include "Services/FullDiskAccessGate.hpp"
#include "Services/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanelServices.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"
#include "Support/QuaymarkAppearance.hpp"
#include "Stores/AppState.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Views/DockPanel.hpp"
#include "Views/PanelView.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    void SetUp() override
    {
        QuaymarkDiagnostics::installStore(&log);
        platform.hotKeys = hotKeys;
        platform.loginItems = loginItems;
    }
    void TearDown() override { QuaymarkDiagnostics::installStore(nullptr); }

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

    DemoDelegate demoDelegate();

    // Full Disk Access read at once from the platform's permissions, kept in this test's store.
    FullDiskAccessGate& readFullDiskAccessAtOnce(AppDelegate& delegate, const platform::Platform& from,
                                                 FullDiskAccessGate::Executor executor = FullDiskAccessGate::inlineExecutor())
    {
        gates.push_back(std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(from.permissions),
                                                             scheduler.clock(), std::move(executor)));
        delegate.useFullDiskAccess(gates.back().get(), &fullDiskAccessStore);
        return *gates.back();
    }

    QTemporaryDir dir;
    DiagnosticLogStore log{dir.filePath("data/diagnostics.log"), SystemClock::shared(), Duration(std::chrono::hours(1))};
    ManualScheduler scheduler;
    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    std::shared_ptr<RecordingLoginItems> loginItems = std::make_shared<RecordingLoginItems>();
    platform::Platform platform;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::vector<std::unique_ptr<FullDiskAccessGate>> gates;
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

TEST(AppDelegateDefaults, DiagnosticLogLivesInTheProgramsDataFolder)
{
    EXPECT_EQ(DiagnosticLogStore::defaultFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/diagnostics.log"));
}

} // namespace

DemoDelegate AppDelegateTest::demoDelegate()
{
    DemoDelegate demo;
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                       scheduler.clock());
    EXPECT_TRUE(loaded.has_value());
    if (!loaded)
        return demo;
    demo.desktop = *loaded;
    demo.platform = demo.desktop->platform();
    demo.platform.hotKeys = hotKeys;
    demo.platform.loginItems = loginItems;
    demo.configuration = makeConfiguration();
    demo.delegate = std::make_unique<AppDelegate>(demo.platform, scheduler, demo.configuration.get());
    readFullDiskAccessAtOnce(*demo.delegate, demo.platform);
    return demo;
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

TEST_F(AppDelegateTest, StartUpShowsThePanelWhoseListFollowsTheCentralState)
{
    DemoDelegate fixture = demoDelegate();
    ASSERT_TRUE(fixture.delegate);
    AppDelegate& delegate = *fixture.delegate;
    const auto& desktop = fixture.desktop;
    const platform::Platform& demo = fixture.platform;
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

    // A click on a row's title brings its application forward.
    RunningAppListRow* terminal = list->row("bundle:com.apple.Terminal");
    ASSERT_NE(terminal, nullptr);
    QTest::mouseClick(terminal->titleRow(), Qt::LeftButton, {}, terminal->titleRow()->rect().center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(demo.workspace->frontmostApplication().has_value());
    EXPECT_EQ(demo.workspace->frontmostApplication()->bundleIdentifier, QString("com.apple.Terminal"));
}

TEST_F(AppDelegateTest, FullDiskAccessIsSampledAtStartAndAgainWhenTheProgramBecomesActive)
{
    DemoDelegate demo = demoDelegate();
    ASSERT_TRUE(demo.delegate);
    AppDelegate& delegate = *demo.delegate;

    // Before start-up an activation samples nothing.
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(fullDiskAccessStore.snapshot().generation, 0u);

    const QDateTime launchedAt = scheduler.clock().now();
    delegate.applicationDidFinishLaunching();
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_TRUE(delegate.didStart());
    // The demo desktop has not granted it.
    const FullDiskAccessSnapshot atStart = fullDiskAccessStore.snapshot();
    EXPECT_EQ(atStart.generation, 1u);
    EXPECT_EQ(atStart.systemStatus, platform::PermissionStatus::Denied);
    EXPECT_EQ(atStart.effectiveState, FullDiskAccessEffectiveState::unavailable);
    EXPECT_EQ(atStart.sampledAt, launchedAt);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot(), atStart);

    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    delegate.applicationDidBecomeActive();
    const FullDiskAccessSnapshot granted = fullDiskAccessStore.snapshot();
    EXPECT_EQ(granted.generation, 2u);
    EXPECT_EQ(granted.systemStatus, platform::PermissionStatus::Allowed);
    EXPECT_EQ(granted.effectiveState, FullDiskAccessEffectiveState::effective);
    EXPECT_EQ(delegate.appState()->fullDiskAccessSnapshot(), granted);

    demo.desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::unavailable);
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
