#include "Services/Browsers/BrowserInteractionCoordinator.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

namespace quaymark {

QString toString(BrowserInteractionResult result)
{
    using R = BrowserInteractionResult;
    switch (result) {
    case R::success: return QStringLiteral("success");
    case R::cancelled: return QStringLiteral("cancelled");
    case R::targetStale: return QStringLiteral("targetStale");
    case R::browserUnavailable: return QStringLiteral("browserUnavailable");
    case R::permissionRequired: return QStringLiteral("permissionRequired");
    case R::commandUnavailable: return QStringLiteral("commandUnavailable");
    case R::commandDisabled: return QStringLiteral("commandDisabled");
    case R::invocationFailed: return QStringLiteral("invocationFailed");
    case R::timedOut: return QStringLiteral("timedOut");
    }
    return {};
}

// --- process identity -------------------------------------------------------------------------------

std::optional<BrowserInteractionProcessIdentity>
BrowserInteractionProcessIdentity::current(const platform::Workspace& workspace, qint32 pid,
                                           const std::optional<QString>& expectedBundleIdentifier)
{
    const auto app = workspace.application(pid);
    if (!app || !app->launchDate || !app->hasBundleIdentifier())
        return std::nullopt;
    if (expectedBundleIdentifier
        && app->bundleIdentifier.compare(*expectedBundleIdentifier, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return BrowserInteractionProcessIdentity{pid, app->bundleIdentifier, *app->launchDate};
}

bool BrowserInteractionProcessIdentity::isCurrent(const platform::Workspace& workspace) const
{
    const auto now = current(workspace, pid, bundleIdentifier);
    return now && now->launchDate == launchDate;
}

// --- backend ------------------------------------------------------------------------------------------

bool BrowserShortcutPoster::post(BrowserInteractionCommand command, qint32 pid) const
{
    const auto key = nativeShortcut(command).virtualKey;
    if (!m_keyEvents || !key)
        return false;
    return m_keyEvents->postKeyStroke(quint16(*key), postedShortcutFlags(command), pid);
}

AccessibilityBrowserBackend::AccessibilityBrowserBackend(std::shared_ptr<AccessibilityTabsService> tabsService,
                                                         std::shared_ptr<platform::Accessibility> accessibility,
                                                         BrowserNativeCommandExecutor commandExecutor,
                                                         BrowserShortcutPoster shortcutPoster)
    : m_tabsService(std::move(tabsService))
    , m_accessibility(std::move(accessibility))
    , m_commandExecutor(std::move(commandExecutor))
    , m_shortcutPoster(std::move(shortcutPoster))
{
}

BrowserInteractionResult AccessibilityBrowserBackend::translate(BrowserNativeCommandExecutionResult result,
                                                                const std::function<bool()>& postShortcut)
{
    using E = BrowserNativeCommandExecutionResult;
    using R = BrowserInteractionResult;
    switch (result) {
    case E::itemPressed:
        return R::success;
    case E::itemNotFound:
    case E::deadlinePassed:
        return postShortcut() ? R::success : R::invocationFailed;
    case E::itemDisabled:
        return R::commandDisabled;
    case E::itemAmbiguous:
        return R::commandUnavailable;
    case E::pressFailed:
        return R::invocationFailed;
    case E::notTrusted:
        return R::permissionRequired;
    case E::processGone:
        return R::browserUnavailable;
    case E::pressTimedOut:
        return R::timedOut;
    }
    return R::invocationFailed;
}

BrowserInteractionResult AccessibilityBrowserBackend::perform(BrowserInteractionCommand command, qint32 ownerPID)
{
    return translate(m_commandExecutor.perform(command, ownerPID),
                     [&] { return m_shortcutPoster.post(command, ownerPID); });
}

bool AccessibilityBrowserBackend::restoreKeyboardFocus(const AccessibilityBrowserTabTarget& target)
{
    if (!m_accessibility || !m_tabsService || !m_accessibility->isProcessTrusted())
        return false;
    const auto appElement = m_accessibility->applicationElement(target.tab.ownerPID);
    (void)m_accessibility->setMessagingTimeout(appElement, AccessibilityTabsService::messagingTimeout);
    const auto windows = m_tabsService->elementsAttribute(platform::ax::kWindows, appElement);
    const auto window = m_tabsService->matchingBrowserWindow(target.tab.ownerPID, target.tab.windowID, windows);
    if (!window)
        return false;
    m_tabsService->focusAndRaise(*window, appElement);
    return m_tabsService->waitForBrowserKeyboardFocus(std::nullopt, *window, appElement, keyboardFocusTimeout);
}

bool AccessibilityBrowserBackend::bringTabForward(const AccessibilityBrowserTabTarget& target, bool requiresStableIdentity)
{
    return m_tabsService && m_tabsService->activate(target.tab, requiresStableIdentity, true);
}

bool AccessibilityBrowserBackend::bringWindowForward(const AccessibilityBrowserWindowTarget& target)
{
    return m_tabsService && m_tabsService->focusWindowForBrowserInteraction(target.window);
}

// --- registry -------------------------------------------------------------------------------------------

SerialQueue& BrowserProcessInteractionRegistry::executor(qint32 pid)
{
    std::lock_guard guard(m_lock);
    auto& slot = m_executors[pid];
    if (!slot)
        slot = std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.browserInteraction.%1").arg(pid));
    return *slot;
}

qsizetype BrowserProcessInteractionRegistry::count() const
{
    std::lock_guard guard(m_lock);
    return m_executors.size();
}

// --- coordinator ----------------------------------------------------------------------------------------

BrowserInteractionCoordinator::BrowserInteractionCoordinator(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
    Q_ASSERT(m_deps.backend);
}

bool BrowserInteractionCoordinator::isProcessCurrent(const BrowserInteractionProcessIdentity& identity) const
{
    if (m_deps.isProcessCurrent)
        return m_deps.isProcessCurrent(identity);
    return m_deps.workspace && identity.isCurrent(*m_deps.workspace);
}

bool BrowserInteractionCoordinator::activateOwner(qint32 pid) const
{
    if (!m_deps.workspace)
        return false;
    const auto app = m_deps.workspace->application(pid);
    if (!app)
        return false;
    if (app->isActive)
        return true;
    return m_deps.workspace->activate(pid, platform::ActivationOption::None);
}

BrowserInteractionResult BrowserInteractionCoordinator::selectTabNow(const AccessibilityBrowserTabTarget& target,
                                                                     const ShouldContinue& shouldContinue)
{
    return bringForward(target, false, shouldContinue);
}

BrowserInteractionResult BrowserInteractionCoordinator::bringForward(const AccessibilityBrowserTabTarget& target,
                                                                     bool forCommand, const ShouldContinue& shouldContinue)
{
    using R = BrowserInteractionResult;
    if (shouldContinue && !shouldContinue())
        return R::cancelled;
    if (!isProcessCurrent(target.process))
        return R::browserUnavailable;
    if (!activateOwner(target.tab.ownerPID))
        return R::targetStale;
    return m_deps.backend->bringTabForward(target, forCommand) ? R::success : R::targetStale;
}

BrowserInteractionResult BrowserInteractionCoordinator::performNow(BrowserInteractionCommand command,
                                                                   const AccessibilityBrowserTabTarget& target,
                                                                   const ShouldContinue& shouldContinue)
{
    using R = BrowserInteractionResult;
    if (const R forward = bringForward(target, true, shouldContinue); forward != R::success)
        return forward;
    if (shouldContinue && !shouldContinue())
        return R::cancelled;
    const R result = m_deps.backend->perform(command, target.tab.ownerPID);
    if (result != R::success || command == BrowserInteractionCommand::closeTab)
        return result;
    (void)m_deps.backend->restoreKeyboardFocus(target);
    return R::success;
}

BrowserInteractionResult BrowserInteractionCoordinator::performWindowCommandNow(
    BrowserInteractionCommand command, const AccessibilityBrowserWindowTarget& target, const ShouldContinue& shouldContinue)
{
    using R = BrowserInteractionResult;
    if (shouldContinue && !shouldContinue())
        return R::cancelled;
    if (!isProcessCurrent(target.process))
        return R::browserUnavailable;
    if (!activateOwner(target.window.ownerPID))
        return R::targetStale;
    if (!m_deps.backend->bringWindowForward(target))
        return R::targetStale;
    if (shouldContinue && !shouldContinue())
        return R::cancelled;
    return m_deps.backend->perform(command, target.window.ownerPID);
}

namespace browser_interaction_coordinator_detail {
QCoro::Task<BrowserInteractionResult> ready(BrowserInteractionResult result)
{
    co_return result;
}
} // namespace browser_interaction_coordinator_detail

// The public operations are plain functions handing a named operation to run(): no temporaries
// live across a suspension point.
QCoro::Task<BrowserInteractionResult> BrowserInteractionCoordinator::selectTab(AccessibilityBrowserTabTarget target,
                                                                               bool userInitiated,
                                                                               ShouldContinue shouldContinue)
{
    const qint32 pid = target.tab.ownerPID;
    std::function<BrowserInteractionResult()> operation = [this, target = std::move(target),
                                                            shouldContinue = std::move(shouldContinue)] {
        return selectTabNow(target, shouldContinue);
    };
    return run(pid, userInitiated, std::move(operation));
}

QCoro::Task<BrowserInteractionResult> BrowserInteractionCoordinator::perform(BrowserInteractionCommand command,
                                                                             AccessibilityBrowserTabTarget target,
                                                                             bool userInitiated,
                                                                             ShouldContinue shouldContinue)
{
    const qint32 pid = target.tab.ownerPID;
    std::function<BrowserInteractionResult()> operation = [this, command, target = std::move(target),
                                                            shouldContinue = std::move(shouldContinue)] {
        return performNow(command, target, shouldContinue);
    };
    return run(pid, userInitiated, std::move(operation));
}

QCoro::Task<BrowserInteractionResult> BrowserInteractionCoordinator::performWindowCommand(
    BrowserInteractionCommand command, AccessibilityBrowserWindowTarget target, bool userInitiated,
    ShouldContinue shouldContinue)
{
    // Only these two are window commands; the others are refused before anything is asked.
    if (command != BrowserInteractionCommand::newTab && command != BrowserInteractionCommand::reopenClosed)
        return browser_interaction_coordinator_detail::ready(BrowserInteractionResult::commandUnavailable);
    const qint32 pid = target.window.ownerPID;
    std::function<BrowserInteractionResult()> operation = [this, command, target = std::move(target),
                                                            shouldContinue = std::move(shouldContinue)] {
        return performWindowCommandNow(command, target, shouldContinue);
    };
    return run(pid, userInitiated, std::move(operation));
}

QCoro::Task<BrowserInteractionResult> BrowserInteractionCoordinator::run(qint32 ownerPID, bool userInitiated,
                                                                         std::function<BrowserInteractionResult()> operation)
{
    if (!m_deps.isTrusted || !m_deps.isTrusted())
        co_return BrowserInteractionResult::permissionRequired;
    const Clock& clock = m_deps.clock ? *m_deps.clock : SystemClock::shared();
    const Duration start = clock.monotonic();
    QFuture<BrowserInteractionResult> future = serializedFuture(ownerPID, std::move(operation));
    const BrowserInteractionResult result = co_await future;
    const Duration elapsed = clock.monotonic() - start;
    if (result != BrowserInteractionResult::success && result != BrowserInteractionResult::cancelled)
        logFailure(ownerPID, result, userInitiated, elapsed);
    co_return result;
}

QString BrowserInteractionCoordinator::failureLine(qint32 pid, BrowserInteractionResult result, bool userInitiated,
                                                   Duration elapsed)
{
    return QStringLiteral("Browser command failed pid=%1 result=%2 userInitiated=%3 elapsed=%4 seconds")
        .arg(pid)
        .arg(toString(result), userInitiated ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(double(elapsed.count()) / 1000.0);
}

void BrowserInteractionCoordinator::logFailure(qint32 pid, BrowserInteractionResult result, bool userInitiated,
                                               Duration elapsed) const
{
    const QString line = failureLine(pid, result, userInitiated, elapsed);
    if (m_deps.systemLog && m_deps.systemLog->isEnabled(platform::SystemLogType::Error))
        m_deps.systemLog->write(platform::SystemLogType::Error, QLatin1String(logCategory), line);
    QuaymarkDiagnostics::error(line);
}

} // namespace quaymark
