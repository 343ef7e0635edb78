#pragma once

#include "Foundation/FixedSchedule.hpp"
#include "Foundation/Sleeper.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Services/WindowPreviews/WindowPreviewAXWindowResolver.hpp"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class WindowServer;
class Workspace;
struct Platform;
} // namespace platform

// One look at the window server after an activation step.
struct WindowPreviewActivationObservation {
    bool targetExists = false;
    bool appIsFrontmost = false;
    // On screen, or sharing a Space with the Spaces shown now.
    bool targetIsOnActiveSpace = false;
    // The front-most visible window among the application's known windows.
    std::optional<quint32> activeWindowID;

    bool operator==(const WindowPreviewActivationObservation&) const = default;
};

namespace WindowPreviewActivationCoordinator {
// The pause before each verification sample, from the end of the previous one.
const FixedSchedule& verificationDelays();
} // namespace WindowPreviewActivationCoordinator

// Brings a process to the front with one given window, switching to the window's Space, and makes
// that window key, through the platform's window server. (The macOS window server takes a hand-built
// make-key event record for the last step; our window server's operation does the whole job, so
// there is no record to post here.)
class WindowPreviewSpaceActivator {
public:
    explicit WindowPreviewSpaceActivator(std::shared_ptr<platform::WindowServer> windowServer)
        : m_windowServer(std::move(windowServer))
    {
    }
    // False when the window server cannot do it.
    bool activate(qint32 pid, quint32 windowID) const;

private:
    std::shared_ptr<platform::WindowServer> m_windowServer;
};

// The steps of one activation; the service runs them against the platform, tests script them.
class WindowPreviewActivationSteps {
public:
    virtual ~WindowPreviewActivationSteps() = default;
    // The snapshot's application, found and un-hidden; none when it is not running.
    virtual std::optional<platform::RunningApplication> unhideApplication(const WindowPreviewSnapshot& snapshot) = 0;
    // Un-minimise, front with its Space, make main and focused, raise. True when a step took effect.
    virtual bool activateOnce(const WindowPreviewSnapshot& snapshot) = 0;
    // Brings all the application's windows forward.
    virtual void activateApplication(const platform::RunningApplication& application) = 0;
    virtual WindowPreviewActivationObservation sample(const WindowPreviewSnapshot& snapshot, const QSet<quint32>& known) = 0;
};

// Brings exactly one previewed window to the front (un-minimised, on its Space, its application
// frontmost) and watches the window server to tell whether that worked.
class WindowPreviewActivationService {
public:
    using IsCancelled = std::function<bool()>;

    WindowPreviewActivationService(const platform::Platform& platform,
                                   WindowPreviewAXWindowResolver::RemoteResolver remoteResolver = {},
                                   Sleeper& sleeper = ThreadSleeper::shared());

    // Runs off the main thread and resumes the caller on its own thread. isCancelled is asked on
    // the worker: it must be safe to call from any thread.
    QCoro::Task<WindowPreviewActivationOutcome> activate(WindowPreviewSnapshot snapshot, QSet<quint32> knownWindowIDs,
                                                         IsCancelled isCancelled = {}) const;
    // The same, blocking the calling thread (never the main thread).
    WindowPreviewActivationOutcome activateNow(const WindowPreviewSnapshot& snapshot, const QSet<quint32>& knownWindowIDs,
                                               const IsCancelled& isCancelled = {}) const;

    // The attempts and verification samples over any steps: at most two attempts, each followed
    // by the verification schedule, then one last sample.
    static WindowPreviewActivationOutcome run(WindowPreviewActivationSteps& steps, Sleeper& sleeper,
                                              const WindowPreviewSnapshot& snapshot, QSet<quint32> knownWindowIDs,
                                              const IsCancelled& isCancelled);

    // The running application of a snapshot: its process when it still runs (with the same bundle
    // identifier), else the first running one with the snapshot's bundle identifier.
    static std::optional<platform::RunningApplication> currentRunningApplication(const platform::Workspace& workspace,
                                                                                 const WindowPreviewSnapshot& snapshot);
    // The frontmost application is the snapshot's: the same process, or the same bundle identifier.
    static bool isFrontmost(const std::optional<platform::RunningApplication>& frontmost,
                            const WindowPreviewSnapshot& snapshot);

private:
    std::shared_ptr<platform::Accessibility> m_accessibility;
    std::shared_ptr<platform::WindowServer> m_windowServer;
    std::shared_ptr<platform::Workspace> m_workspace;
    WindowPreviewAXWindowResolver::RemoteResolver m_remoteResolver;
    WindowPreviewSpaceActivator m_spaceActivator;
    Sleeper* m_sleeper;
};

// Cancels one activation: set on the main thread, read by the activation's worker.
class WindowPreviewActivationCancellation {
public:
    void cancel() { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }
    // What activate() asks; it shares this cancellation's flag.
    WindowPreviewActivationService::IsCancelled check() const
    {
        return [flag = m_flag] { return flag->load(); };
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quaymark
