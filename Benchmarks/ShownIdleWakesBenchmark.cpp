// What the shown panel costs while nothing changes: the real program started on a private X
// server with openbox (a normal account's run where the benchmark runs as root), its panel shown
// at start-up with the pointer resting away from it, one other window open, a session bus of its
// own (the players are heard on it) and no player on it. Over half a minute the
// main thread's wakes (its voluntary context switches: each is a return from its loop's poll) are
// counted, with the whole process's CPU time.
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace quaymark;

namespace {

constexpr int kSettleSeconds = 10;
constexpr int kWindowSeconds = 30;

// A number field ("voluntary_ctxt_switches:") of /proc/<pid>/status.
std::optional<qint64> statusField(qint64 pid, const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toLongLong();
    return std::nullopt;
}

// The process's CPU time in nanoseconds (user and system, threads that ended included): fields 14
// and 15 of /proc/<pid>/stat, after the command's closing parenthesis.
qint64 processRunTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * (1'000'000'000 / ::sysconf(_SC_CLK_TCK));
}

void BM_ShownPanelIdle(benchmark::State& state)
{
    testing::PrivateX11Desktop desktop(QSize(1920, 1080));
    if (desktop.display().isEmpty()) {
        const std::string reason = desktop.skipReason().toStdString();
        state.SkipWithError(reason.c_str());
        return;
    }
    if (!desktop.startClient({QStringLiteral("--class"), QStringLiteral("Other"), QStringLiteral("--title"), QStringLiteral("Other")})
             .window) {
        state.SkipWithError("no other window");
        return;
    }
    // A session bus the program's account may use, as a user's session has.
    platform::testing::PrivateBus bus(true);
    if (!bus.isUp()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    // A home of its own, open to the account the program runs as.
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                           | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop.display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    // setpriv runs the program in its own place: the process's id is the program's.
    if (::geteuid() == 0)
        program.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid"), QStringLiteral("65534"), QStringLiteral("--regid"),
                                                  QStringLiteral("65534"), QStringLiteral("--clear-groups"), QStringLiteral(QUAYMARK_APP_BINARY)});
    else
        program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
    if (!program.waitForStarted(20000)) {
        state.SkipWithError("the program did not start");
        return;
    }
    const qint64 pid = program.processId();
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    if (program.state() != QProcess::Running) {
        state.SkipWithError("the program ended during its start");
        return;
    }
    double wakesPerMinute = 0;
    double cpuShare = 0;
    for (auto _ : state) {
        const std::optional<qint64> before = statusField(pid, "voluntary_ctxt_switches:");
        const qint64 runBefore = processRunTime(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
        const std::optional<qint64> after = statusField(pid, "voluntary_ctxt_switches:");
        const qint64 runAfter = processRunTime(pid);
        if (!before || !after || program.state() != QProcess::Running) {
            state.SkipWithError("the program ended during the window");
            break;
        }
        wakesPerMinute = double(*after - *before) * 60.0 / kWindowSeconds;
        cpuShare = 100.0 * double(runAfter - runBefore) / 1e9 / kWindowSeconds;
    }
    state.counters["main_wakes_per_minute"] = wakesPerMinute;
    state.counters["cpu_percent_of_a_core"] = cpuShare;
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(5000);
}

BENCHMARK(BM_ShownPanelIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
