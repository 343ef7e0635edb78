// Starts the built program as a child against a private home and stops it the way a logout does.
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/HotKeys.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <algorithm>

namespace {

using quaymark::platform::HotKeyShortcut;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::PrivateXServer;
using quaymark::testing::XTestKeyboard;

const QString programPath = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark");

// The program's own folders all below a private home; its instance socket in a private folder;
// its session bus a private one of the test's.
QProcessEnvironment privateEnvironment(const QTemporaryDir& home, const PrivateBus& bus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The demo desktop, also where a test runs a window manager.
    environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("demo"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    return environment;
}

// Waits until the condition holds or the program ends (at most two minutes: a sanitized build
// on a busy machine starts slowly).
template <typename Condition>
bool waitWhileRunning(const QProcess& program, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 120000 && program.state() == QProcess::Running)
        QThread::msleep(10);
    return condition();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The instance locks in the runtime folder.
QStringList instanceLocks(const QTemporaryDir& home)
{
    return QDir(home.filePath("run/quaymark")).entryList({"instance-*.lock"}, QDir::Files | QDir::Hidden);
}

TEST(QuaymarkAppProcess, NormalStartLogsAndTerminationEndsItCleanly)
{
    QTemporaryDir home;
    const PrivateBus bus;
    QProcessEnvironment environment = privateEnvironment(home, bus);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // The start-up is over once its last line is in the file; the line the signal adds is still in
    // memory when the shutdown begins, and only what the shutdown writes puts it there.
    const QDir data(home.filePath(".local/state/quaymark"));
    ASSERT_TRUE(waitWhileRunning(program, [&] {
        return readFile(data.filePath("diagnostics.log")).contains("[INFO] Application services started\n");
    })) << program.readAllStandardError().toStdString();
    program.terminate(); // SIGTERM
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);

    const QByteArray text = readFile(data.filePath("diagnostics.log"));
    EXPECT_TRUE(text.contains("[INFO] Application launch started\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[INFO] Termination requested by SIGTERM\n")) << text.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(".config/autostart/quaymark.desktop"))); // launch at login is off
}

TEST(QuaymarkAppProcess, ADamagedConfigurationIsKeptAsideTheRestLoadsAndTheUserIsTold)
{
    QTemporaryDir home;
    const QDir config(home.filePath(".config/quaymark"));
    ASSERT_TRUE(QDir().mkpath(config.path()));
    const QByteArray damaged = R"({"format": "com.quaymark.configuration", "version": 1, "configuration": {
        "appearance": {"theme": "dark", "panelFontSize": "big"}, "futureSetting": [1, 2]}})";
    {
        QFile file(config.filePath("configuration.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    const PrivateBus bus;
    QProcess program;
    program.setProcessEnvironment(privateEnvironment(home, bus));
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString logPath = home.filePath(".local/state/quaymark/diagnostics.log");
    // The log is written a second after its first line; the notice comes with the panel.
    ASSERT_TRUE(waitWhileRunning(program, [&] { return readFile(logPath).contains("Settings notice shown"); }))
        << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));

    const QStringList kept = config.entryList({"configuration.json.bad-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(config.filePath(kept[0])), damaged);
    const QJsonObject written = QJsonDocument::fromJson(readFile(config.filePath("configuration.json"))).object();
    const QJsonObject configuration = written.value("configuration").toObject();
    EXPECT_EQ(configuration.value("appearance").toObject().value("theme").toString(), QStringLiteral("dark"));
    EXPECT_EQ(configuration.value("appearance").toObject().value("panelFontSize").toDouble(), 14);
    EXPECT_EQ(configuration.value("futureSetting").toArray(), (QJsonArray{1, 2}));
    const QByteArray log = readFile(logPath);
    EXPECT_TRUE(log.contains("Configuration values reset to their defaults: appearance.panelFontSize")) << log.toStdString();
    EXPECT_TRUE(log.contains("Settings notice shown: Settings Reset"));
}

TEST(QuaymarkAppProcess, ASecondStartHandsOverToTheRunningOneAndEnds)
{
    QTemporaryDir home;
    const PrivateBus bus;
    const QDir config(home.filePath(".config/quaymark"));
    const QDir data(home.filePath(".local/state/quaymark"));
    QProcess first;
    first.setProcessEnvironment(privateEnvironment(home, bus));
    first.start(programPath, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitWhileRunning(first, [&] { return QFile::exists(config.filePath("configuration.json")); }))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(instanceLocks(home).size(), 1);

    QProcess second;
    second.setProcessEnvironment(privateEnvironment(home, bus));
    second.start(programPath, {"--debug-keep-panels-open"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first reads the arguments and logs it; its log is written a second later.
    EXPECT_TRUE(waitWhileRunning(first, [&] { return readFile(data.filePath("diagnostics.log")).contains("instance_handover"); }));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray log = readFile(data.filePath("diagnostics.log"));
    EXPECT_EQ(log.count("[INFO] Application launch started\n"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("[INFO] instance_handover arguments=2\n")) << log.toStdString();
    EXPECT_TRUE(instanceLocks(home).isEmpty());
}

TEST(QuaymarkAppProcess, AStartAfterTheRunningOneWasKilledTakesOver)
{
    QTemporaryDir home;
    const PrivateBus bus;
    const QDir data(home.filePath(".local/state/quaymark"));
    QProcess crashed;
    crashed.setProcessEnvironment(privateEnvironment(home, bus));
    crashed.start(programPath, {});
    ASSERT_TRUE(crashed.waitForStarted(5000));
    ASSERT_TRUE(waitWhileRunning(crashed, [&] {
        return readFile(data.filePath("diagnostics.log")).contains("[INFO] Application services started\n");
    }));
    crashed.kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(crashed.waitForFinished(30000));
    ASSERT_EQ(instanceLocks(home).size(), 1);

    QProcess next;
    next.setProcessEnvironment(privateEnvironment(home, bus));
    next.start(programPath, {});
    ASSERT_TRUE(next.waitForStarted(5000));
    // The new one runs as the instance: it starts up and logs as the first did.
    EXPECT_TRUE(waitWhileRunning(next, [&] {
        return readFile(data.filePath("diagnostics.log")).count("[INFO] Application services started\n") >= 2;
    })) << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 0);
}

constexpr quint32 keysymSpaceKey = 0x20;
constexpr quint32 keysymControlL = 0xffe3;
constexpr quint32 keysymAltLeft = 0xffe9;
// The panel is the program's one window without a title of its own: X11 names it after the program.
const QByteArray panelWindowName = QByteArrayLiteral("Quaymark");

// Waits for the condition while the program runs: at most a minute, the machine may be busy.
bool waitWhileProgramRuns(const QProcess& program, const std::function<bool()>& condition)
{
    return quaymark::testing::processEventsUntil([&] { return condition() || program.state() != QProcess::Running; }, 60000)
           && condition();
}

// Whether the program still runs, how it ended and what it wrote to its error output.
std::string programOutcome(QProcess& program, const QTemporaryDir& home)
{
    QString logs;
    for (const char* name : {"diagnostics.log", "hover-diag.log"}) {
        const QList<QByteArray> lines = readFile(home.filePath(QStringLiteral(".local/state/quaymark/") + QLatin1String(name))).split('\n');
        logs += QStringLiteral("--- %1\n").arg(QLatin1String(name));
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
            logs += QString::fromUtf8(lines[i]) + QLatin1Char('\n');
    }
    const QString state = program.state() == QProcess::Running ? QStringLiteral("running")
                          : program.exitStatus() == QProcess::CrashExit
                              ? QStringLiteral("crashed")
                              : QStringLiteral("exited with %1").arg(program.exitCode());
    return (state + QLatin1Char('\n') + QString::fromLocal8Bit(program.readAllStandardError()) + logs).toStdString();
}

// Command-Option-Space is Control-Alt-Space on this keyboard.
void typeShortcut(XTestKeyboard& keyboard)
{
    keyboard.press(keysymControlL);
    keyboard.press(keysymAltLeft);
    keyboard.press(keysymSpaceKey);
    keyboard.release(keysymSpaceKey);
    keyboard.release(keysymAltLeft);
    keyboard.release(keysymControlL);
}

// Typed on the server's keyboard under a window manager, each press of the main shortcut toggles
// the panel once: the key grab that takes the keyboard while the key is down hides nothing itself.
TEST(QuaymarkAppProcess, OnX11EachPressOfTheMainShortcutTogglesThePanel)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    XTestKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.isConnected());

    QTemporaryDir home;
    const PrivateBus bus;
    const QDir data(home.filePath(".config/quaymark"));
    {
        quaymark::QuaymarkConfigurationStore store(data.filePath("configuration.json"));
        store.updateConfiguration([](quaymark::QuaymarkConfiguration& c) {
            c.mainPanelShortcutData =
                HotKeyShortcut{0x31, HotKeyShortcut::commandModifier | HotKeyShortcut::optionModifier}.toStoredData();
        });
    }
    QProcessEnvironment environment = privateEnvironment(home, bus);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));

    // A window manager, as on a desktop: it gives the panel the keyboard when the panel asks.
    QProcess windowManager;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        GTEST_SKIP() << "no openbox to start";
    windowManager.setProcessEnvironment(environment);
    windowManager.start(openbox, {});
    ASSERT_TRUE(windowManager.waitForStarted(10000));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The start-up shows the panel.
    ASSERT_TRUE(waitWhileProgramRuns(program, [&] { return keyboard.showsTopLevel(panelWindowName); }))
        << program.readAllStandardError().toStdString();

    typeShortcut(keyboard);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return !keyboard.showsTopLevel(panelWindowName); }))
        << "the first press did not hide the panel\n" << programOutcome(program, home);
    typeShortcut(keyboard);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return keyboard.showsTopLevel(panelWindowName); }))
        << "the second press did not show the panel\n" << programOutcome(program, home);
    typeShortcut(keyboard);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return !keyboard.showsTopLevel(panelWindowName); }))
        << "the third press did not hide the panel\n" << programOutcome(program, home);

    for (QProcess* process : {&program, &windowManager}) {
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

// On X11 the pointer reaching the left edge over another program's window shows the hidden panel,
// heard from the server's raw input events rather than a poll.
TEST(QuaymarkAppProcess, OnX11ThePointerAtTheEdgeShowsTheHiddenPanel)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    XTestKeyboard user(server.display());
    ASSERT_TRUE(user.isConnected());
    QTemporaryDir home;
    const PrivateBus bus;
    const QDir data(home.filePath(".config/quaymark"));
    {
        quaymark::QuaymarkConfigurationStore store(data.filePath("configuration.json"));
        store.updateConfiguration([](quaymark::QuaymarkConfiguration& c) {
            c.mainPanelShortcutData =
                HotKeyShortcut{0x31, HotKeyShortcut::commandModifier | HotKeyShortcut::optionModifier}.toStoredData();
        });
    }
    QProcessEnvironment environment = privateEnvironment(home, bus);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    QProcess windowManager;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        GTEST_SKIP() << "no openbox to start";
    windowManager.setProcessEnvironment(environment);
    windowManager.start(openbox, {});
    ASSERT_TRUE(windowManager.waitForStarted(10000));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitWhileProgramRuns(program, [&] { return user.showsTopLevel(panelWindowName); }))
        << program.readAllStandardError().toStdString();
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return readFile(log).contains("Pointer: the X server's raw input events"); }))
        << programOutcome(program, home);

    // Hidden with the pointer far from the edge, then moved there.
    user.movePointer(900, 400);
    typeShortcut(user);
    ASSERT_TRUE(waitWhileProgramRuns(program, [&] { return !user.showsTopLevel(panelWindowName); }))
        << programOutcome(program, home);
    user.movePointer(1, 400);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return user.showsTopLevel(panelWindowName); }))
        << "the pointer at the edge did not show the panel\n" << programOutcome(program, home);

    for (QProcess* process : {&program, &windowManager}) {
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

// Starts the program, waits until its start-up was logged, and ends it as a logout does.
void runOnce(const QProcessEnvironment& environment, const QString& logPath)
{
    const QByteArray started("[INFO] Application services started\n");
    const qsizetype before = readFile(logPath).count(started);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(waitWhileRunning(program, [&] { return readFile(logPath).count(started) > before; }))
        << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST(QuaymarkAppProcess, AStartOnAFreshHomeWritesOnlyIntoItsFourFolders)
{
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> variables; // below the home
        QStringList folders;
    } cases[] = {
        {"defaults", {}, {".config/quaymark", ".local/state/quaymark", ".cache/quaymark", "run/quaymark"}},
        {"variables set",
         {{"XDG_CONFIG_HOME", "xc"}, {"XDG_STATE_HOME", "xs"}, {"XDG_CACHE_HOME", "xk"}, {"XDG_DATA_HOME", "xd"}},
         {"xc/quaymark", "xs/quaymark", "xk/quaymark", "run/quaymark"}},
    };
    // The sound server's client makes its own folder in the runtime folder when it runs; a stand-in
    // that does the same comes first on the path, whether or not this machine has the client.
    QTemporaryDir tools;
    {
        QFile pactl(tools.filePath("pactl"));
        ASSERT_TRUE(pactl.open(QIODevice::WriteOnly));
        pactl.write("#!/bin/sh\nmkdir -p \"$XDG_RUNTIME_DIR/pulse\"\n");
        pactl.close();
        ASSERT_TRUE(pactl.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const PrivateBus bus;
        QProcessEnvironment environment = privateEnvironment(home, bus);
        for (const auto& [name, value] : c.variables)
            environment.insert(name, home.filePath(value));
        environment.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        runOnce(environment, home.filePath(c.folders[1] + "/diagnostics.log"));

        EXPECT_TRUE(QFileInfo(home.filePath(c.folders[0] + "/configuration.json")).isFile());
        EXPECT_TRUE(QFileInfo(home.filePath(c.folders[1] + "/runtime.json")).isFile());
        EXPECT_TRUE(QFileInfo(home.filePath(c.folders[2] + "/DemoHome")).isDir());
        QStringList outside;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = QDir(home.path()).relativeFilePath(it.next());
            const bool inside = std::any_of(c.folders.cbegin(), c.folders.cend(), [&](const QString& folder) {
                return entry == folder || entry.startsWith(folder + '/');
            });
            // The folders holding the four are made on the way.
            const bool above = std::any_of(c.folders.cbegin(), c.folders.cend(), [&](const QString& folder) {
                return folder.startsWith(entry + '/') && it.fileInfo().isDir();
            });
            if (!inside && !above)
                outside << entry;
        }
        EXPECT_TRUE(outside.isEmpty()) << outside.join(", ").toStdString();
    }
}

// Sets every "showPlayer" in the document to false.
QJsonValue withoutPlayer(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = it.key() == QLatin1String("showPlayer") ? QJsonValue(false) : withoutPlayer(*it);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(withoutPlayer(item));
        return array;
    }
    return value;
}

bool showsPlayer(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if ((it.key() == QLatin1String("showPlayer") && it->toBool()) || showsPlayer(*it))
                return true;
    }
    return false;
}

TEST(QuaymarkAppProcess, TheFilesOfAnEarlierVersionAreMovedBeforeTheyAreReadAndTheMoveIsLoggedOnce)
{
    QTemporaryDir home;
    const PrivateBus bus;
    const QProcessEnvironment environment = privateEnvironment(home, bus);
    const QString log = home.filePath(".local/state/quaymark/diagnostics.log");
    runOnce(environment, log);

    // What an earlier version would have left: its configuration with the player off, its log.
    const QDir earlier(home.filePath(".local/share/Quaymark/Quaymark"));
    ASSERT_TRUE(earlier.mkpath("."));
    const QJsonDocument written = QJsonDocument::fromJson(readFile(home.filePath(".config/quaymark/configuration.json")));
    ASSERT_TRUE(written.isObject());
    ASSERT_TRUE(showsPlayer(written.object()));
    QFile configuration(earlier.filePath("configuration.json"));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write(QJsonDocument(withoutPlayer(written.object()).toObject()).toJson());
    configuration.close();
    const QByteArray earlierLine =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + " [INFO] written by the earlier version\n";
    QFile earlierLog(earlier.filePath("diagnostics.log"));
    ASSERT_TRUE(earlierLog.open(QIODevice::WriteOnly));
    earlierLog.write(earlierLine);
    earlierLog.close();
    ASSERT_TRUE(QDir(home.filePath(".config/quaymark")).removeRecursively());
    ASSERT_TRUE(QDir(home.filePath(".local/state/quaymark")).removeRecursively());

    runOnce(environment, log);
    const QByteArray moved = readFile(log);
    EXPECT_TRUE(moved.contains(earlierLine)) << moved.toStdString();
    EXPECT_EQ(moved.count("folder_move moved=2 "), 1) << moved.toStdString();
    EXPECT_FALSE(showsPlayer(QJsonDocument::fromJson(readFile(home.filePath(".config/quaymark/configuration.json"))).object()));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".local/share/Quaymark")));

    runOnce(environment, log);
    EXPECT_EQ(readFile(log).count("folder_move"), 1);
}

} // namespace

namespace {

// Runs a program to its end (at most 5 minutes: an install copies a few megabytes).
struct Finished {
    int exitCode = -1;
    QByteArray output;
};
Finished runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

} // namespace

TEST(QuaymarkInstall, TheInstalledProgramFindsItsResourcesAndProbeAndALauncherFindsIt)
{
    QTemporaryDir prefix(QDir::tempPath() + QStringLiteral("/quaymark prefix-XXXXXX")); // a space, as Exec must quote
    ASSERT_TRUE(prefix.isValid());
    const Finished install = runToEnd(QStringLiteral(QUAYMARK_CMAKE_COMMAND),
                                      {"--install", QStringLiteral(QUAYMARK_TEST_BINARY_DIR), "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const QDir installed(prefix.path());
    const QString program = installed.filePath("bin/Quaymark");
    for (const char* path : {"bin/Quaymark", "lib/quaymark/libQuaymarkMediaProbe.so", "libexec/quaymark/QuaymarkMediaProbeTool",
                             "share/quaymark/Demo/desktop.json", "share/quaymark/Localization/en.json",
                             "share/icons/hicolor/scalable/apps/quaymark.svg"})
        EXPECT_TRUE(QFileInfo(installed.filePath(QLatin1String(path))).isFile()) << path;
    if (QUAYMARK_HAS_PDF_MODULE) {
        EXPECT_TRUE(QFileInfo(installed.filePath("lib/quaymark/libQuaymarkPdfPages.so")).isFile());
    }
    const QByteArray entry = readFile(installed.filePath("share/applications/quaymark.desktop"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nExec=\"" + QFile::encodeName(program) + "\"\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=quaymark\n"));
    // KDE Plasma lists other windows, and gives their pictures, only to a program whose entry names them.
    EXPECT_TRUE(entry.contains("\nX-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_plasma_virtual_desktop_management\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")) << entry.toStdString();

    const Finished version = runToEnd(program, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.contains(QUAYMARK_VERSION)) << version.output.toStdString();
    const Finished probe = runToEnd(program, {"--quaymark-screen-recording-status"});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_FALSE(probe.output.trimmed().isEmpty());

    // Started from the prefix, far from the build: the demo desktop and the texts come from
    // share/quaymark, or the start-up ends with an error.
    QTemporaryDir home;
    const PrivateBus bus;
    QProcess started;
    started.setProcessEnvironment(privateEnvironment(home, bus));
    started.setProcessChannelMode(QProcess::MergedChannels);
    started.start(program, {});
    ASSERT_TRUE(started.waitForStarted(5000));
    const QString log = home.filePath(".local/state/quaymark/diagnostics.log");
    EXPECT_TRUE(waitWhileRunning(started, [&] { return QFile::exists(home.filePath(".config/quaymark/configuration.json")); }))
        << started.readAll().toStdString();
    // The log is written a second after its first lines.
    EXPECT_TRUE(waitWhileRunning(started, [&] { return readFile(log).contains("[INFO] Application services started\n"); }))
        << readFile(log).toStdString();
    started.terminate();
    ASSERT_TRUE(started.waitForFinished(30000));
    EXPECT_EQ(started.exitCode(), 0) << started.readAll().toStdString();
}
