#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"
#include "Quaymark/App/Desktop/QuickSettingsByShortcut.hpp"

#include "App/Browsers/DemoBrowserProfile.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "App/NowPlaying/NowPlayingPlayers.hpp"
#include "Processes/MissingInterpreterScriptRunner.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"
#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "Freedesktop/Settings/GnomeSystemSettings.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

// The started program on the real X11 desktop, which has no script interpreter: its script runner
// answers every request that none runs, so no demo application ever answers one; the features that
// read scripts elsewhere show what this desktop has (no demo tabs or browser profiles, the quick
// switches served by the desktop's settings), and half a minute of shown ticks asks the runner
// nothing again and logs no script failure over and over.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class X11ScriptRouteStartup : public X11DesktopStartup {
protected:
    platform::MissingInterpreterScriptRunner* runner() const
    {
        return dynamic_cast<platform::MissingInterpreterScriptRunner*>(platform.scriptRunner.get());
    }
    // The log's lines that speak of scripts (the last of them kept for a failure's message).
    int scriptLogLines()
    {
        lastScriptLines.clear();
        log.flush();
        QFile file(log.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int lines = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(64 * 1024));
            if (line.contains(QLatin1String("script"), Qt::CaseInsensitive)) {
                ++lines;
                lastScriptLines << line.trimmed();
                if (lastScriptLines.size() > 6)
                    lastScriptLines.removeFirst();
            }
        }
        return lines;
    }
    QStringList lastScriptLines;
};

TEST_F(X11ScriptRouteStartup, TheRunnerSaysNoScriptRunsAndNoDemoApplicationAnswers)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(runner(), nullptr) << "the X11 desktop kept another script runner";
    EXPECT_EQ(dynamic_cast<platform::SimulatedScriptRunner*>(platform.scriptRunner.get()), nullptr);
    // Nothing of the demo desktop's browsers: no tab addresses, no browser profiles written from
    // them, and remote icons follow the user's own network setting.
    EXPECT_FALSE(DemoBrowserProfile::simulatedTabURLs(platform).has_value());
    EXPECT_FALSE(DemoBrowserProfile::simulatedProfileBrowsers(platform).has_value());
    EXPECT_FALSE(RemoteFaviconAccess::isSimulatedDesktop(platform));

    platform::ScriptRequest request;
    request.targetBundleIdentifier = QStringLiteral("com.google.Chrome");
    request.language = platform::ScriptLanguage::JavaScript;
    request.operation = platform::ScriptOperation::chromiumWindowsAndTabs;
    const platform::ScriptResult answer = QCoro::waitFor(platform.scriptRunner->run(request));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, platform::ScriptErrorKind::InterpreterMissing);
}

TEST_F(X11ScriptRouteStartup, QuickSwitchesAskTheDesktopNotAScript)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(runner(), nullptr);
    VeroVavoroService* service = VeroVavoroService::shared();
    ASSERT_NE(service, nullptr);
    // The switches that are System Events or volume scripts elsewhere.
    for (const VeroVavoroKind kind : {VeroVavoroKind::darkMode, VeroVavoroKind::mute, VeroVavoroKind::muteMicrophone,
                                      VeroVavoroKind::autohideDock, VeroVavoroKind::autohideMenuBar})
        EXPECT_TRUE(VeroVavoroSwitches::isServedByDesktop(kind, service->environment())) << int(kind);
    const quint64 before = runner()->requestCount();
    service->refresh(true);
    ASSERT_TRUE(runUntil([&] { return !service->isRefreshing(); }));
    runFor(2s);
    EXPECT_EQ(runner()->requestCount(), before) << "reading the quick switches ran a script";
}

TEST_F(X11ScriptRouteStartup, ShownTicksAskNoScriptAgainAndLogNoScriptFailures)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    ASSERT_NE(runner(), nullptr);
    ASSERT_NE(showStrip(), nullptr);
    auto* players = dynamic_cast<NowPlayingPlayers*>(state->seams().player.get());
    ASSERT_NE(players, nullptr);
    const int reports = players->serviceReportCount();
    state->refreshNowPlaying();
    // The first quarter minute settles what start-up asks; the next one asks nothing new.
    runFor(15s);
    const quint64 asked = runner()->requestCount();
    const int logged = scriptLogLines();
    runFor(15s);
    EXPECT_TRUE(delegate->mainPanel()->panel().isShown());
    EXPECT_GT(players->serviceReportCount(), reports) << "the now-playing state was never read";
    EXPECT_EQ(runner()->requestCount(), asked) << "the shown ticks ask for scripts again and again";
    EXPECT_EQ(scriptLogLines(), logged) << "script failures are logged on every tick";
    EXPECT_LE(asked, 4u) << "start-up asked for " << asked << " scripts on a desktop that runs none";
}

// Chrome installed as a Flatpak is named com.google.Chrome, as Chrome is where scripts read its
// tabs: its windows list no demo tab, and the reads that find no interpreter are not retried on
// every tick.
class X11ScriptRouteFlatpakChromeStartup : public X11ScriptRouteStartup {
protected:
    void beforeStart(const QDir& applications) override
    {
        writeEntry(applications.filePath("com.google.Chrome.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=chrome\nStartupWMClass=FlatChrome\n");
    }
};

TEST_F(X11ScriptRouteFlatpakChromeStartup, ChromeNamedAsOnTheMacShowsNoDemoTabsAndIsNotAskedEveryTick)
{
    const auto chrome = x11.startClient({"--class", "FlatChrome", "--instance", "chrome", "--title", "New Tab - Google Chrome"});
    ASSERT_NE(chrome.window, 0u);
    ASSERT_TRUE(runUntil([&] { return app(chrome.pid()).has_value(); })) << listed().toStdString();
    ASSERT_EQ(app(chrome.pid())->bundleIdentifier, QStringLiteral("com.google.Chrome"));
    ASSERT_NE(runner(), nullptr);
    ASSERT_NE(showStrip(), nullptr);
    state->refreshNowPlaying();
    runFor(15s);
    const quint64 asked = runner()->requestCount();
    const int logged = scriptLogLines();
    runFor(15s);
    EXPECT_TRUE(delegate->mainPanel()->panel().isShown());
    EXPECT_TRUE(state->chromeTabsByChromeWindowID().isEmpty()) << "tabs came from somewhere on a desktop that runs no script";
    EXPECT_LE(runner()->requestCount() - asked, 3u) << "the shown ticks ask Chrome's scripts again and again";
    EXPECT_EQ(scriptLogLines(), logged) << "script failures are logged on every tick: "
                                         << lastScriptLines.join(u'\n').toStdString();
}

// plank runs as the desktop's dock: "Automatically Hide Dock" reads and writes plank's own
// hide-mode through the program's real settings, on a private GSettings keyfile with plank's
// schema as plank installs it.
const QByteArray kStartupPlankSchemas = R"XML(  <enum id="PlankHideType">
    <value nick="none" value="0"/>
    <value nick="intelligent" value="1"/>
    <value nick="auto" value="2"/>
    <value nick="dodge-maximized" value="3"/>
    <value nick="window-dodge" value="4"/>
    <value nick="dodge-active" value="5"/>
  </enum>
  <schema id="net.launchpad.plank" path="/net/launchpad/plank/">
    <key name="enabled-docks" type="as"><default>['dock1']</default></key>
  </schema>
  <schema id="net.launchpad.plank.dock.settings">
    <key name="hide-mode" enum="PlankHideType"><default>'intelligent'</default></key>
  </schema>
)XML";

class X11ScriptRoutePlankStartup : public X11ScriptRouteStartup {
protected:
    void beforeStart(const QDir&) override
    {
        if (!gsettings.ok)
            GTEST_SKIP() << "gsettings or glib-compile-schemas is not installed";
        QFile::remove(keyfilePath());
        // A process the kernel names "plank", as the dock's own is, on the program's display.
        display.emplace("DISPLAY", QFile::encodeName(x11.display()));
        ASSERT_TRUE(processFolder.isValid());
        const QString program = processFolder.filePath(QStringLiteral("plank"));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        dock.start(program, {QStringLiteral("600")});
        ASSERT_TRUE(dock.waitForStarted(30000));
    }
    // The user's own desktop settings, as the program's main installs them on a real desktop.
    void beforeDelegate() override { platform.systemSettings = std::make_shared<platform::GnomeSystemSettings>(platform::GnomeSystemSettings::Options{}); }
    void TearDown() override
    {
        X11ScriptRouteStartup::TearDown();
        if (dock.state() != QProcess::NotRunning) {
            dock.kill();
            dock.waitForFinished(30000);
        }
    }
    static QString keyfilePath() { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/glib-2.0/settings/keyfile"); }
    static QByteArray keyfile()
    {
        QFile file(keyfilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    tool_fakes::PrivateGsettings gsettings{false, kStartupPlankSchemas};
    // The program's own tools see only these schemas and write the keyfile.
    quaymark::testing::ScopedEnvironmentVariable backend{"GSETTINGS_BACKEND", QByteArray("keyfile")};
    quaymark::testing::ScopedEnvironmentVariable schemas{"GSETTINGS_SCHEMA_DIR", QFile::encodeName(gsettings.schemaDir())};
    QTemporaryDir noSchemas;
    quaymark::testing::ScopedEnvironmentVariable dataFolders{"XDG_DATA_DIRS", QFile::encodeName(noSchemas.path())};
    QTemporaryDir processFolder;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> display;
    QProcess dock;
};

TEST_F(X11ScriptRoutePlankStartup, AutomaticallyHideDockActsOnPlanksHideMode)
{
    VeroVavoroService* service = VeroVavoroService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(VeroVavoroSwitches::isServedByDesktop(VeroVavoroKind::autohideDock, service->environment()));
    const auto dockState = [&] { return service->state(VeroVavoroKind::autohideDock); };
    service->refresh(true);
    ASSERT_TRUE(runUntil([&] { return !service->isRefreshing() && !dockState().isLoading; }));
    EXPECT_TRUE(dockState().isAvailable) << dockState().info.toStdString();
    EXPECT_TRUE(dockState().isOn) << "plank's own default hides the dock";

    service->toggle(VeroVavoroKind::autohideDock);
    ASSERT_TRUE(runUntil([&] { return !dockState().isBusy && !dockState().isOn; }));
    EXPECT_TRUE(keyfile().contains("[net/launchpad/plank/docks/dock1]")) << keyfile().constData();
    EXPECT_TRUE(keyfile().contains("hide-mode='none'")) << keyfile().constData();

    // On again: plank's way of hiding from before, not another.
    service->toggle(VeroVavoroKind::autohideDock);
    ASSERT_TRUE(runUntil([&] { return !dockState().isBusy && dockState().isOn; }));
    EXPECT_TRUE(keyfile().contains("hide-mode='intelligent'")) << keyfile().constData();
    EXPECT_FALSE(dockState().errorMessage.has_value());

    // The settings window's Dock row writes and reads the same key, with no script asked.
    const quint64 asked = runner()->requestCount();
    service->setDockAutoHide(false);
    ASSERT_TRUE(runUntil([&] { return !dockState().isBusy && !dockState().isOn; }));
    EXPECT_TRUE(keyfile().contains("hide-mode='none'")) << keyfile().constData();
    service->setDockAutoHide(true);
    ASSERT_TRUE(runUntil([&] { return !dockState().isBusy && dockState().isOn; }));
    EXPECT_TRUE(keyfile().contains("hide-mode='intelligent'")) << keyfile().constData();
    EXPECT_FALSE(keyfile().contains("hide-mode='auto'")) << keyfile().constData();
    service->refreshDockAutoHide();
    ASSERT_TRUE(runUntil([&] { return !dockState().isLoading; }));
    EXPECT_TRUE(dockState().isAvailable);
    EXPECT_TRUE(dockState().isOn) << "the row reads plank's key, not another dock's";
    EXPECT_EQ(runner()->requestCount(), asked);

    // plank quits: the switch says so, and leaves plank's keys alone.
    dock.kill();
    ASSERT_TRUE(dock.waitForFinished(30000));
    const QByteArray before = keyfile();
    service->refreshDockAutoHide();
    ASSERT_TRUE(runUntil([&] { return !dockState().isLoading && !dockState().isAvailable; })) << dockState().info.toStdString();
    EXPECT_TRUE(dockState().info.contains(QStringLiteral("plank is installed but not running"))) << dockState().info.toStdString();
    EXPECT_EQ(keyfile(), before);
}

// plank is installed but starts only after the program: the Quick Settings drawer, open, offers no
// "Automatically Hide Dock" while nothing could act on it, and offers it once plank's dock window
// comes, with no reopening.
class X11ScriptRouteLatePlankStartup : public X11ScriptRoutePlankStartup {
protected:
    void beforeStart(const QDir&) override
    {
        if (!gsettings.ok)
            GTEST_SKIP() << "gsettings or glib-compile-schemas is not installed";
        QFile::remove(keyfilePath());
        display.emplace("DISPLAY", QFile::encodeName(x11.display()));
        ASSERT_TRUE(processFolder.isValid());
    }
    // The dock as the kernel names plank's process, with a window of its own on the display.
    void startDock()
    {
        const QString program = processFolder.filePath(QStringLiteral("plank"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_X11_TEST_CLIENT), program));
        dock.start(program, {QStringLiteral("--class"), QStringLiteral("Plank"), QStringLiteral("--skip-taskbar"), QStringLiteral("yes")});
        ASSERT_TRUE(dock.waitForStarted(30000));
    }
    static bool offers(const SettingsDrawerView& view, VeroVavoroKind kind)
    {
        for (const SettingsDrawerItem& item : view.search().items())
            if (item.action && item.action->veroVavoro == kind)
                return true;
        return false;
    }
};

TEST_F(X11ScriptRouteLatePlankStartup, AutomaticallyHideDockComesWhenPlankStarts)
{
    VeroVavoroService* service = VeroVavoroService::shared();
    ASSERT_NE(service, nullptr);
    auto* view = quaymark::testing::openQuickSettingsByShortcut(*delegate, [this](const auto& condition) { return runUntil(condition); });
    ASSERT_NE(view, nullptr);
    const auto dockState = [&] { return service->state(VeroVavoroKind::autohideDock); };
    ASSERT_TRUE(runUntil([&] { return !service->isRefreshing() && !dockState().isLoading; }));
    EXPECT_FALSE(dockState().isOffered) << dockState().info.toStdString();
    EXPECT_FALSE(offers(*view, VeroVavoroKind::autohideDock));
    EXPECT_TRUE(offers(*view, VeroVavoroKind::darkMode)) << "the drawer lists the switches this desktop has";

    ASSERT_NO_FATAL_FAILURE(startDock());
    ASSERT_TRUE(runUntil([&] { return offers(*view, VeroVavoroKind::autohideDock); })) << dockState().info.toStdString();
    EXPECT_TRUE(delegate->mainPanel()->hoverDrawers()->settings().isVisible());
    EXPECT_TRUE(dockState().isAvailable);
    EXPECT_TRUE(dockState().isOn) << "plank's own default hides the dock";
    bool tiled = false;
    for (SettingsDrawerGroupView* group : view->groupViews())
        for (SettingsDrawerTile* tile : group->tiles())
            tiled = tiled || (tile->item().action && tile->item().action->veroVavoro == VeroVavoroKind::autohideDock);
    EXPECT_TRUE(tiled) << "its tile is in the drawer's groups";
}

} // namespace
} // namespace quaymark
