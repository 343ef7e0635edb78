#include "Services/WindowPreviews/WindowPreviewActivationService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace quaymark {

namespace {

using platform::AccessibilityValue;

constexpr Duration windowPreviewActivationMessagingTimeout = seconds(0.2);

// The steps against the platform's accessibility, window server and workspace.
class WindowPreviewPlatformActivationSteps final : public WindowPreviewActivationSteps {
public:
    WindowPreviewPlatformActivationSteps(platform::Accessibility* accessibility, std::shared_ptr<platform::WindowServer> windowServer,
                                         platform::Workspace* workspace,
                                         const WindowPreviewAXWindowResolver::RemoteResolver& remoteResolver,
                                         const WindowPreviewSpaceActivator& spaceActivator)
        : m_accessibility(accessibility),
          m_windowServer(std::move(windowServer)),
          m_workspace(workspace),
          m_remoteResolver(remoteResolver),
          m_spaceActivator(spaceActivator)
    {
    }

    std::optional<platform::RunningApplication> unhideApplication(const WindowPreviewSnapshot& snapshot) override
    {
        if (!m_workspace)
            return std::nullopt;
        auto application = WindowPreviewActivationService::currentRunningApplication(*m_workspace, snapshot);
        if (application)
            m_workspace->unhide(application->pid);
        return application;
    }

    bool activateOnce(const WindowPreviewSnapshot& snapshot) override
    {
        if (!m_accessibility || !m_accessibility->isProcessTrusted())
            return false;
        const auto appElement = m_accessibility->applicationElement(snapshot.ownerPID);
        (void)m_accessibility->setMessagingTimeout(appElement, windowPreviewActivationMessagingTimeout);
        const auto window = WindowPreviewAXWindowResolver::element(*m_accessibility, snapshot, appElement, m_remoteResolver);
        if (!window)
            return m_spaceActivator.activate(snapshot.ownerPID, snapshot.id);
        // Each step's own status is not judged: the samples are.
        (void)m_accessibility->setMessagingTimeout(*window, windowPreviewActivationMessagingTimeout);
        (void)m_accessibility->setAttribute(*window, platform::ax::kMinimized, AccessibilityValue(false));
        (void)m_spaceActivator.activate(snapshot.ownerPID, snapshot.id);
        (void)m_accessibility->setAttribute(*window, platform::ax::kMain, AccessibilityValue(true));
        (void)m_accessibility->setAttribute(*window, platform::ax::kFocused, AccessibilityValue(true));
        (void)m_accessibility->setAttribute(appElement, platform::ax::kFocusedWindow, AccessibilityValue(*window));
        (void)m_accessibility->performAction(*window, platform::ax::kRaise);
        return true;
    }

    void activateApplication(const platform::RunningApplication& application) override
    {
        if (m_workspace)
            m_workspace->activate(application.pid, platform::ActivationOption::AllWindows);
    }

    WindowPreviewActivationObservation sample(const WindowPreviewSnapshot& snapshot, const QSet<quint32>& known) override
    {
        WindowPreviewActivationObservation observation;
        if (m_workspace)
            observation.appIsFrontmost = WindowPreviewActivationService::isFrontmost(m_workspace->frontmostApplication(), snapshot);
        QList<platform::WindowServerWindow> windows;
        if (m_windowServer) {
            if (auto list = m_windowServer->windowList(platform::WindowListOption::None))
                windows = std::move(*list);
        }
        std::optional<platform::WindowServerWindow> target;
        for (const auto& window : std::as_const(windows)) {
            if (window.layer != 0)
                continue;
            if (!target && window.number == snapshot.id)
                target = window;
            if (!observation.activeWindowID && known.contains(window.number) && window.isOnScreen && window.alpha > 0)
                observation.activeWindowID = window.number;
        }
        observation.targetExists = target.has_value();
        if (target && target->isOnScreen) {
            observation.targetIsOnActiveSpace = true;
        } else if (m_windowServer) {
            const QSet<quint32> ids{snapshot.id};
            if (const auto spaces = SkyLightSpaceAPI(m_windowServer).snapshot(ids)) {
                const auto windowSpaces = spaces->spacesByWindowID.value(snapshot.id);
                observation.targetIsOnActiveSpace = windowSpaces.intersects(spaces->activeSpaceIDs);
            }
        }
        return observation;
    }

private:
    platform::Accessibility* m_accessibility;
    std::shared_ptr<platform::WindowServer> m_windowServer;
    platform::Workspace* m_workspace;
    const WindowPreviewAXWindowResolver::RemoteResolver& m_remoteResolver;
    const WindowPreviewSpaceActivator& m_spaceActivator;
};

bool windowPreviewVerifies(const WindowPreviewActivationObservation& sample, quint32 windowID)
{
    return sample.targetExists && sample.appIsFrontmost && sample.targetIsOnActiveSpace && sample.activeWindowID == windowID;
}

} // namespace

const FixedSchedule& WindowPreviewActivationCoordinator::verificationDelays()
{
    static const FixedSchedule delays{Duration(0), Duration(50), Duration(100), Duration(150), Duration(250), Duration(300)};
    return delays;
}

bool WindowPreviewSpaceActivator::activate(qint32 pid, quint32 windowID) const
{
    return m_windowServer && m_windowServer->frontProcessWithWindow(pid, windowID);
}

WindowPreviewActivationService::WindowPreviewActivationService(const platform::Platform& platform,
                                                               WindowPreviewAXWindowResolver::RemoteResolver remoteResolver,
                                                               Sleeper& sleeper)
    : m_accessibility(platform.accessibility),
      m_windowServer(platform.windowServer),
      m_workspace(platform.workspace),
      m_remoteResolver(remoteResolver ? std::move(remoteResolver)
                                      : WindowPreviewAXWindowResolver::platformRemoteResolver(platform.accessibility)),
      m_spaceActivator(platform.windowServer),
      m_sleeper(&sleeper)
{
}

std::optional<platform::RunningApplication>
WindowPreviewActivationService::currentRunningApplication(const platform::Workspace& workspace, const WindowPreviewSnapshot& snapshot)
{
    if (auto application = workspace.application(snapshot.ownerPID)) {
        if (!snapshot.bundleIdentifier
            || (application->hasBundleIdentifier() && application->bundleIdentifier == *snapshot.bundleIdentifier))
            return application;
    }
    if (!snapshot.bundleIdentifier)
        return std::nullopt;
    for (const auto& application : workspace.runningApplications()) {
        if (application.bundleIdentifier == *snapshot.bundleIdentifier)
            return application;
    }
    return std::nullopt;
}

bool WindowPreviewActivationService::isFrontmost(const std::optional<platform::RunningApplication>& frontmost,
                                                 const WindowPreviewSnapshot& snapshot)
{
    if (!frontmost)
        return false;
    if (frontmost->pid == snapshot.ownerPID)
        return true;
    return snapshot.bundleIdentifier && frontmost->hasBundleIdentifier() && frontmost->bundleIdentifier == *snapshot.bundleIdentifier;
}

WindowPreviewActivationOutcome WindowPreviewActivationService::run(WindowPreviewActivationSteps& steps, Sleeper& sleeper,
                                                                   const WindowPreviewSnapshot& snapshot,
                                                                   QSet<quint32> knownWindowIDs, const IsCancelled& isCancelled)
{
    using Outcome = WindowPreviewActivationOutcome;
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    knownWindowIDs.insert(snapshot.id);
    bool didRaise = false;
    int missingCount = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cancelled())
            return Outcome::cancelled;
        const auto application = steps.unhideApplication(snapshot);
        const bool raised = steps.activateOnce(snapshot);
        if (!cancelled()) {
            if (raised)
                didRaise = true;
            else if (application)
                steps.activateApplication(*application);
        }
        std::optional<Outcome> decided;
        const auto end = runFixedSchedule(
            WindowPreviewActivationCoordinator::verificationDelays(), sleeper,
            [&](int) {
                const auto sample = steps.sample(snapshot, knownWindowIDs);
                if (windowPreviewVerifies(sample, snapshot.id)) {
                    decided = Outcome::verified;
                    return true;
                }
                if (sample.targetExists) {
                    missingCount = 0;
                    return false;
                }
                // Two samples in a row without the window, and nothing was raised: it is gone.
                if (missingCount >= 1 && !didRaise) {
                    decided = Outcome::windowMissing;
                    return true;
                }
                ++missingCount;
                return false;
            },
            cancelled);
        if (end == FixedScheduleEnd::cancelled)
            return Outcome::cancelled;
        if (end == FixedScheduleEnd::stopped)
            return *decided;
    }
    const auto last = steps.sample(snapshot, knownWindowIDs);
    if (last.targetExists || didRaise)
        return cancelled() ? Outcome::cancelled : Outcome::unverified;
    return Outcome::windowMissing;
}

WindowPreviewActivationOutcome WindowPreviewActivationService::activateNow(const WindowPreviewSnapshot& snapshot,
                                                                           const QSet<quint32>& knownWindowIDs,
                                                                           const IsCancelled& isCancelled) const
{
    WindowPreviewPlatformActivationSteps steps(m_accessibility.get(), m_windowServer, m_workspace.get(), m_remoteResolver,
                                               m_spaceActivator);
    return run(steps, *m_sleeper, snapshot, knownWindowIDs, isCancelled);
}

namespace {

QCoro::Task<WindowPreviewActivationOutcome> windowPreviewActivationResult(QFuture<WindowPreviewActivationOutcome> future)
{
    co_return co_await future;
}

} // namespace

QCoro::Task<WindowPreviewActivationOutcome> WindowPreviewActivationService::activate(WindowPreviewSnapshot snapshot,
                                                                                     QSet<quint32> knownWindowIDs,
                                                                                     IsCancelled isCancelled) const
{
    auto promise = std::make_shared<QPromise<WindowPreviewActivationOutcome>>();
    QFuture<WindowPreviewActivationOutcome> future = promise->future();
    promise->start();
    SerialQueue::runConcurrently(
        [service = *this, snapshot = std::move(snapshot), knownWindowIDs = std::move(knownWindowIDs),
         isCancelled = std::move(isCancelled), promise] {
            promise->addResult(service.activateNow(snapshot, knownWindowIDs, isCancelled));
            promise->finish();
        });
    return windowPreviewActivationResult(std::move(future));
}

} // namespace quaymark
