#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Permissions/AutomationPermissionProbeCache.hpp"
#include "Services/Permissions/PermissionProbeAnswer.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

namespace platform {
class Workspace;
} // namespace platform

// Whether the program may send events to another application, read without a prompt by a child
// copy of the program and cached per target. The child answers by exit status only: 0 allowed,
// 1 not permitted, 3 would need the user's consent, 2 anything else or no target after the switch.
class AutomationPermissionProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-automation-status";
    static constexpr Duration childTimeout = seconds(1.5);
    static constexpr Duration defaultRetryDelay = seconds(0.3);

    // Child side.
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const AutomationStatusReader& automationStatus);
    static void exitIfRequested(const QStringList& arguments, const AutomationStatusReader& automationStatus);

    // Parent side. What the probe needs of the program, installed at start-up.
    struct Dependencies {
        std::shared_ptr<platform::Workspace> workspace; // which targets run; opening one hidden
        Scheduler* scheduler = nullptr;                 // the retry delay; empty: none
        std::function<QDateTime()> now;                 // empty: the system's wall time
    };
    static void install(Dependencies dependencies);

    // The process-wide cache, made on first use.
    static AutomationPermissionProbeCache& cache();
    // The cached answer; off the main thread a child runs when the target runs and nothing recent
    // answers (up to about 1.7 s). On the main thread never a child and never a wait.
    static TCCPermissionStatus status(const QString& targetBundleIdentifier);
    // status() as a plain function, for the permission readers.
    static AutomationStatusReader statusReader();
    // One child for the target; unknown when it cannot start, is killed after `timeout`, or
    // ends any other way than with 0 to 3.
    static TCCPermissionStatus run(const QString& targetBundleIdentifier, Duration timeout = childTimeout);

    struct RefreshOptions {
        std::function<bool(const QString&)> isRunning;           // empty: the workspace lists it
        AutomationStatusReader readStatus;                       // any thread; empty: status()
        Duration retryDelay = defaultRetryDelay;
        std::function<bool()> isCancelled;                       // empty: never
    };
    // On the main thread: re-reads a running target twice at most (never launching it), the
    // cached answer dropped before each read; unknown when it is not running or cancelled.
    static QCoro::Task<TCCPermissionStatus> refreshWithoutLaunching(QString targetBundleIdentifier, RefreshOptions options);
    static QCoro::Task<TCCPermissionStatus> refreshWithoutLaunching(QString targetBundleIdentifier);
    // On the main thread: starts an installed target without bringing it forward, so that its
    // permission can be read or asked for; true when it runs.
    static QCoro::Task<bool> prepareTargetForUserAction(QString targetBundleIdentifier);
};

} // namespace quaymark
