#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/TabMoves/ChromeTabMovePresentationReconciler.hpp"
#include "Stores/AppFeatureName.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

std::optional<BrowserTabShortcutBatchSelection> AppState::takeBrowserTabShortcutCloseBatch(BrowserTabShortcutAction action)
{
    auto& selection = m_tabActions.browserTabShortcutBatchSelection;
    if (action != BrowserTabShortcutAction::close || !selection || !selection->closesAsBatch())
        return std::nullopt;
    return std::exchange(selection, std::nullopt);
}

bool AppState::beginChromeTabMove(const ChromeTabInfo& source, const ChromeWindowTabsInfo& destination,
                                  int destinationIndex)
{
    if (m_tabActions.isBrowserTabMoveInProgress) {
        beep();
        return false;
    }
    m_tabActions.isBrowserTabMoveInProgress = true;

    auto optimistic = ChromeTabMovePresentationReconciler::applyingMove(m_tabs.chromeTabsByChromeWindowID, source,
                                                                        destination, destinationIndex);
    if (optimistic) {
        m_tabActions.pendingChromeTabMovePresentation =
            PendingChromeTabMovePresentation{m_tabs.chromeTabsByChromeWindowID, *optimistic};
        setChromeTabsByChromeWindowID(std::move(*optimistic));
    } else {
        m_tabActions.pendingChromeTabMovePresentation.reset();
    }
    // A Chrome scan already running must not replace what is shown before the outcome is in.
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    return true;
}

void AppState::finishChromeTabMove(ChromeTabMoveOutcome outcome)
{
    m_tabActions.isBrowserTabMoveInProgress = false;
    switch (outcome) {
    case ChromeTabMoveOutcome::moved:
    case ChromeTabMoveOutcome::reopened:
        m_tabActions.pendingChromeTabMovePresentation.reset();
        break;
    case ChromeTabMoveOutcome::partiallyMoved:
        m_tabActions.pendingChromeTabMovePresentation.reset();
        showChromeTabMoveFailureAlert(true);
        break;
    case ChromeTabMoveOutcome::failed:
        rollbackPendingChromeTabMovePresentation();
        reportChromeAutomationFailure(AppFeatureName::moveBrowserTab(), ChromeAutomationFailureContext::tabMove);
        break;
    }
    // What the browser really shows replaces the presented order.
    refreshChromeTabs(m_apps.runningApps, true, false, false);
}

void AppState::rollbackPendingChromeTabMovePresentation()
{
    auto pending = std::exchange(m_tabActions.pendingChromeTabMovePresentation, std::nullopt);
    if (!pending)
        return;
    if (auto original = pending->rollback(m_tabs.chromeTabsByChromeWindowID))
        setChromeTabsByChromeWindowID(std::move(*original));
}

Duration AppState::genericTabMovePresentationNow() const
{
    return m_env.scheduler ? m_env.scheduler->clock().monotonic() : Duration{};
}

void AppState::beginGenericTabMovePresentation(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                               int destinationIndex)
{
    auto& pending = m_tabActions.pendingGenericTabMovePresentation;
    pending = PendingGenericTabMovePresentation::start(m_tabs.genericTabsByWindowID, source, destinationWindow,
                                                       destinationIndex, genericTabMovePresentationNow());
    if (pending)
        setGenericTabsByWindowID(pending->optimisticTabsByWindowID);
}

void AppState::finishGenericTabMovePresentation(bool moved)
{
    auto& pending = m_tabActions.pendingGenericTabMovePresentation;
    if (!pending)
        return;
    if (moved) {
        pending->isConfirmed = true; // kept over the scans until one shows the move
        return;
    }
    const auto original = pending->rollback(m_tabs.genericTabsByWindowID);
    pending.reset();
    if (original)
        setGenericTabsByWindowID(*original);
}

QHash<quint32, GenericWindowTabsInfo>
AppState::reconcilePendingGenericTabMovePresentation(QHash<quint32, GenericWindowTabsInfo> tabs)
{
    auto& pending = m_tabActions.pendingGenericTabMovePresentation;
    if (!pending)
        return tabs;
    auto reconciled = pending->reconcile(std::move(tabs), genericTabMovePresentationNow());
    if (!reconciled.keepsPending)
        pending.reset();
    return std::move(reconciled.tabsByWindowID);
}

void AppState::moveBrowserTabAfterPermission(const BrowserAccessibilityTabMoveRequest& request,
                                             const std::optional<QuaymarkPermission>& automationPermission)
{
    if (m_tabActions.isBrowserTabMoveInProgress) {
        beep();
        return;
    }
    m_tabActions.isBrowserTabMoveInProgress = true;
    // An Accessibility read under way would bring back the order from before the move.
    invalidateAccessibilityTabRefresh();
    const std::shared_ptr<AccessibilityTabsService> service = m_env.accessibilityTabsService;
    if (!service) {
        finishBrowserTabMove(false, automationPermission);
        return;
    }
    const QPointer<AppState> self(this);
    auto job = [self, service, request, automationPermission] {
        const bool moved = service->moveBrowserTab(request);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, moved, automationPermission] {
                if (self)
                    self->finishBrowserTabMove(moved, automationPermission);
            },
            Qt::QueuedConnection);
    };
    // The move waits on the browser for seconds: off the main thread, and on the browser's own
    // executor so that no command for that browser process runs meanwhile.
    if (const auto& coordinator = m_env.browserInteractionCoordinator) {
        coordinator->serializedFuture(request.source.ownerPID, std::move(job));
        return;
    }
    SerialQueue::runConcurrently(std::move(job));
}

void AppState::finishBrowserTabMove(bool moved, const std::optional<QuaymarkPermission>& automationPermission)
{
    m_tabActions.isBrowserTabMoveInProgress = false;
    if (!moved)
        reportBrowserAccessibilityFailure(AppFeatureName::moveBrowserTab(), automationPermission);
}

} // namespace quaymark
