#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"

#include "Services/Permissions/PermissionProcessProbes.hpp"

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Processes/SelfProbeProcess.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <coroutine>
#include <mutex>

namespace quaymark {

namespace {

// How long a child told to end gets: none, it is killed at once and reaped.
constexpr Duration killAtOnce{0};
// Running targets the probe remembers at most.
constexpr qsizetype maximumRunningTargets = 1024;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What the probe knows of the program, readable from any thread. The running targets follow the
// workspace's notifications on the main thread, so a worker never asks the workspace itself.
struct Installed {
    std::mutex mutex;
    AutomationPermissionProcessProbe::Dependencies dependencies;
    QSet<QString> running;
    QObject* listener = nullptr;
};

Installed& installed()
{
    static Installed shared;
    return shared;
}

QDateTime currentTime()
{
    std::function<QDateTime()> now;
    {
        const std::lock_guard guard(installed().mutex);
        now = installed().dependencies.now;
    }
    return now ? now() : QDateTime::currentDateTimeUtc();
}

bool targetRuns(const QString& target)
{
    const std::lock_guard guard(installed().mutex);
    return installed().running.contains(target);
}

void resetRunning(const platform::Workspace& workspace)
{
    QSet<QString> running;
    for (const platform::RunningApplication& app : workspace.runningApplications()) {
        if (app.hasBundleIdentifier() && running.size() < maximumRunningTargets)
            running.insert(app.bundleIdentifier);
    }
    const std::lock_guard guard(installed().mutex);
    installed().running = std::move(running);
}

// Runs a blocking read on the shared pool; the awaiting coroutine resumes on the main thread.
class PoolRead {
public:
    PoolRead(AutomationStatusReader read, QString target) : m_read(std::move(read)), m_target(std::move(target)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        SerialQueue::runConcurrently(
            [state = m_state, read = m_read, target = m_target, waiting] {
                *state = read(target);
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
            },
            1);
    }
    TCCPermissionStatus await_resume() const { return *m_state; }

private:
    AutomationStatusReader m_read;
    QString m_target;
    std::shared_ptr<TCCPermissionStatus> m_state = std::make_shared<TCCPermissionStatus>(TCCPermissionStatus::unknown);
};

} // namespace

std::optional<PermissionProbeAnswer> AutomationPermissionProcessProbe::answer(const QStringList& arguments,
                                                                              const AutomationStatusReader& automationStatus)
{
    const qsizetype index = arguments.indexOf(QLatin1String(switchName), 1);
    if (index < 0)
        return std::nullopt;
    if (index + 1 >= arguments.size())
        return PermissionProbeAnswer{{}, 2};
    const TCCPermissionStatus status =
        automationStatus ? automationStatus(arguments.at(index + 1)) : TCCPermissionStatus::unknown;
    switch (status) {
    case TCCPermissionStatus::allowed:
        return PermissionProbeAnswer{{}, 0};
    case TCCPermissionStatus::denied:
        return PermissionProbeAnswer{{}, 1};
    case TCCPermissionStatus::notDetermined:
        return PermissionProbeAnswer{{}, 3};
    case TCCPermissionStatus::unknown:
        break;
    }
    return PermissionProbeAnswer{{}, 2};
}

void AutomationPermissionProcessProbe::exitIfRequested(const QStringList& arguments,
                                                       const AutomationStatusReader& automationStatus)
{
    if (const auto reply = answer(arguments, automationStatus))
        PermissionProcessProbes::finish(*reply);
}

void AutomationPermissionProcessProbe::install(Dependencies dependencies)
{
    const std::shared_ptr<platform::Workspace> workspace = dependencies.workspace;
    QObject* previous = nullptr;
    {
        const std::lock_guard guard(installed().mutex);
        installed().dependencies = std::move(dependencies);
        previous = std::exchange(installed().listener, nullptr);
        installed().running.clear();
    }
    delete previous;
    if (!workspace)
        return;
    auto* listener = new QObject(workspace.get());
    const auto follow = [weak = std::weak_ptr<platform::Workspace>(workspace)] {
        if (const auto live = weak.lock())
            resetRunning(*live);
    };
    QObject::connect(workspace.get(), &platform::Workspace::applicationLaunched, listener, follow);
    QObject::connect(workspace.get(), &platform::Workspace::applicationTerminated, listener, follow);
    QObject::connect(listener, &QObject::destroyed, listener, [listener] {
        const std::lock_guard guard(installed().mutex);
        if (installed().listener == listener)
            installed().listener = nullptr;
    });
    {
        const std::lock_guard guard(installed().mutex);
        installed().listener = listener;
    }
    resetRunning(*workspace);
}

AutomationPermissionProbeCache& AutomationPermissionProcessProbe::cache()
{
    static AutomationPermissionProbeCache shared;
    return shared;
}

TCCPermissionStatus AutomationPermissionProcessProbe::status(const QString& targetBundleIdentifier)
{
    if (targetBundleIdentifier.isEmpty())
        return TCCPermissionStatus::unknown;
    return cache().status(targetBundleIdentifier, currentTime(), !onMainThread(), [&targetBundleIdentifier] {
        // A target that does not run has no one to send events to.
        if (!targetRuns(targetBundleIdentifier))
            return TCCPermissionStatus::unknown;
        return run(targetBundleIdentifier);
    });
}

AutomationStatusReader AutomationPermissionProcessProbe::statusReader()
{
    return [](const QString& targetBundleIdentifier) { return status(targetBundleIdentifier); };
}

TCCPermissionStatus AutomationPermissionProcessProbe::run(const QString& targetBundleIdentifier, Duration timeout)
{
    const auto ending =
        platform::SelfProbeProcess::run({QLatin1String(switchName), targetBundleIdentifier}, timeout, killAtOnce);
    if (!ending)
        return TCCPermissionStatus::unknown;
    return PermissionProbeAnswers::statusFromExit(ending->exited, ending->exitStatus);
}

QCoro::Task<TCCPermissionStatus> AutomationPermissionProcessProbe::refreshWithoutLaunching(QString targetBundleIdentifier)
{
    co_return co_await refreshWithoutLaunching(std::move(targetBundleIdentifier), RefreshOptions{});
}

QCoro::Task<TCCPermissionStatus> AutomationPermissionProcessProbe::refreshWithoutLaunching(QString targetBundleIdentifier,
                                                                                          RefreshOptions options)
{
    const std::function<bool(const QString&)> isRunning =
        options.isRunning ? options.isRunning : std::function<bool(const QString&)>(&targetRuns);
    const AutomationStatusReader read = options.readStatus ? options.readStatus : statusReader();
    const auto cancelled = [&options] { return options.isCancelled && options.isCancelled(); };
    if (!isRunning(targetBundleIdentifier))
        co_return TCCPermissionStatus::unknown;
    Scheduler* scheduler = nullptr;
    {
        const std::lock_guard guard(installed().mutex);
        scheduler = installed().dependencies.scheduler;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cancelled())
            co_return TCCPermissionStatus::unknown;
        cache().invalidate(targetBundleIdentifier);
        PoolRead reading(read, targetBundleIdentifier);
        const TCCPermissionStatus answer = co_await reading;
        if (answer != TCCPermissionStatus::unknown)
            co_return answer;
        if (attempt == 0) {
            if (scheduler)
                co_await scheduler->delay(options.retryDelay);
            else
                co_await QCoro::sleepFor(options.retryDelay);
        }
    }
    co_return TCCPermissionStatus::unknown;
}

QCoro::Task<bool> AutomationPermissionProcessProbe::prepareTargetForUserAction(QString targetBundleIdentifier)
{
    std::shared_ptr<platform::Workspace> workspace;
    {
        const std::lock_guard guard(installed().mutex);
        workspace = installed().dependencies.workspace;
    }
    if (!workspace || targetBundleIdentifier.isEmpty())
        co_return false;
    const auto running = workspace->runningApplications();
    if (std::any_of(running.begin(), running.end(),
                    [&](const platform::RunningApplication& app) { return app.bundleIdentifier == targetBundleIdentifier; }))
        co_return true;
    const std::optional<QString> path = workspace->applicationPath(targetBundleIdentifier);
    if (!path)
        co_return false;
    platform::OpenConfiguration hidden;
    hidden.activates = false;
    const QPointer<platform::Workspace> guard(workspace.get());
    const auto opened = co_await workspace->openApplication(*path, hidden);
    if (!opened || !guard)
        co_return false;
    cache().invalidate(targetBundleIdentifier);
    resetRunning(*workspace);
    co_return workspace->application(opened->pid).has_value();
}

} // namespace quaymark
