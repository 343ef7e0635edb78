#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Services/Browsers/BrowserInteractionCommand.hpp"
#include "Services/Browsers/BrowserNativeCommandExecutor.hpp"

#include <QDateTime>
#include <QHash>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

class AccessibilityTabsService;

namespace platform {
class Accessibility;
class KeyEvents;
class SystemLog;
class Workspace;
} // namespace platform

enum class BrowserInteractionResult {
    success,
    cancelled,
    targetStale,
    browserUnavailable,
    permissionRequired,
    commandUnavailable,
    commandDisabled,
    invocationFailed,
    timedOut,
};

QString toString(BrowserInteractionResult result);

// The browser process a request was made for: its pid, bundle identifier and launch date.
struct BrowserInteractionProcessIdentity {
    qint32 pid = 0;
    QString bundleIdentifier;
    QDateTime launchDate;

    bool operator==(const BrowserInteractionProcessIdentity&) const = default;

    // The identity of the running process, when it runs with the expected bundle identifier
    // (compared ignoring case) and has a launch date.
    static std::optional<BrowserInteractionProcessIdentity> current(const platform::Workspace& workspace, qint32 pid,
                                                                   const std::optional<QString>& expectedBundleIdentifier);
    // The same process still runs: same pid, bundle identifier and launch date.
    bool isCurrent(const platform::Workspace& workspace) const;
};

struct AccessibilityBrowserTabTarget {
    GenericTabInfo tab;
    BrowserInteractionProcessIdentity process;
};

struct AccessibilityBrowserWindowTarget {
    GenericWindowTabsInfo window;
    BrowserInteractionProcessIdentity process;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> windowTitle;
};

// How the coordinator reaches browsers.
class AccessibilityBrowserInteracting {
public:
    virtual ~AccessibilityBrowserInteracting() = default;
    virtual BrowserInteractionResult perform(BrowserInteractionCommand command, qint32 ownerPID) = 0;
    virtual bool restoreKeyboardFocus(const AccessibilityBrowserTabTarget& target) = 0;
    virtual bool bringTabForward(const AccessibilityBrowserTabTarget& target, bool requiresStableIdentity) = 0;
    virtual bool bringWindowForward(const AccessibilityBrowserWindowTarget& target) = 0;
};

// Posts a command's keyboard shortcut to one process (never to the system's event stream).
class BrowserShortcutPoster {
public:
    explicit BrowserShortcutPoster(std::shared_ptr<platform::KeyEvents> keyEvents) : m_keyEvents(std::move(keyEvents)) {}
    bool post(BrowserInteractionCommand command, qint32 pid) const;

private:
    std::shared_ptr<platform::KeyEvents> m_keyEvents;
};

// Tabs and windows come forward through the accessibility tab service; commands go to the
// browser's menu item first and to the posted shortcut second.
class AccessibilityBrowserBackend final : public AccessibilityBrowserInteracting {
public:
    static constexpr Duration keyboardFocusTimeout = Duration(250);

    AccessibilityBrowserBackend(std::shared_ptr<AccessibilityTabsService> tabsService,
                                std::shared_ptr<platform::Accessibility> accessibility,
                                BrowserNativeCommandExecutor commandExecutor, BrowserShortcutPoster shortcutPoster);

    BrowserInteractionResult perform(BrowserInteractionCommand command, qint32 ownerPID) override;
    bool restoreKeyboardFocus(const AccessibilityBrowserTabTarget& target) override;
    bool bringTabForward(const AccessibilityBrowserTabTarget& target, bool requiresStableIdentity) override;
    bool bringWindowForward(const AccessibilityBrowserWindowTarget& target) override;

    // The executor's answer in the coordinator's terms (posting the shortcut where it says so).
    static BrowserInteractionResult translate(BrowserNativeCommandExecutionResult result,
                                              const std::function<bool()>& postShortcut);

    const BrowserNativeCommandExecutor& commandExecutor() const { return m_commandExecutor; }

private:
    std::shared_ptr<AccessibilityTabsService> m_tabsService;
    std::shared_ptr<platform::Accessibility> m_accessibility;
    BrowserNativeCommandExecutor m_commandExecutor;
    BrowserShortcutPoster m_shortcutPoster;
};

// One serial executor per browser process, added on first use and kept (an executor holds no
// state; a later process with the same pid shares it).
class BrowserProcessInteractionRegistry {
public:
    SerialQueue& executor(qint32 pid);
    qsizetype count() const;

private:
    mutable std::mutex m_lock;
    QHash<qint32, std::shared_ptr<SerialQueue>> m_executors;
};

// The one path through which the central state selects accessibility-read browser tabs and sends
// them the five tab commands. Work for one browser process runs strictly in order on that
// process's executor; different processes run in parallel. Failures are logged with their time.
class BrowserInteractionCoordinator {
public:
    static constexpr auto logCategory = "BrowserInteraction";

    struct Dependencies {
        std::shared_ptr<AccessibilityBrowserInteracting> backend;
        std::shared_ptr<platform::Workspace> workspace;
        std::function<bool()> isTrusted;                                              // none: never trusted
        std::function<bool(const BrowserInteractionProcessIdentity&)> isProcessCurrent; // none: the workspace says
        std::shared_ptr<platform::SystemLog> systemLog;                               // none: only the diagnostic log
        const Clock* clock = nullptr;                                                 // none: the system clock
    };

    explicit BrowserInteractionCoordinator(Dependencies dependencies);
    BrowserInteractionCoordinator(const BrowserInteractionCoordinator&) = delete;
    BrowserInteractionCoordinator& operator=(const BrowserInteractionCoordinator&) = delete;

    using ShouldContinue = std::function<bool()>;

    QCoro::Task<BrowserInteractionResult> selectTab(AccessibilityBrowserTabTarget target, bool userInitiated,
                                                    ShouldContinue shouldContinue);
    QCoro::Task<BrowserInteractionResult> perform(BrowserInteractionCommand command, AccessibilityBrowserTabTarget target,
                                                  bool userInitiated, ShouldContinue shouldContinue);
    QCoro::Task<BrowserInteractionResult> performWindowCommand(BrowserInteractionCommand command,
                                                               AccessibilityBrowserWindowTarget target,
                                                               bool userInitiated, ShouldContinue shouldContinue);

    // Runs any blocking operation on the process's executor: no trust test, timing or log line.
    template <typename F>
    auto serializedFuture(qint32 ownerPID, F&& operation)
    {
        return m_registry.executor(ownerPID).submit(std::forward<F>(operation));
    }

    AccessibilityBrowserInteracting& backend() const { return *m_deps.backend; }
    const BrowserProcessInteractionRegistry& registry() const { return m_registry; }

    // The operations as they run on the executor, synchronous.
    BrowserInteractionResult selectTabNow(const AccessibilityBrowserTabTarget& target, const ShouldContinue& shouldContinue);
    // Checks the target's process, activates it and brings the tab forward.
    BrowserInteractionResult bringForward(const AccessibilityBrowserTabTarget& target, bool forCommand,
                                          const ShouldContinue& shouldContinue);
    BrowserInteractionResult performNow(BrowserInteractionCommand command, const AccessibilityBrowserTabTarget& target,
                                        const ShouldContinue& shouldContinue);
    BrowserInteractionResult performWindowCommandNow(BrowserInteractionCommand command,
                                                     const AccessibilityBrowserWindowTarget& target,
                                                     const ShouldContinue& shouldContinue);

    static QString failureLine(qint32 pid, BrowserInteractionResult result, bool userInitiated, Duration elapsed);

private:
    QCoro::Task<BrowserInteractionResult> run(qint32 ownerPID, bool userInitiated,
                                              std::function<BrowserInteractionResult()> operation);
    bool isProcessCurrent(const BrowserInteractionProcessIdentity& identity) const;
    // Finds the process and brings it to the front when it is not; false when it is gone or refused.
    bool activateOwner(qint32 pid) const;
    void logFailure(qint32 pid, BrowserInteractionResult result, bool userInitiated, Duration elapsed) const;

    Dependencies m_deps;
    BrowserProcessInteractionRegistry m_registry;
};

} // namespace quaymark
