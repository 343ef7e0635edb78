#include "App/QuaymarkApp.hpp"

#include "Foundation/SerialQueue.hpp"
#include "App/AppDelegate.hpp"
#include "App/AppStateWiring.hpp"
#include "App/Desktop/DesktopChoice.hpp"
#include "App/Desktop/MachineServices.hpp"
#include "App/Desktop/SessionServices.hpp"
#include "App/QuaymarkCommandLine.hpp"
#include "App/QuaymarkTerminationSignals.hpp"
#include "App/SingleInstance.hpp"
#include "Foundation/IdleThreadRetirement.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Support/Widgets/OwnWindowStackingKeeper.hpp"
#include "Support/Widgets/OwnWindowTaskbarSkip.hpp"
#include "Freedesktop/Settings/DesktopToolSettingsPanes.hpp"
#include "Freedesktop/Settings/GnomeSettingsPanes.hpp"
#include "Freedesktop/Session/SessionBusAddress.hpp"
#include "Qt/QtDisplays.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedPlatformScope.hpp"
#include "X11/X11WindowManagerArrival.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/QuaymarkFolderMove.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Diagnostics/SoakStats.hpp"
#include "Platform/System/FilePreferenceDomains.hpp"

#include <QApplication>

#include <cstdlib>
#include <utility>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include <malloc.h>

namespace quaymark {

namespace {

QString demoDesktopPath()
{
    return ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json"));
}

// Said once, by the start that moved the files.
void logFolderMove(const QuaymarkFolderMove::Report& report)
{
    if (report.earlierVersionRunning) {
        QuaymarkDiagnostics::info(QStringLiteral("folder_move postponed: an earlier version is running"));
        return;
    }
    if (!report.changedAnything())
        return;
    QuaymarkDiagnostics::info(QStringLiteral("folder_move moved=%1 kept_as_old=%2 left_behind=%3 failed=%4")
                                  .arg(report.moved.size())
                                  .arg(report.keptAsOld.size())
                                  .arg(report.leftBehind.size())
                                  .arg(report.failures.size()));
    for (const QString& path : report.failures)
        QuaymarkDiagnostics::error(QStringLiteral("folder_move_failed path=") + path);
}

// Heaps the C allocator keeps for the threads at most (glibc's default: eight per core). Each
// arena holds its own free memory; a few keep what the program holds lower and flatter.
constexpr int mallocArenaLimit = 2;
// Blocks from this size on (window pictures, icons) are mapped one by one and go back to the
// system when freed. A fixed threshold also stops glibc from raising it after each such free, which
// would put the next pictures among the small blocks, where their memory stays.
constexpr int mallocMapThreshold = 256 * 1024;

// MALLOC_ARENA_MAX and MALLOC_MMAP_THRESHOLD_ in the environment take precedence.
void tuneMalloc()
{
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, mallocArenaLimit);
    if (!qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, mallocMapThreshold);
}

// The platform's pieces that process-wide helpers use, for as long as it lives: handed back
// before the application object goes, so nothing of the platform outlives main.
class ProcessWideBackends {
public:
    explicit ProcessWideBackends(const platform::Platform& platform)
    {
        QuaymarkEveryDesktop::setBackend(platform.ownWindowDesktops);
        QuaymarkDiagnostics::installSystemLog(platform.systemLog.get());
    }
    ~ProcessWideBackends()
    {
        QuaymarkDiagnostics::installSystemLog(nullptr);
        QuaymarkEveryDesktop::setBackend(nullptr);
    }
    ProcessWideBackends(const ProcessWideBackends&) = delete;
    ProcessWideBackends& operator=(const ProcessWideBackends&) = delete;
};

struct WindowManagerWait {
    std::optional<int> status;                     // the program ends with this status
    std::optional<std::chrono::milliseconds> waited; // a window manager came after the start
};

// Where no window manager runs on the X11 display yet, the event loop runs until one announces
// itself, the X server goes or a signal ends the program.
// The delegate while the main loop runs; none before and after.
AppDelegate* runningDelegate = nullptr;

void quitAfterDisplayLoss()
{
    AppDelegate* delegate = std::exchange(runningDelegate, nullptr);
    if (!delegate)
        return;
    QuaymarkDiagnostics::error(QStringLiteral("The connection to the display ended: the program quits"));
    delegate->applicationWillTerminate();
}

WindowManagerWait waitForWindowManager(const QuaymarkTerminationSignals& terminationSignals)
{
    const std::unique_ptr<platform::X11WindowManagerArrival> arrival = platform::X11WindowManagerArrival::connect();
    if (!arrival || arrival->hasArrived())
        return {};
    QuaymarkDiagnostics::info(QStringLiteral("Desktop: no window manager runs on the X11 display yet; waiting for one to "
                                             "start before the desktop is read (QUAYMARK_DESKTOP=demo shows the demo desktop)"));
    QuaymarkDiagnostics::flush();
    QElapsedTimer waited;
    waited.start();
    if (!arrival->lostServer()) {
        QEventLoop loop;
        QObject::connect(arrival.get(), &platform::X11WindowManagerArrival::arrived, &loop, &QEventLoop::quit);
        QObject::connect(arrival.get(), &platform::X11WindowManagerArrival::serverLost, &loop, &QEventLoop::quit);
        // The application's quit reaches only its main loop, not yet running: the signal ends this one.
        QObject::connect(&terminationSignals, &QuaymarkTerminationSignals::requested, &loop, &QEventLoop::quit);
        if (!terminationSignals.received())
            loop.exec();
    }
    if (terminationSignals.received()) {
        QuaymarkDiagnostics::info(QStringLiteral("Desktop: the start ended while it waited for a window manager"));
        QuaymarkDiagnostics::flush();
        return {0, {}};
    }
    if (!arrival->hasArrived()) {
        QuaymarkDiagnostics::error(QStringLiteral("Desktop: the X11 display went while the start waited for a window manager"));
        QuaymarkDiagnostics::flush();
        return {1, {}};
    }
    const auto elapsed = std::chrono::milliseconds(waited.elapsed());
    QuaymarkDiagnostics::info(QStringLiteral("Desktop: a window manager started on the X11 display after %1 ms of waiting")
                                  .arg(elapsed.count()));
    return {{}, elapsed};
}

// Threads of Qt's global pool, behind the program's short background jobs (Qt's default: one per core).
constexpr int backgroundJobThreadLimit = 4;

} // namespace

int QuaymarkApp::main(int argc, char* argv[])
{
    tuneMalloc();
    // No session bus is started for the display on the main thread's behalf (the toolkit's
    // accessibility bridge and the desktop backends connect while the start-up waits).
    platform::SessionBusAddress::settleInEnvironment();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const auto commandLine = QuaymarkCommandLine::parse(arguments);
    switch (commandLine.action) {
    case QuaymarkCommandLine::Action::ShowHelp:
        std::fputs(qPrintable(QuaymarkCommandLine::helpText(QStringLiteral("Quaymark"))), stdout);
        return 0;
    case QuaymarkCommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(QuaymarkCommandLine::versionText()));
        return 0;
    case QuaymarkCommandLine::Action::Invalid:
        std::fprintf(stderr, "%s\n", qPrintable(commandLine.error));
        return 2;
    case QuaymarkCommandLine::Action::Run:
        break;
    }

    // On a Wayland session the program's own windows go through XWayland where it runs: set before
    // the toolkit starts.
    const ToolkitPlatformChoice toolkitPlatform =
        ToolkitPlatformChoice::choose(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                      ToolkitDisplays::probe(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")));
    // Where no display can show the windows the toolkit would abort: the log and standard error say
    // why, and the program ends with its own status.
    if (!toolkitPlatform.usable) {
        const QCoreApplication core(argc, argv);
        QuaymarkDiagnostics::error(toolkitPlatform.note);
        QuaymarkDiagnostics::flush();
        std::fprintf(stderr, "Quaymark: %s\n", qPrintable(toolkitPlatform.note));
        return ToolkitPlatformChoice::noDisplayExitStatus;
    }
    if (!toolkitPlatform.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", toolkitPlatform.platform);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quaymark"));
    QApplication::setApplicationVersion(QStringLiteral(QUAYMARK_VERSION));
    QThreadPool::globalInstance()->setMaxThreadCount(backgroundJobThreadLimit);
    retireIdleThreads(*QThreadPool::globalInstance());
    // A logout or Ctrl-C from here on ends the program normally, also one during the start-up.
    QuaymarkTerminationSignals terminationSignals;

    // One Quaymark per user: a later start hands its arguments to the running one and ends.
    const QuaymarkFolders folders = QuaymarkFolders::fromEnvironment();
    const auto location = SingleInstance::forFolders(folders);
    if (!location) {
        std::fprintf(stderr, "Quaymark: no private runtime folder: %s\n", qPrintable(location.error()));
        return 1;
    }
    SingleInstance instance(*location);
    switch (instance.claim(arguments)) {
    case SingleInstance::Claim::primary:
        break;
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "Quaymark is already running but does not answer.\n");
        return 1;
    }

    // The instance moves what an earlier version wrote before anything reads its files.
    const QuaymarkFolderMove::Report moved = QuaymarkFolderMove::run(folders);

    // The user's own X11 desktop where a window manager runs there, else a simulated one; the
    // screens and the pointer are the real ones on a real display.
    const QString windowSystem = QGuiApplication::platformName();
    // A start that races the window manager (an autostart entry, a session script) waits for it:
    // the demo desktop never stands in for the user's own.
    const QString desktopSetting = qEnvironmentVariable("QUAYMARK_DESKTOP");
    std::optional<std::chrono::milliseconds> windowManagerWait;
    if (windowSystem == QLatin1String("xcb") && desktopSetting.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        const auto outcome = waitForWindowManager(terminationSignals);
        if (outcome.status)
            return *outcome.status;
        windowManagerWait = outcome.waited;
    }
    const bool realDisplay = windowSystem != QLatin1String("offscreen") && windowSystem != QLatin1String("minimal");
    DesktopRequest desktopRequest;
    desktopRequest.setting = desktopSetting;
    desktopRequest.windowManagerWait = windowManagerWait;
    desktopRequest.windowSystem = windowSystem;
    desktopRequest.demoPath = demoDesktopPath();
    // A Wayland session of a real display: its compositor (a test's offscreen start has none).
    if (realDisplay)
        desktopRequest.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    desktopRequest.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    std::shared_ptr<platform::QtDisplays> realDisplays;
    if (realDisplay) {
        realDisplays = std::make_shared<platform::QtDisplays>();
        desktopRequest.realDisplays = realDisplays;
    }
    // The system's preferences are files the preference tool and the program's children share.
    desktopRequest.preferenceDomains = std::make_shared<platform::FilePreferenceDomains>(platform::FilePreferenceDomains::defaultRoot());
    auto desktop = loadDesktop(desktopRequest);
    if (!desktop) {
        std::fprintf(stderr, "%s (resources: %s)\n", qPrintable(desktop.error()), qPrintable(ResourceLocator::resourceDirectory()));
        return 1;
    }
    // The machine's players, volumes and keep-awake holders: only these on the user's own desktop.
    MachineServicesRequest machineRequest;
    machineRequest.realDisplay = realDisplay;
    machineRequest.windowSystem = windowSystem;
    machineRequest.sessionBus = realDisplay ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    machineRequest.systemBus = QDBusConnection::systemBus();
    machineRequest.executableDirectory = QCoreApplication::applicationDirPath();
    machineRequest.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    machineRequest.programSearchPath = platform::DesktopToolSettingsPanes::searchPathFromEnvironment();
    machineRequest.dataFolders = platform::GnomeSettingsPanes::dataFoldersFromEnvironment();
    machineRequest.processID = quint32(QCoreApplication::applicationPid());
    const MachineServices machine = MachineServices::install(*desktop, machineRequest);
    SessionServicesRequest sessionRequest;
    sessionRequest.windowSystem = windowSystem;
    sessionRequest.realDisplay = realDisplay;
    sessionRequest.waylandDisplay = desktopRequest.waylandDisplay;
    sessionRequest.applicationPath = QCoreApplication::applicationFilePath();
    sessionRequest.currentDesktop = machineRequest.currentDesktop;
    sessionRequest.sessionBus = QDBusConnection::sessionBus();
    sessionRequest.systemBus = QDBusConnection::systemBus();
    sessionRequest.realDisplays = realDisplays;
    const SessionServices session = SessionServices::install(*desktop, sessionRequest);
    platform::Platform platform = desktop->platform;
    // Where the program's windows pass XWayland's window manager, they stay above its windows in
    // X's order too, or X would hand the pointer over them to the window beneath.
    std::unique_ptr<OwnWindowStackingKeeper> stackingKeeper;
    if (windowSystem == QLatin1String("xcb") && OwnWindowPlacement::placesItself())
        stackingKeeper = std::make_unique<OwnWindowStackingKeeper>();
    // The panel, the drawers and the cards are no windows of the user's taskbar or pager.
    std::unique_ptr<OwnWindowTaskbarSkip> taskbarSkip;
    if (windowSystem == QLatin1String("xcb"))
        taskbarSkip = std::make_unique<OwnWindowTaskbarSkip>();
    AppStateWiring::setMediaProbe(machine.mediaProbe);
    const platform::SharedPlatformScope sharedPlatform(platform);
    const ProcessWideBackends processWideBackends(platform);
    logFolderMove(moved);
    QuaymarkDiagnostics::info(toolkitPlatform.note);
    QuaymarkDiagnostics::info(session.hotKeysNote);
    if (!session.trackpadNote.isEmpty())
        QuaymarkDiagnostics::info(session.trackpadNote);
    for (const QString& note : desktop->notes + machine.notes + session.notes)
        QuaymarkDiagnostics::info(note);

    QtScheduler scheduler;
    AppDelegate delegate(platform, scheduler);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            delegate.applicationDidBecomeActive();
    });
    // Starting the program again is a reopen.
    delegate.followLaterStarts(instance);
    delegate.applicationDidFinishLaunching();
    const std::unique_ptr<SoakStats> soakStats = SoakStats::fromEnvironment();

    // A signal the start-up's own loops heard quits as soon as the main loop runs.
    if (terminationSignals.received())
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The toolkit ends the process itself (exit) when the display's connection breaks: the X
    // server or the compositor gone. The program's own quit path still runs then.
    runningDelegate = &delegate;
    static const bool quitPathAtExit = std::atexit(quitAfterDisplayLoss) == 0;
    if (!quitPathAtExit)
        QuaymarkDiagnostics::error(QStringLiteral("Windows: no quit path is kept for a lost display"));
    const int status = app.exec();
    runningDelegate = nullptr;
    // A job still running on the worker pool must not use the statics that go with the process;
    // bounded, since a job may wait on this thread.
    SerialQueue::waitForSharedPoolWork(std::chrono::seconds(2));
    return status;
}

} // namespace quaymark
