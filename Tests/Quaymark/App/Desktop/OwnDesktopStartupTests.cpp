// The program started on the user's own X11 desktop (Xvfb with openbox) as it starts for a new
#include "Quaymark/App/Desktop/QuickSettingsByShortcut.hpp"
// user: nothing of the demo desktop shows (no player, no volume, no Finder tile), the first dock
// row is the desktop's own pinned list, the store search row stays hidden without a software
// centre, and the settings tiles open the desktop's own settings programs or say why they can't.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "App/Desktop/MachineServices.hpp"
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"
#include "Views/Settings/Dock/DefaultPlayerBinding.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"
#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include "Support/FakeFileManager1.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <qcoro/qcorotask.h>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTimer>

using namespace quaymark;
using namespace std::chrono_literals;

namespace own_desktop_startup_test {

const QString demoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

class OwnDesktopStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        // The machine's own entries and schemas stay out: the desktop is the test's.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("system-data"))));
        // The desktop's type database knows plain text, as every desktop's does.
        const QString types = dir.filePath(QStringLiteral("system-data/mime/packages"));
        ASSERT_TRUE(QDir().mkpath(types));
        writeFile(types + QStringLiteral("/text.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"text/plain\"><comment>plain text document</comment><glob pattern=\"*.txt\"/></mime-type>\n"
                  "  <mime-type type=\"application/octet-stream\"><comment>unknown</comment></mime-type>\n"
                  "</mime-info>\n");
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        writeFile(applications.filePath("org.example.Files.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Files\nExec=true\nMimeType=inode/directory;\n");
        writeFile(applications.filePath("org.example.Web.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Web\nExec=true %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(applications.filePath("org.example.Terminal.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=true\nCategories=System;TerminalEmulator;\n");
        writeFile(applications.filePath("org.example.Unused.desktop"), "[Desktop Entry]\nType=Application\nName=Unused Tool\nExec=true\n");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_TRUE(QDir().mkpath(config));
        writeFile(config + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\ninode/directory=org.example.Files.desktop\nx-scheme-handler/http=org.example.Web.desktop\n");

        // The settings programs this machine has: one display dialog, a script that records its run.
        tools = dir.filePath(QStringLiteral("tools"));
        toolRecord = dir.filePath(QStringLiteral("tool-ran.txt"));
        ASSERT_TRUE(QDir().mkpath(tools));
        writeTool(QStringLiteral("xfce4-display-settings"));
        // An installed player, whose start the tool's record shows.
        writeTool(QStringLiteral("example-player"));
        playerEntry = applications.filePath("org.example.Player.desktop");
        writeFile(playerEntry, QStringLiteral("[Desktop Entry]\nType=Application\nName=Example Player\nExec=%1/example-player %U\n"
                                              "Categories=AudioVideo;Player;\n")
                                   .arg(tools)
                                   .toUtf8());
        ASSERT_NO_FATAL_FAILURE(beforeMachine());

        log.mark();
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.setting = QStringLiteral("x11");
        request.displayName = x11.display();
        request.demoPath = demoDesktopFile;
        // The program's additions, with buses that have nothing on them.
        MachineServicesRequest machineRequest;
        machineRequest.realDisplay = true;
        machineRequest.windowSystem = QStringLiteral("xcb");
        machineRequest.displayName = x11.display();
        machineRequest.executableDirectory = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin");
        machineRequest.currentDesktop = currentDesktop();
        machineRequest.programSearchPath = {tools};
        quaymark::testing::ProgramDesktopServices services;
        auto loaded = quaymark::testing::loadProgramDesktop(request, machineRequest, &services);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        machine = std::move(services.machine);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        runsFirstRunImport = true;
        ASSERT_NO_FATAL_FAILURE(beforeDelegate());
        if (IsSkipped())
            return;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkDesktopWords::setOwnDesktop(false);
        previousDataDirs.reset();
    }
    // The desktop the session names (XDG_CURRENT_DESKTOP), and the tools it has beside the
    // settings programs, put in place before the program's machine services are chosen.
    virtual QString currentDesktop() const { return QStringLiteral("openbox"); }
    virtual void beforeMachine() {}
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(50ms);
            return condition();
        }, 60000);
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    MachineServices machine;
    QString playerEntry;
    AppState* state = nullptr;
    // Answers the settings drawer's alerts, keeping their title and text.
    void answerAlerts()
    {
        QObject::connect(&answering, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->objectName() != QLatin1String(SettingsDrawerActions::alertName))
                    continue;
                alerts << box->text() + u'|' + box->informativeText();
                box->accept();
            }
        });
        answering.start(20);
    }
    static SettingsDrawerItem tileOf(const char* id)
    {
        const std::optional<SettingsDrawerItem> item = SettingsDrawerCatalog::item(QLatin1String(id));
        EXPECT_TRUE(item.has_value()) << id;
        return item.value_or(SettingsDrawerItem{});
    }
    void writeTool(const QString& name)
    {
        const QString path = tools + u'/' + name;
        writeFile(path, QStringLiteral("#!/bin/sh\n{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.part'\nmv '%1.part' '%1'\n")
                            .arg(toolRecord)
                            .toUtf8());
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray toolRan()
    {
        QFile ran(toolRecord);
        return ran.open(QIODevice::ReadOnly) ? ran.readAll() : QByteArray();
    }

    QString tools;
    QString toolRecord;
    QStringList alerts;
    QTimer answering;
};

TEST_F(OwnDesktopStartup, NoPlayerNoVolumeAndNoTileOfTheDemoDesktopShows)
{
    // Players: the session's MPRIS players only (none here), never the demo's.
    ASSERT_NE(platform.mediaRemote, nullptr);
    for (const auto& session : platform.mediaRemote->sessions())
        EXPECT_NE(session.title, QStringLiteral("Harbour Lights"));
    EXPECT_TRUE(platform.mediaRemote->sessions().isEmpty());
    if (machine.mediaProbe) {
        for (const auto& variable : machine.mediaProbe->environment) {
            EXPECT_NE(variable.first, QByteArray("QUAYMARK_MEDIA_SESSIONS")) << "the probe would read the demo's sessions";
        }
    }
    // Volumes: the mounts only.
    ASSERT_NE(platform.volumes, nullptr);
    for (const auto& volume : platform.volumes->mountedVolumes()) {
        EXPECT_NE(volume.path, QStringLiteral("/Volumes/Backup"));
        EXPECT_FALSE(volume.path.startsWith(QStringLiteral("/Volumes/"))) << qPrintable(volume.path);
    }

    // The first dock row: the desktop's file manager, browser and terminal, kept although never
    // used; no Finder.
    ASSERT_TRUE(runUntil([&] { return !state->keptApps().isEmpty(); }));
    QStringList kept;
    for (const KeptDockApp& app : state->keptApps())
        kept << app.name;
    EXPECT_EQ(kept, (QStringList{QStringLiteral("Example Files"), QStringLiteral("Example Web"), QStringLiteral("Example Terminal")}));
    for (const RunningAppInfo& app : state->runningApps())
        EXPECT_NE(app.bundleIdentifier.value_or(QString()), QStringLiteral("com.apple.finder")) << qPrintable(app.name);

    // The texts speak of this computer and its file manager.
    EXPECT_TRUE(QuaymarkDesktopWords::isOwnDesktop());
    ASSERT_TRUE(runUntil([] { return QuaymarkDesktopWords::fileManagerName() == QStringLiteral("Example Files"); }));
}

TEST_F(OwnDesktopStartup, WithoutASoftwareCentreTheStoreSearchRowStaysHidden)
{
    HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
    ASSERT_NE(drawers, nullptr);
    for (auto* owner : drawers->owners())
        owner->drawer().animationsAllowed = [] { return false; };
    PanelController& panel = delegate->mainPanel()->panel();
    drawers->application().show(panel.applicationDrawerAnchor(), false);
    ApplicationDrawerView* view = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* found = qobject_cast<ApplicationDrawerView*>(widget); found && found->isVisible())
                view = found;
        return view != nullptr;
    }));
    ASSERT_NE(view->searchField(), nullptr);
    view->searchField()->setText(QStringLiteral("zzqqxxnothing"));
    // The search runs on the library's results; let it publish.
    for (int i = 0; i < 40; ++i) {
        scheduler.advance(50ms);
        QCoreApplication::processEvents();
    }
    ASSERT_NE(view->storeSearchButton(), nullptr);
    EXPECT_FALSE(view->storeSearchButton()->isVisibleTo(view)) << "no software centre here: the row is hidden, no store address";
}

TEST_F(OwnDesktopStartup, SettingsTilesOpenTheDesktopsOwnProgramsOrSayWhyNeverASimulatedWindow)
{
    ASSERT_NE(platform.settingsPanes, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedSettingsPanes>(delegate->platformServices().settingsPanes), nullptr)
        << "the demo's System Settings stood in on the user's own desktop";
    ASSERT_TRUE(runUntil([&] { return platform.settingsPanes->isLoaded(); }));

    // Offered: the page this machine has a program for; not offered: those it has none for.
    QStringList offered;
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::availableItems())
        offered << item.id;
    EXPECT_TRUE(offered.contains(QStringLiteral("displays"))) << qPrintable(offered.join(u' '));
    for (const char* missing : {"wallpaper", "bluetooth", "full-disk-access-permission", "screen-recording-permission", "icloud", "wallet"})
        EXPECT_FALSE(offered.contains(QLatin1String(missing))) << missing;

    auto* actions = delegate->findChild<SettingsDrawerActions*>(QStringLiteral("settingsDrawerActions"));
    ASSERT_NE(actions, nullptr);
    answerAlerts();
    actions->handleItemTap(tileOf("displays"));
    ASSERT_TRUE(runUntil([&] { return QFile::exists(toolRecord); })) << "the display dialog never ran";
    EXPECT_EQ(toolRan(), QByteArray("xfce4-display-settings\n"));

    // A page without a program says which were looked for.
    actions->handleItemTap(tileOf("bluetooth"));
    ASSERT_TRUE(runUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("openbox has no settings program for this installed"))) << qPrintable(alerts.first());
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("blueman-manager"))) << qPrintable(alerts.first());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && widget->windowTitle() == QStringLiteral("System Settings")) << "a simulated settings window showed";
}

// Whether the settings drawer offers a tile now.
bool offersTile(const char* id)
{
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::availableItems())
        if (item.id == QLatin1String(id))
            return true;
    return false;
}

TEST_F(OwnDesktopStartup, WithoutLogindOrALockerNoMachineOrLockTileIsOffered)
{
    // No system bus here, so nothing takes sleep, restart or shut down, and nothing here locks
    // the screen: none of those tiles is offered, rather than one that can only fail.
    for (const char* id : {"sleep", "restart", "shut-down", "lock-screen-action"}) {
        const auto& all = SettingsDrawerCatalog::items();
        EXPECT_TRUE(std::any_of(all.cbegin(), all.cend(), [&](const SettingsDrawerItem& item) { return item.id == QLatin1String(id); }))
            << id << " is no tile at all";
        EXPECT_FALSE(offersTile(id)) << id;
    }
}

// A bare window manager with xdg-screensaver installed: it can't lock without a screen saver it
// drives, so Lock Screen is not offered either.
class OwnDesktopWithXdgScreensaverStartup : public OwnDesktopStartup {
protected:
    void beforeMachine() override { writeTool(QStringLiteral("xdg-screensaver")); }
};

TEST_F(OwnDesktopWithXdgScreensaverStartup, XdgScreensaverAloneOffersNoLockScreen)
{
    EXPECT_FALSE(offersTile("lock-screen-action"));
}

// Xfce without logind, a locker that Xfce's own locker drives running on the display: Lock Screen
// goes to Xfce's own locker; a locker that fails is said in plain words, not by its output.
class OwnXfceDesktopStartup : public OwnDesktopStartup {
protected:
    QString currentDesktop() const override { return QStringLiteral("XFCE"); }
    void beforeMachine() override
    {
        writeTool(QStringLiteral("xflock4"));
        if (runsLocker()) {
            ASSERT_NO_FATAL_FAILURE(startLocker());
        }
    }
    virtual bool runsLocker() const { return true; }
    // A process the kernel names "light-locker", of the test's user on the test's display.
    void startLocker()
    {
        const QString locker = tools + QStringLiteral("/light-locker");
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), locker));
        sessionDisplay.emplace("DISPLAY", x11.display());
        m_locker.setProgram(locker);
        m_locker.setArguments({QStringLiteral("600")});
        m_locker.start();
        ASSERT_TRUE(m_locker.waitForStarted(20000));
    }
    void TearDown() override
    {
        if (m_locker.state() != QProcess::NotRunning) {
            m_locker.kill();
            m_locker.waitForFinished(10000);
        }
        OwnDesktopStartup::TearDown();
        sessionDisplay.reset();
    }

    std::optional<quaymark::testing::ScopedEnvironmentVariable> sessionDisplay;
    QProcess m_locker;
};

// Xfce's own locker with no screen saver or locker running can only fail: not offered.
class OwnXfceDesktopWithoutLockerStartup : public OwnXfceDesktopStartup {
protected:
    bool runsLocker() const override { return false; }
};

TEST_F(OwnXfceDesktopWithoutLockerStartup, XfcesLockerWithNothingToLockWithOffersNoLockScreen)
{
    EXPECT_FALSE(offersTile("lock-screen-action"));
}

TEST_F(OwnXfceDesktopStartup, LockScreenGoesToXfcesOwnLocker)
{
    ASSERT_TRUE(offersTile("lock-screen-action"));
    auto* actions = delegate->findChild<SettingsDrawerActions*>(QStringLiteral("settingsDrawerActions"));
    ASSERT_NE(actions, nullptr);
    answerAlerts();
    actions->handleItemTap(tileOf("lock-screen-action"));
    ASSERT_TRUE(runUntil([&] { return QFile::exists(toolRecord); })) << "xflock4 never ran";
    EXPECT_EQ(toolRan(), QByteArray("xflock4\n"));

    // xflock4 finding nothing to lock with, as it says on a bare Xfce.
    writeFile(tools + QStringLiteral("/xflock4"), "#!/bin/sh\necho 'xflock4: no screen locker found' >&2\nexit 1\n");
    actions->handleItemTap(tileOf("lock-screen-action"));
    ASSERT_TRUE(runUntil([&] { return !alerts.isEmpty(); }));
    // Commands run in turn: the lock that worked, before, said nothing.
    EXPECT_EQ(alerts.size(), 1) << qPrintable(alerts.join(u'\n'));
    EXPECT_TRUE(alerts.last().contains(QStringLiteral("The screen could not be locked: xflock4 did not lock it."))) << qPrintable(alerts.last());
    EXPECT_FALSE(alerts.last().contains(QStringLiteral("no screen locker found"))) << "the tool's own output was shown";
}

// Opening a file with no application named: its type's default opens it; a type no application
// opens is given to no program at all (the desktop's opener gives such a file to a web browser),
// and the error says so; a web address still goes to the desktop's opener.
TEST_F(OwnDesktopStartup, AFileNoApplicationOpensIsGivenToNoOtherProgram)
{
    writeTool(QStringLiteral("xdg-open"));
    // The viewer adds a line for each file it is started with.
    const QString viewed = dir.filePath(QStringLiteral("viewed.txt"));
    writeFile(tools + QStringLiteral("/viewer"), QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(viewed).toUtf8());
    QFile(tools + QStringLiteral("/viewer")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto viewedFiles = [&] {
        QFile file(viewed);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const quaymark::testing::ScopedEnvironmentVariable path("PATH", (tools + u':').toLocal8Bit() + qgetenv("PATH"));
    const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
    writeFile(applications.filePath("org.example.Viewer.desktop"),
              ("[Desktop Entry]\nType=Application\nName=Example Viewer\nExec=" + tools + "/viewer %f\nMimeType=text/plain;\n").toUtf8());
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ninode/directory=org.example.Files.desktop\ntext/plain=org.example.Viewer.desktop\n");
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    const QString unknown = dir.filePath(QStringLiteral("archive.qzx"));
    writeFile(text, "Harbour notes\n");
    writeFile(unknown, QByteArray("\x00\x01\xfe\xffqzx\x00", 9));
    const auto open = [&](const QUrl& url) { return QCoro::waitFor(platform.workspace->openUrl(url)); };

    // The new entry is known once the desktop's entries are read again, as after any install.
    std::expected<void, platform::WorkspaceError> opened = std::unexpected(platform::WorkspaceError{});
    ASSERT_TRUE(runUntil([&] {
        if (!opened)
            opened = open(QUrl::fromLocalFile(text));
        return opened.has_value();
    })) << qPrintable(opened.error().message);
    ASSERT_TRUE(runUntil([&] { return !viewedFiles().isEmpty(); })) << "the default never ran";
    EXPECT_EQ(viewedFiles(), (text + u'\n').toUtf8());

    const auto refused = open(QUrl::fromLocalFile(unknown));
    ASSERT_FALSE(refused.has_value()) << "a file of a type nothing opens was handed on";
    EXPECT_EQ(refused.error().kind, platform::WorkspaceErrorKind::ApplicationNotFound);
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("application/octet-stream"))) << qPrintable(refused.error().message);

    const QUrl web(QStringLiteral("https://example.org/tides"));
    ASSERT_TRUE(open(web).has_value());
    ASSERT_TRUE(runUntil([&] { return QFile::exists(toolRecord); })) << "the opener never ran";
    EXPECT_EQ(toolRan(), QByteArray("xdg-open\nhttps://example.org/tides\n")) << "the refused file reached the opener";
    EXPECT_EQ(viewedFiles(), (text + u'\n').toUtf8()) << "the refused file reached the viewer";
}

// The default player is an installed application's desktop entry: the Dock page names it, and
// play with no player open starts it, as any application of this desktop starts.
TEST_F(OwnDesktopStartup, TheDefaultPlayerFromAnInstalledEntryIsAcceptedAndStarted)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(DefaultPlayerBinding::statusText(playerEntry, home, platform.applicationBundles.get()), QStringLiteral("Example Player"));
    // What is not an application stays refused.
    EXPECT_EQ(DefaultPlayerBinding::statusText(dir.filePath(QStringLiteral("tool-ran.txt")), home, platform.applicationBundles.get()),
              QStringLiteral("The app is unavailable. Choose it again."));
    ASSERT_TRUE(configuration->updateConfiguration(
        [&](QuaymarkConfiguration& stored) { stored.playback.defaultPlayerAppPath = playerEntry; }));
    // Play with no player of the session's open: the default player starts.
    state->resumeMostRecentPlayer();
    EXPECT_TRUE(runUntil([&] { return toolRan().startsWith("example-player\n"); })) << toolRan().constData();
}

// What this desktop lacks is not offered: no touchpad row where the touchpad tells no tap
// positions, no System Dock row without a dock, no menu-bar settings link, no Lock Screen gear and no General tile where the desktop
// has no page or program behind them.
TEST_F(OwnDesktopStartup, NoControlIsOfferedThatCanOnlyFail)
{
    ASSERT_TRUE(runUntil([&] { return platform.settingsPanes->isLoaded(); }));
    SettingsWindowService* settings = SettingsWindowService::shared();
    ASSERT_NE(settings, nullptr);
    const auto closeWindow = qScopeGuard([&] {
        if (settings->window())
            settings->window()->close();
    });
    settings->open(SettingsCategory::general);
    auto* view = qobject_cast<SettingsView*>(settings->content());
    ASSERT_NE(view, nullptr);
    auto* general = qobject_cast<GeneralPage*>(view->selectedPageContent());
    ASSERT_NE(general, nullptr);
    const bool tapPositions = platform.multitouch && platform.multitouch->reportsContactPositions();
    EXPECT_EQ(general->trackpadToggle() != nullptr, tapPositions);
    EXPECT_FALSE(tapPositions) << "the X server's touchpad gestures tell no finger positions";
    // openbox has no dock whose hiding could be chosen: once the switch is read, no System Dock row.
    EXPECT_TRUE(runUntil([&] { return !general->systemDockRow()->isVisibleTo(general); }))
        << "the System Dock row stays: " << general->systemDockPicker()->selection().title.toStdString();

    // The menu bar card's hint links to a page openbox has no program for: it is not shown.
    std::unique_ptr<QWidget> placed(menuBarCard(*view));
    auto* card = qobject_cast<MenuBarSettingsCard*>(placed.get());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->shownRow()->hint()->isHidden());

    auto* actions = delegate->findChild<SettingsDrawerActions*>(QStringLiteral("settingsDrawerActions"));
    ASSERT_NE(actions, nullptr);
    std::unique_ptr<QAbstractButton> gear(actions->settingsButton(tileOf("lock-screen-action"), nullptr));
    EXPECT_EQ(gear, nullptr) << "a Lock Screen settings gear with no page behind it";

    // Only a display dialog is installed: no settings program to open for General.
    EXPECT_FALSE(platform.settingsPanes->hasHome());
    QStringList offered;
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::availableItems())
        offered << item.id;
    EXPECT_FALSE(offered.contains(QStringLiteral("general"))) << qPrintable(offered.join(u' '));

    // Dark Mode is this desktop's own setting: no Mac automation consent is asked for first.
    VeroVavoroService* switches = VeroVavoroService::shared();
    ASSERT_NE(switches, nullptr);
    switches->toggle(VeroVavoroKind::darkMode);
    ASSERT_NE(state->permissionFlow(), nullptr);
    EXPECT_TRUE(runUntil([&] { return !state->permissionFlow()->pendingRequest().has_value(); }))
        << "Dark Mode waits for a permission Linux has not";
}

// The Quick Settings drawer opened from the panel's shortcut, once every switch is read: a switch
// this desktop has nothing for is not there at all (not dimmed), the others are, and one with a
// reason to be dimmed is never a switch nothing could act on.
TEST_F(OwnDesktopStartup, TheSettingsDrawerOffersNoSwitchThatCanOnlyFail)
{
    VeroVavoroService* switches = VeroVavoroService::shared();
    ASSERT_NE(switches, nullptr);
    auto* view = quaymark::testing::openQuickSettingsByShortcut(*delegate, [this](const auto& condition) { return runUntil(condition); });
    ASSERT_NE(view, nullptr);
    const auto allRead = [&] {
        for (const VeroVavoroState& read : switches->states())
            if (read.isLoading || read.isBusy)
                return false;
        return !switches->isRefreshing();
    };
    ASSERT_TRUE(runUntil(allRead));
    QCoreApplication::processEvents();

    QHash<VeroVavoroKind, QString> shown;
    for (SettingsDrawerGroupView* group : view->groupViews())
        for (SettingsDrawerTile* tile : group->tiles())
            if (tile->item().action && tile->item().action->veroVavoro)
                shown.insert(*tile->item().action->veroVavoro, tile->item().title);
    int notOffered = 0;
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::availableItems()) {
        if (!item.action || !item.action->veroVavoro)
            continue;
        const VeroVavoroKind kind = *item.action->veroVavoro;
        const VeroVavoroState read = switches->state(kind);
        SCOPED_TRACE(item.title.toStdString() + ": " + read.info.toStdString());
        // Read as something this desktop lacks: not offered; read as there (or failing): offered.
        EXPECT_EQ(read.isOffered, read.isAvailable || read.errorMessage.has_value());
        EXPECT_EQ(shown.contains(kind), read.isOffered);
        if (shown.contains(kind)) {
            EXPECT_FALSE(view->isDisabledItem(item) && !read.errorMessage) << "dimmed with nothing behind it";
        }
        notOffered += read.isOffered ? 0 : 1;
    }
    // openbox hides no top bar and has no setting of its own for its desktop's icons.
    EXPECT_FALSE(shown.contains(VeroVavoroKind::autohideMenuBar));
    EXPECT_FALSE(shown.contains(VeroVavoroKind::hideDesktop));
    EXPECT_TRUE(shown.contains(VeroVavoroKind::keyboardScreenCleanMode)) << "the program's own cleaning mode can always act";
    EXPECT_GE(notOffered, 2);

    // A search finds no switch that is not offered either.
    QString menuBar;
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::items())
        if (item.action && item.action->veroVavoro == VeroVavoroKind::autohideMenuBar)
            menuBar = item.title;
    ASSERT_FALSE(menuBar.isEmpty());
    for (const SettingsDrawerItem& found : view->search().searchedItems(menuBar))
        EXPECT_NE(found.action ? found.action->veroVavoro : std::nullopt, std::optional(VeroVavoroKind::autohideMenuBar));
}

// The desktop's file manager tells its windows' folders (FileManager1's OpenWindowsWithLocations):
// a file manager window's row offers Copy Path, and it copies the folder that window shows.
class OwnDesktopFolderWindowsStartup : public OwnDesktopStartup {
protected:
    void beforeDelegate() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        server = bus.connect(QStringLiteral("folder-windows-server"));
        client = bus.connect(QStringLiteral("folder-windows-client"));
        fileManager.windows = fileManagerWindows();
        ASSERT_TRUE(fileManager.serve(server));
        platform.fileReveal = std::make_shared<platform::FileManagerReveal>(client);
    }
    virtual std::optional<quaymark::testing::FakeFileManager1::Locations> fileManagerWindows() const
    {
        return quaymark::testing::FakeFileManager1::Locations{
            {QStringLiteral("/org/example/Files/window/1"), {QUrl::fromLocalFile(projects()).toString()}},
            {QStringLiteral("/org/example/Files/window/2"), {QUrl::fromLocalFile(QStringLiteral("/tmp")).toString()}}};
    }
    QString projects() const { return dir.filePath(QStringLiteral("Projects")); }
    WindowInfo filesWindow(const char* title) const
    {
        WindowInfo window;
        window.id = 77;
        window.ownerPID = qint32(QCoreApplication::applicationPid()); // the fake serves from this process
        window.bundleIdentifier = QStringLiteral("org.example.Files");
        window.title = QString::fromUtf8(title);
        return window;
    }

    quaymark::testing::FakeFileManager1 fileManager; // gone after the connection that serves it
    platform::testing::PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST_F(OwnDesktopFolderWindowsStartup, AFileManagerWindowsRowCopiesTheFolderItShows)
{
    ASSERT_TRUE(runUntil([] { return QuaymarkDesktopWords::folderWindowsApplication() == QLatin1String("org.example.Files"); }))
        << "the file manager's windows were never asked";
    const auto offered = [](const WindowInfo& window) {
        return bool(WindowRowContextMenuHostView::copyPathAction(window, [](const WindowInfo&) {}));
    };
    EXPECT_TRUE(offered(filesWindow("Projects")));
    WindowInfo other = filesWindow("Projects");
    other.bundleIdentifier = QStringLiteral("org.example.Web");
    EXPECT_FALSE(offered(other)) << "another application's window";

    QGuiApplication::clipboard()->clear();
    state->copyPath(filesWindow("Projects"));
    ASSERT_TRUE(runUntil([&] { return QGuiApplication::clipboard()->text() == projects(); })) << qPrintable(QGuiApplication::clipboard()->text());
}

// "Show in File Manager" goes to whoever owns FileManager1, here another file manager than the
// one that opens folders: the texts name the one that answers, and its windows are the folder windows.
class OwnDesktopAnsweringFileManagerStartup : public OwnDesktopFolderWindowsStartup {
protected:
    void beforeMachine() override
    {
        // The fake serves from this process: the entry whose program this is answers.
        writeFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/org.example.Served.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Served Files\nExec=%1 %U\n")
                      .arg(QCoreApplication::applicationFilePath())
                      .toUtf8());
    }
};

TEST_F(OwnDesktopAnsweringFileManagerStartup, TheTextsNameTheFileManagerThatAnswersNotTheFolderOpener)
{
    ASSERT_TRUE(runUntil([] { return QuaymarkDesktopWords::folderWindowsApplication() == QLatin1String("org.example.Served"); }))
        << "folder windows of " << QuaymarkDesktopWords::folderWindowsApplication().toStdString();
    EXPECT_EQ(QuaymarkDesktopWords::fileManagerName(), QStringLiteral("Served Files"));
}

// A file manager that does not tell its windows' folders: no Copy Path on its rows.
class OwnDesktopSilentFileManagerStartup : public OwnDesktopFolderWindowsStartup {
protected:
    std::optional<quaymark::testing::FakeFileManager1::Locations> fileManagerWindows() const override { return std::nullopt; }
};

TEST_F(OwnDesktopSilentFileManagerStartup, ItsWindowsRowsOfferNoCopyPath)
{
    // The ask is answered from this thread: serve it until the answer came back.
    ASSERT_TRUE(runUntil([] { return SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(1)); }));
    EXPECT_TRUE(QuaymarkDesktopWords::folderWindowsApplication().isEmpty());
    EXPECT_FALSE(bool(WindowRowContextMenuHostView::copyPathAction(filesWindow("Projects"), [](const WindowInfo&) {})));
}

} // namespace own_desktop_startup_test
