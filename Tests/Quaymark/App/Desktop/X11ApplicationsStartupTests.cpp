// The program started on a real X11 desktop (Xvfb and openbox): an application installed while it
// runs opens from the application drawer and names its window, a terminal application opens in the
// user's terminal, applications that ran before the start keep the kernel's launch dates, and the
// card of a window that names no process (xlogo) minimises and closes it, a window of a program
// two entries run is named by its class, then by the entry that adds nothing to the program, and
// a card draws the picture of a window whose pixels' fourth byte is 0 (drawn with core requests,
// as xterm draws).
// The cases that open an entry from the drawer or hover a card show the program's windows on the
// run's own X11 desktop, where the pointer and keys reach them through XTest.
// With QUAYMARK_SCREENSHOT_DIR set, x11-xlogo-card.png and x11-terminal-entry.png are saved there.
#include "Quaymark/App/AppLibrary/ApplicationDrawerFromThePanel.hpp"
#include "Quaymark/App/Desktop/X11DesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Files/ProcFileProcessRecords.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Support/Style/QuaymarkWindowShape.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quaymark;

namespace {

// The programs the program launches find the private desktop through $DISPLAY.
class X11ApplicationsStartup : public X11DesktopStartup {
protected:
    explicit X11ApplicationsStartup(quaymark::testing::PrivateX11Desktop* shared = nullptr)
        : X11DesktopStartup(shared)
    {
    }
    void SetUp() override
    {
        m_display = qgetenv("DISPLAY");
        m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        ASSERT_TRUE(work.isValid());
        X11DesktopStartup::SetUp();
        if (!x11.display().isEmpty())
            qputenv("DISPLAY", x11.display());
    }
    void TearDown() override
    {
        for (const qint32 pid : std::as_const(launched))
            if (platform.workspace)
                platform.workspace->forceTerminate(pid);
        X11DesktopStartup::TearDown();
        for (const QString& path : std::as_const(entries))
            QFile::remove(path);
        if (m_hadDisplay)
            qputenv("DISPLAY", m_display);
        else
            qunsetenv("DISPLAY");
    }

    QString writeApplication(const QDir& applications, const QString& id, const QByteArray& text)
    {
        const QString path = applications.filePath(id);
        writeEntry(path, text);
        entries << path;
        return path;
    }
    QDir applicationsFolder() const { return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications")); }

    std::optional<platform::RunningApplication> running(const QString& bundleIdentifier) const
    {
        for (const platform::RunningApplication& candidate : platform.workspace->runningApplications())
            if (candidate.bundleIdentifier == bundleIdentifier)
                return candidate;
        return std::nullopt;
    }

    // The screen of the private desktop, through ffmpeg's x11grab.
    void saveScreen(const QString& name, const QRect& area)
    {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QProcess grab;
        grab.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                              QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                                              QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QStringLiteral("-i"),
                                              QStringLiteral("%1+%2,%3").arg(QString::fromLatin1(x11.display())).arg(area.x()).arg(area.y()),
                                              QStringLiteral("-frames:v"), QStringLiteral("1"), QDir(folder).filePath(name)});
        EXPECT_TRUE(grab.waitForFinished(60000) && grab.exitCode() == 0) << grab.readAllStandardError().toStdString();
    }

    QTemporaryDir work;
    QStringList entries;
    QList<qint32> launched;

private:
    QByteArray m_display;
    bool m_hadDisplay = false;
};

// The program's windows on the run's own X11 desktop (X11ApplicationsOnX11AsNormalUser), where the
// pointer's moves, clicks and keys reach them through XTest. Skipped elsewhere.
class X11ApplicationsOnX11 : public X11ApplicationsStartup {
protected:
    X11ApplicationsOnX11()
        : X11ApplicationsStartup(quaymark::testing::programDesktop())
    {
    }
    void SetUp() override
    {
        if (!quaymark::testing::programDesktop() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the run's own X11 desktop (runs as X11ApplicationsOnX11AsNormalUser)";
        ASSERT_TRUE(user.isConnected());
        // The pointer away from the panel (an earlier case of the group left it there).
        user.keyboard().movePointer(1500, 900);
        X11ApplicationsStartup::SetUp();
    }
    // A case that failed with a button held or a menu open leaves the next case none.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        X11ApplicationsStartup::TearDown();
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    static ApplicationDrawerAppGridView* grid(ApplicationDrawerView& view, const QString& sectionID)
    {
        for (auto* candidate : view.findChildren<ApplicationDrawerAppGridView*>())
            if (candidate->groupID == sectionID && candidate->isVisible())
                return candidate;
        return nullptr;
    }
    // The drawer as a click on the panel's Apps shortcut opens it (the panel shown by its hot key's
    // action), once its window holds the keyboard and its search field the keys; none when not.
    ApplicationDrawerView* clickAppsShortcut()
    {
        ApplicationDrawerController& application = delegate->mainPanel()->hoverDrawers()->application();
        application.drawer().animationsAllowed = [] { return false; };
        return quaymark::testing::applicationDrawerFromThePanel(user, delegate->mainPanel()->panel(), application,
                                                                [this](const std::function<bool()>& done) { return runUntil(done); });
    }
    // The drawer opened from the panel, the name typed in its search and its first result, which
    // must be it, clicked.
    void openFromDrawer(const QString& name)
    {
        ApplicationLibraryService* library = delegate->applicationLibrary();
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(runUntil([&] {
            return std::any_of(library->apps().cbegin(), library->apps().cend(),
                               [&](const LaunchpadAppInfo& app) { return app.name == name; });
        })) << "the library lists " << name.toStdString();
        ApplicationDrawerView* view = clickAppsShortcut();
        ASSERT_NE(view, nullptr);
        if (!view->searchField()->text().isEmpty()) {
            user.chord({quaymark::testing::X11StartupUser::keysymControl, 'a'});
            user.key(quaymark::testing::X11StartupUser::keysymBackSpace);
        }
        ASSERT_TRUE(runUntil([&] { return view->searchField()->text().isEmpty(); })) << "the search field emptied";
        user.type(name);
        ASSERT_TRUE(runUntil([&] { return view->searchField()->text() == name; }))
            << "the search field reads " << view->searchField()->text().toStdString();
        ApplicationDrawerAppGridView* results = nullptr;
        ASSERT_TRUE(runUntil([&] {
            results = view->isIndexReady() ? grid(*view, ApplicationDrawerView::searchSectionID) : nullptr;
            return results && !results->apps().isEmpty() && results->apps().first().app.name == name;
        })) << "the search finds " << name.toStdString();
        const QPoint centre = results->iconRect(results->rectForItem(0)).center().toPoint();
        ASSERT_TRUE(user.clickOn(results, centre)) << "the click reached the first result";
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

// An entry written into the user's applications folder while the program runs: the drawer lists
// it, opening it starts its program, and its window is known by the entry's name and icon.
TEST_F(X11ApplicationsOnX11, AnEntryInstalledWhileRunningOpensFromTheDrawerAndNamesItsWindow)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()).has_value(); })) << listed().toStdString();
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    const auto lists = [library](const QString& name) {
        return std::any_of(library->apps().cbegin(), library->apps().cend(), [&](const LaunchpadAppInfo& app) { return app.name == name; });
    };
    ASSERT_TRUE(runUntil([&] { return lists(QStringLiteral("Example Notes")) && !library->isLoading(); })) << "the first scan ran";
    ASSERT_GT(library->lastScanEntriesRead(), 1);
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(QColor(220, 30, 30));
    const QString icon = work.filePath(QStringLiteral("fresh.png"));
    ASSERT_TRUE(red.save(icon));
    QSignalSpy launches(platform.workspace.get(), &platform::Workspace::applicationLaunched);
    writeApplication(applicationsFolder(), QStringLiteral("org.example.Fresh.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Fresh Paint\nIcon=" + icon.toUtf8() + "\nExec=\""
                         + QByteArray(QUAYMARK_X11_TEST_CLIENT) + "\" --class FreshMain --instance fresh --title Fresh\n"
                         + "StartupWMClass=FreshMain\n");

    ASSERT_NO_FATAL_FAILURE(openFromDrawer(QStringLiteral("Fresh Paint")));
    EXPECT_EQ(library->lastScanEntriesRead(), 1) << "the scan after the one entry was written read others again";
    ASSERT_TRUE(runUntil([&] { return running(QStringLiteral("org.example.Fresh")).has_value(); }))
        << "the new entry's program runs and its window is matched to it: " << listed().toStdString();
    const platform::RunningApplication fresh = *running(QStringLiteral("org.example.Fresh"));
    launched << fresh.pid;
    EXPECT_EQ(fresh.name, QStringLiteral("Fresh Paint"));
    ASSERT_FALSE(fresh.icon.isNull());
    EXPECT_EQ(fresh.icon.pixelColor(fresh.icon.width() / 2, fresh.icon.height() / 2).name(), QStringLiteral("#dc1e1e"))
        << "the entry's icon";
    // The launch the app lock hears names the new entry.
    const auto told = std::find_if(launches.cbegin(), launches.cend(), [&](const QList<QVariant>& arguments) {
        return arguments.at(0).value<platform::RunningApplication>().pid == fresh.pid;
    });
    ASSERT_NE(told, launches.cend());
    EXPECT_EQ(told->at(0).value<platform::RunningApplication>().bundleIdentifier, QStringLiteral("org.example.Fresh"));
    EXPECT_TRUE(runUntil([&] { return app(fresh.pid) && app(fresh.pid)->name == QStringLiteral("Fresh Paint"); }));
}

// Data folders whose applications folder did not exist at the start (one without it, one not
// there at all): an entry written into each once it is made shows in the library.
class X11LateApplicationsFolderStartup : public X11ApplicationsStartup {
protected:
    void beforeStart(const QDir&) override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("without-applications/share"))));
        previousDataDirs = qgetenv("XDG_DATA_DIRS");
        hadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(work.filePath(QStringLiteral("without-applications/share")) + u':'
                                                   + work.filePath(QStringLiteral("not-there/share"))));
    }
    void TearDown() override
    {
        X11ApplicationsStartup::TearDown();
        if (hadDataDirs)
            qputenv("XDG_DATA_DIRS", previousDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }
    QByteArray previousDataDirs;
    bool hadDataDirs = false;
};

TEST_F(X11LateApplicationsFolderStartup, AnEntryInAnApplicationsFolderMadeAfterTheStartShows)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    const auto lists = [library](const QString& name) {
        return std::any_of(library->apps().cbegin(), library->apps().cend(), [&](const LaunchpadAppInfo& app) { return app.name == name; });
    };
    ASSERT_TRUE(runUntil([&] { return lists(QStringLiteral("Example Notes")); })) << "the first scan ran";
    const struct {
        const char* folder;
        const char* id;
        const char* name;
    } cases[] = {
        {"without-applications/share/applications", "org.example.LateOne.desktop", "Late Arrival One"},
        {"not-there/share/applications", "org.example.LateTwo.desktop", "Late Arrival Two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QDir folder(work.filePath(QLatin1String(c.folder)));
        ASSERT_FALSE(folder.exists());
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        writeApplication(folder, QLatin1String(c.id), "[Desktop Entry]\nType=Application\nName=" + QByteArray(c.name) + "\nExec=true\n");
        EXPECT_TRUE(runUntil([&] { return lists(QLatin1String(c.name)); })) << c.name << " shows in the library";
    }
}

// Two entries run one program: a helper entry that opens a disc, in the first data folder, and the
// main entry in a later one. A window whose class is the main entry's id is named by it, and a
// window of the program whose class names no entry by the entry that adds nothing to the program.
class X11SharedProgramEntriesStartup : public X11ApplicationsStartup {
protected:
    void beforeStart(const QDir& applications) override
    {
        ASSERT_TRUE(work.isValid());
        const QDir system(work.filePath(QStringLiteral("share/applications")));
        ASSERT_TRUE(QDir().mkpath(system.path()));
        previousDataDirs = qgetenv("XDG_DATA_DIRS");
        hadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(work.filePath(QStringLiteral("share"))));
        const QByteArray program = "\"" + QByteArray(QUAYMARK_X11_TEST_CLIENT) + "\"";
        writeApplication(applications, QStringLiteral("twin-disc.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Twin Disc\nExec=" + program + " disc://\n");
        writeApplication(system, QStringLiteral("org.example.Twin.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Twin Player\nExec=" + program + " %U\n");
    }
    void TearDown() override
    {
        X11ApplicationsStartup::TearDown();
        if (hadDataDirs)
            qputenv("XDG_DATA_DIRS", previousDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }
    QByteArray previousDataDirs;
    bool hadDataDirs = false;
};

TEST_F(X11SharedProgramEntriesStartup, AWindowIsNamedByItsClassThenByTheEntryThatAddsNothingToItsProgram)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(library->apps().cbegin(), library->apps().cend(),
                           [](const LaunchpadAppInfo& app) { return app.name == QStringLiteral("Twin Player"); });
    })) << "the first scan ran";
    const struct {
        const char* what;
        const char* className;
        const char* instance;
    } cases[] = {
        {"the class names the main entry", "Twin", "twin"},
        {"the class names no entry", "Lone", "lone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto client = x11.startClient({"--class", QString::fromLatin1(c.className), "--instance", QString::fromLatin1(c.instance),
                                             "--title", QString::fromLatin1(c.className)});
        ASSERT_NE(client.window, 0u);
        EXPECT_TRUE(runUntil([&] { return app(client.pid()) && app(client.pid())->name == QStringLiteral("Twin Player"); }))
            << listed().toStdString();
        const auto running = platform.workspace->application(client.pid());
        ASSERT_TRUE(running.has_value());
        EXPECT_EQ(running->bundleIdentifier, QStringLiteral("org.example.Twin"));
        EXPECT_EQ(running->name, QStringLiteral("Twin Player"));
        launched << client.pid();
    }
}

// The applications running before the start are dated by their start in the kernel's process
// table, not by the moment the program first saw them.
TEST_F(X11ApplicationsStartup, ApplicationsRunningBeforeTheStartKeepTheKernelsLaunchDates)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()) && app(painter.pid()); })) << listed().toStdString();
    const platform::ProcFileProcessRecords records;
    for (const qint32 pid : {notes.pid(), painter.pid()}) {
        const auto record = records.record(pid);
        ASSERT_TRUE(record && record->startTime);
        const auto workspaceDate = platform.workspace->application(pid)->launchDate;
        ASSERT_TRUE(workspaceDate);
        EXPECT_EQ(workspaceDate->toMSecsSinceEpoch(), record->startTime->toMSecsSinceEpoch()) << pid;
        ASSERT_TRUE(app(pid)->launchDate);
        EXPECT_EQ(app(pid)->launchDate->toMSecsSinceEpoch(), record->startTime->toMSecsSinceEpoch()) << pid;
    }
}

// A Terminal=true entry opened from the drawer runs in the user's terminal (xterm here, through
// x-terminal-emulator), in the entry's Path.
class X11TerminalEntryOnX11 : public X11ApplicationsOnX11 {
protected:
    void beforeStart(const QDir& applications) override
    {
        ASSERT_TRUE(work.isValid());
        folder = QDir(work.filePath(QStringLiteral("folder"))).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        marker = work.filePath(QStringLiteral("marker"));
        const QString probe = work.filePath(QStringLiteral("probe.sh"));
        QFile script(probe);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n{ tty; cat /proc/$PPID/comm; pwd; } > \"$1.partial\" && mv \"$1.partial\" \"$1\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeApplication(applications, QStringLiteral("org.example.Probe.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Terminal Probe\nTerminal=true\nExec=" + probe.toUtf8() + " "
                             + marker.toUtf8() + "\nPath=" + folder.toUtf8() + "\n");
        if (!qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR").isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty()) {
            QFile text(work.filePath(QStringLiteral("notes.txt")));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write("Opened from the application drawer in the user's terminal.\n");
            writeApplication(applications, QStringLiteral("org.example.Vim.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Vim Editor\nTerminal=true\nExec=vim notes.txt\nPath="
                                 + work.path().toUtf8() + "\n");
        }
    }
    QString folder;
    QString marker;
};

TEST_F(X11TerminalEntryOnX11, ATerminalEntryOpensFromTheDrawerInTheUsersTerminalInItsFolder)
{
    const QStringList terminal = platform::x11_desktop_entries::terminalCommand(platform::X11DesktopEntryIndex(),
                                                                                 platform::x11_desktop_entries::searchFoldersFromEnvironment());
    ASSERT_FALSE(terminal.isEmpty()) << "no terminal: scripts/bootstrap installs xterm";
    // The machine's terminal, whichever is installed (x-terminal-emulator names one of several;
    // a wrapper such as xfce4-terminal.wrapper, lxterm or uxterm starts the terminal its name holds).
    const QString terminalProgram = QFileInfo(QStandardPaths::findExecutable(terminal.first())).canonicalFilePath();
    const QString terminalName = QFileInfo(terminalProgram.isEmpty() ? terminal.first() : terminalProgram).fileName();
    ASSERT_NO_FATAL_FAILURE(openFromDrawer(QStringLiteral("Terminal Probe")));
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(marker); })) << "the command ran";
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith(QLatin1String("/dev/pts/"))) << "a terminal's own tty, not " << lines.at(0).toStdString();
    EXPECT_TRUE(!lines.at(1).isEmpty() && terminalName.contains(lines.at(1)))
        << "started by the terminal " << terminalName.toStdString() << ", not " << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), folder) << "in the entry's Path";

    if (!entries.filter(QStringLiteral("org.example.Vim")).isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(openFromDrawer(QStringLiteral("Vim Editor")));
        delegate->mainPanel()->hoverDrawers()->application().hidePanel(false);
        std::optional<platform::RunningApplication> terminal;
        ASSERT_TRUE(runUntil([&] {
            for (const platform::RunningApplication& candidate : platform.workspace->runningApplications())
                if (candidate.name.contains(QLatin1String("xterm"), Qt::CaseInsensitive) && candidate.pid != notes.pid())
                    terminal = candidate;
            return terminal.has_value();
        })) << listed().toStdString();
        launched << terminal->pid;
        const auto windows = platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{});
        const auto window = std::find_if(windows.cbegin(), windows.cend(),
                                         [&](const platform::WindowServerWindow& w) { return w.ownerPid == terminal->pid; });
        ASSERT_NE(window, windows.cend());
        QTest::qWait(1500); // vim draws its screen
        saveScreen(QStringLiteral("x11-terminal-entry.png"), window->bounds.toRect().adjusted(-4, -24, 4, 4));
    }
}

// xlogo names no process (_NET_WM_PID): its window is still its application's, and its card's
// lights minimise and close it.
TEST_F(X11ApplicationsOnX11, TheCardOfAWindowThatNamesNoProcessMinimisesAndClosesIt)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xlogo"));
    ASSERT_FALSE(program.isEmpty()) << "scripts/bootstrap installs x11-apps";
    QProcess xlogo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x11.display()));
    xlogo.setProcessEnvironment(environment);
    xlogo.start(program, {QStringLiteral("-geometry"), QStringLiteral("240x240+500+120")});
    ASSERT_TRUE(xlogo.waitForStarted(20000));
    // The run's desktop serves the next cases: xlogo ends with this one.
    const auto endXlogo = qScopeGuard([&] {
        if (xlogo.state() != QProcess::NotRunning) {
            xlogo.kill();
            xlogo.waitForFinished(10000);
        }
    });
    const qint32 pid = qint32(xlogo.processId());
    ASSERT_TRUE(runUntil([&] { return app(pid).has_value(); })) << "xlogo's window makes its application: " << listed().toStdString();
    // Once the window manager has given xlogo's window the focus, the pointer at the screen's left
    // edge shows the panel.
    ASSERT_TRUE(runUntil(quaymark::testing::unchangedFor(20, [&] { return x11.activeWindow(); })));
    PanelController& panel = delegate->mainPanel()->panel();
    // No window of the program need lie at the edge: the pointer's place there is the server's.
    user.moveAlong(QPoint(0, 500));
    ASSERT_EQ(QCursor::pos(), QPoint(0, 500));
    ASSERT_TRUE(runUntil([&] { return panel.isShown(); })) << "the pointer at the edge shows the panel";
    HorizontalTileStrip* strip = showStrip();
    ASSERT_NE(strip, nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    ASSERT_NE(previews.session(), nullptr);
    const auto card = [&]() -> std::optional<WindowPreviewSnapshot> {
        for (const WindowPreviewSnapshot& snapshot : previews.session()->snapshots())
            if (snapshot.ownerPID == pid)
                return snapshot;
        return std::nullopt;
    };
    // The pointer resting on xlogo's tile opens its card.
    int index = -1;
    ASSERT_TRUE(runUntil([&] { return (index = int(strip->tileIDs().indexOf(app(pid)->id))) >= 0; }))
        << "xlogo has its tile: " << strip->tileIDs().join(u',').toStdString();
    ASSERT_TRUE(quaymark::testing::hoverOn(user, strip, strip->tileFrame(index).center())) << "the pointer reached xlogo's tile";
    ASSERT_TRUE(runUntil([&] { return previews.isDrawerShowing() && card().has_value(); })) << "xlogo's window has its card";
    if (auto* drawer = dynamic_cast<QWidget*>(previews.drawer().panel()); drawer && !qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR").isEmpty()) {
        int turns = 0;
        runUntil([&] { return ++turns > 40; }); // the picture arrives and the hover shows the lights
        EXPECT_TRUE(quaymark::testing::hoverOn(user, drawer, drawer->rect().center())) << "the pointer reached the card";
        runUntil([&] { return ++turns > 60; });
        drawer->grab().save(QDir(qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR")).filePath(QStringLiteral("x11-xlogo-card.png")));
    }

    const WindowPreviewSnapshot shown = *card();
    const auto minimised = [&] {
        const auto states = platform.windowServer->windowStates({shown.id});
        return states && (states->value(shown.id).tags & platform::window_server_bits::minimizedTag) != 0;
    };
    previews.perform(WindowPreviewAction::minimize, shown);
    EXPECT_TRUE(runUntil(minimised)) << "the yellow light minimises xlogo";
    previews.perform(WindowPreviewAction::close, shown);
    EXPECT_TRUE(runUntil([&] { return xlogo.state() == QProcess::NotRunning; })) << "the red light closes it";
}

// The test client's window is its background pixel, drawn by the server with core requests: a
// depth-24 picture whose fourth byte is 0. Its card draws it opaque where the drawer's window is
// rendered (and shaped without a compositing manager), so the picture shows and the pointer over it
// reaches the card.
TEST_F(X11ApplicationsStartup, ACardDrawsThePictureOfAWindowWhosePixelsLeaveTheFourthByteZero)
{
    ASSERT_TRUE(runUntil([&] { return app(notes.pid()).has_value(); })) << listed().toStdString();
    const auto picture = platform.windowServer->hardwareCaptureWindow(notes.window);
    ASSERT_TRUE(picture.has_value() && !picture->isNull()) << "the window server reads the client's picture";
    ASSERT_NE(showStrip(), nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    ASSERT_NE(previews.session(), nullptr);
    const QPointF pointer = platform.displays->pointerLocation();
    previews.hover(*app(notes.pid()), true, QRectF(pointer - QPointF(24, 24), QSizeF(48, 48)), {}, {});
    WindowPreviewCard* card = nullptr;
    QWidget* drawer = nullptr;
    ASSERT_TRUE(runUntil([&] {
        drawer = previews.isDrawerShowing() ? dynamic_cast<QWidget*>(previews.drawer().panel()) : nullptr;
        auto* view = drawer ? drawer->findChild<WindowPreviewDrawerView*>() : nullptr;
        card = nullptr;
        for (WindowPreviewCard* candidate : view ? view->cards() : QList<WindowPreviewCard*>{})
            if (candidate->snapshot().id == notes.window && candidate->showsThumbnail())
                card = candidate;
        return card != nullptr;
    })) << "the client's card shows its picture";
    drawer = card->window();

    // The drawer's window rendered as the window system gets it: transparent where nothing is drawn.
    QImage rendering(drawer->size(), QImage::Format_ARGB32_Premultiplied);
    rendering.fill(Qt::transparent);
    drawer->render(&rendering, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint centre = card->mapTo(drawer, card->pictureRect().center().toPoint());
    const QRgb drawn = rendering.pixel(centre);
    EXPECT_EQ(qAlpha(drawn), 255) << "the picture is drawn opaque, not as a hole in the card";
    const QRgb colour = 0x3366cc; // the test client's colour
    EXPECT_LE(std::abs(qRed(drawn) - qRed(colour)) + std::abs(qGreen(drawn) - qGreen(colour)) + std::abs(qBlue(drawn) - qBlue(colour)), 12)
        << "drawn " << std::hex << drawn;
    EXPECT_TRUE(QuaymarkWindowShape::visibleRegion(rendering).contains(centre))
        << "the window's shape keeps the picture, so the pointer over it reaches the card";
    if (!qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR").isEmpty())
        rendering.save(QDir(qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR")).filePath(QStringLiteral("x11-card-core-drawn-window.png")));
}

} // namespace
