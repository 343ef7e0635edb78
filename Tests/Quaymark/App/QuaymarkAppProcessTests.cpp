// Starts the built program as a child against a private home and stops it the way a logout does.
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/HotKeys.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

using quaymark::platform::HotKeyShortcut;
using quaymark::testing::PrivateXServer;
using quaymark::testing::XTestKeyboard;

const QString programPath = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark");

// The program's own folders all below a private home; its instance socket in a private folder.
QProcessEnvironment privateEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Waits (at most 10 s) until the condition holds or the program ends.
template <typename Condition>
bool waitWhileRunning(const QProcess& program, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000 && program.state() == QProcess::Running)
        QThread::msleep(10);
    return condition();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(QuaymarkAppProcess, NormalStartLogsAndTerminationWritesWhatIsPending)
{
    QTemporaryDir home;
    QProcessEnvironment environment = privateEnvironment(home);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // The configuration file appears once start-up has opened the configuration; the log's own
    // write comes a second after its first line, so what follows is written by the shutdown.
    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(data.filePath("configuration.json")) && timer.elapsed() < 10000 && program.state() == QProcess::Running)
        QThread::msleep(10);
    QThread::msleep(100); // let the start-up job log its second line
    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);

    QFile log(data.filePath("diagnostics.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no diagnostic log";
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("[INFO] Application launch started\n"));
    EXPECT_TRUE(text.contains("[INFO] Application services started\n"));
    EXPECT_FALSE(QFile::exists(home.filePath(".config/autostart/quaymark.desktop"))); // launch at login is off
}

TEST(QuaymarkAppProcess, ASecondStartHandsOverToTheRunningOneAndEnds)
{
    QTemporaryDir home;
    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    QProcess first;
    first.setProcessEnvironment(privateEnvironment(home));
    first.start(programPath, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitWhileRunning(first, [&] { return QFile::exists(data.filePath("configuration.json")); }))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(data.filePath("instance.lock")));

    QProcess second;
    second.setProcessEnvironment(privateEnvironment(home));
    second.start(programPath, {"--debug-keep-panels-open"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first reads the arguments and logs it; its log is written a second later.
    EXPECT_TRUE(waitWhileRunning(first, [&] { return readFile(data.filePath("diagnostics.log")).contains("instance_handover"); }));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);
    const QByteArray log = readFile(data.filePath("diagnostics.log"));
    EXPECT_EQ(log.count("[INFO] Application launch started\n"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("[INFO] instance_handover arguments=2\n")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(data.filePath("instance.lock")));
}

TEST(QuaymarkAppProcess, AStartAfterTheRunningOneWasKilledTakesOver)
{
    QTemporaryDir home;
    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    QProcess crashed;
    crashed.setProcessEnvironment(privateEnvironment(home));
    crashed.start(programPath, {});
    ASSERT_TRUE(crashed.waitForStarted(5000));
    ASSERT_TRUE(waitWhileRunning(crashed, [&] {
        return readFile(data.filePath("diagnostics.log")).contains("[INFO] Application services started\n");
    }));
    crashed.kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(crashed.waitForFinished(5000));
    ASSERT_TRUE(QFile::exists(data.filePath("instance.lock")));

    QProcess next;
    next.setProcessEnvironment(privateEnvironment(home));
    next.start(programPath, {});
    ASSERT_TRUE(next.waitForStarted(5000));
    // The new one runs as the instance: it starts up and logs as the first did.
    EXPECT_TRUE(waitWhileRunning(next, [&] {
        return readFile(data.filePath("diagnostics.log")).count("[INFO] Application services started\n") >= 2;
    })) << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(5000));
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
    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    {
        quaymark::QuaymarkConfigurationStore store(data.filePath("configuration.json"));
        store.updateConfiguration([](quaymark::QuaymarkConfiguration& c) {
            c.mainPanelShortcutData =
                HotKeyShortcut{0x31, HotKeyShortcut::commandModifier | HotKeyShortcut::optionModifier}.toStoredData();
        });
    }
    QProcessEnvironment environment = privateEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    // No session bus: the program leaves the user's own alone.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));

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
        << "the first press did not hide the panel";
    typeShortcut(keyboard);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return keyboard.showsTopLevel(panelWindowName); }))
        << "the second press did not show the panel";
    typeShortcut(keyboard);
    EXPECT_TRUE(waitWhileProgramRuns(program, [&] { return !keyboard.showsTopLevel(panelWindowName); }))
        << "the third press did not hide the panel";

    for (QProcess* process : {&program, &windowManager}) {
        process->terminate();
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

} // namespace
