// Moving a dropped browser tab: the destination index, the permission gate, and the move in the
// browser (Chrome through its move engine, other browsers through Accessibility).

#include "Stores/AppState.hpp"

#include "Platform/Permissions.hpp"
#include "Services/AccessibilityTabsService.hpp"
#include "Services/BrowserInteractionCoordinator.hpp"
#include "Services/ChromeTabMoveEngine.hpp"
#include "Services/GenericBrowserTabMover.hpp"
#include "Services/PermissionFlowCoordinator.hpp"
#include "Services/ScriptableChromiumTabIdentityService.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/AppStateTasks.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace quaymark {

namespace tab_drag_move_detail {

const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString edgeBundleIdentifier = QStringLiteral("com.microsoft.edgemac");

bool isEdge(const QString& bundleIdentifier)
{
    return bundleIdentifier.compare(edgeBundleIdentifier, Qt::CaseInsensitive) == 0;
}

// The tab is still in its window's published list.
bool isListedChromeTab(const QHash<QString, ChromeWindowTabsInfo>& lists, const ChromeTabInfo& tab)
{
    const auto window = lists.constFind(tab.chromeWindowID);
    if (window == lists.constEnd())
        return false;
    for (const auto& listed : window->tabs) {
        if (listed.chromeTabID == tab.chromeTabID)
            return true;
    }
    return false;
}

// The coordinator's move: the browser's own interface first, then, between windows, reopening
// the address in the destination.
BrowserTabMoveResult performMove(const AccessibilityTabsService& service, const BrowserAccessibilityTabMoveRequest& request)
{
    const BrowserTabMoveAttempt attempt = service.attemptBrowserTabMove(request);
    if (attempt == BrowserTabMoveAttempt::moved)
        return BrowserTabMoveResult::moved();
    // A scripted move that ran unconfirmed may have moved the tab already: reopening it would
    // duplicate the page and close whichever tab now matches the source.
    if (attempt == BrowserTabMoveAttempt::actedUnverified || request.source.windowID == request.destinationWindow.id)
        return BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
    return service.reopenBrowserTab(request);
}

GenericBrowserTabMoveSteps moveSteps(std::shared_ptr<AccessibilityTabsService> service,
                                     std::shared_ptr<ScriptableChromiumTabIdentityService> identity,
                                     std::shared_ptr<platform::Permissions> permissions, const QString& bundleIdentifier)
{
    GenericBrowserTabMoveSteps steps;
    steps.move = [service](const BrowserAccessibilityTabMoveRequest& request) { return performMove(*service, request); };
    steps.isAutomationAllowed = [permissions, bundleIdentifier] {
        return permissions && permissions->automationStatus(bundleIdentifier) == platform::PermissionStatus::Allowed;
    };
    if (identity) {
        steps.snapshot = [identity, bundleIdentifier] { return identity->snapshot(bundleIdentifier); };
        steps.verify = [identity, bundleIdentifier](const ScriptableChromiumTabIdentityService::MoveExpectation& expectation,
                                                    Duration deadline) {
            return identity->verifyMove(bundleIdentifier, expectation, deadline);
        };
    }
    return steps;
}

} // namespace tab_drag_move_detail


std::optional<QList<QuaymarkPermission>> AppState::browserTabMovePermissions(const BrowserTabMoveRequest& request) const
{
    if (request.source.chromeTab()) {
        if (!request.destination.chromeWindow())
            return std::nullopt;
        return chromeBrowserPermissions(true);
    }
    const auto* destination = request.destination.genericWindow();
    if (!destination || !destination->window.bundleIdentifier)
        return std::nullopt;
    const QString& bundleIdentifier = *destination->window.bundleIdentifier;
    QList<QuaymarkPermission> permissions{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()};
    if (destination->capability == BrowserTabMoveCapability::chromium && !tab_drag_move_detail::isEdge(bundleIdentifier))
        return permissions;
    QString name = destination->capability == BrowserTabMoveCapability::safari ? QStringLiteral("Safari")
                                                                               : QStringLiteral("Microsoft Edge");
    for (const auto& app : m_apps.runningApps) {
        if (app.bundleIdentifier == bundleIdentifier) {
            name = app.name;
            break;
        }
    }
    permissions.append(QuaymarkPermission::automation(bundleIdentifier, name));
    return permissions;
}

void AppState::moveBrowserTab(const BrowserTabMoveRequest& request)
{
    const auto destinationIndex = request.destinationIndex();
    if (!destinationIndex)
        return;
    auto permissions = browserTabMovePermissions(request);
    if (!permissions)
        return;

    PermissionActionRequest gate;
    gate.featureName = AppFeatureName::moveBrowserTab();
    gate.permissions = std::move(*permissions);
    gate.resumePolicy = PermissionResumePolicy::manualRetry;
    gate.presentationContext = interactionPresentationContext();
    const QPointer<AppState> self(this);
    gate.isStillValid = [self, source = request.source] {
        if (!self)
            return false;
        if (const auto* tab = source.chromeTab())
            return tab_drag_move_detail::isListedChromeTab(self->m_tabs.chromeTabsByChromeWindowID, *tab);
        return self->isCurrentGenericTab(*source.genericTab());
    };
    gate.onBlocked = [] {};
    gate.action = [self, request, index = *destinationIndex] {
        if (self)
            self->moveBrowserTabAfterPermission(request, index);
    };
    submitPermissionRequest(std::move(gate));
}

void AppState::moveBrowserTabAfterPermission(const BrowserTabMoveRequest& request, int destinationIndex)
{
    if (const auto* source = request.source.chromeTab()) {
        const auto* destination = request.destination.chromeWindow();
        if (!destination)
            return;
        const RunningAppInfo* chrome = nullptr;
        for (const auto& app : m_apps.runningApps) {
            if (app.bundleIdentifier == tab_drag_move_detail::chromeBundleIdentifier) {
                chrome = &app;
                break;
            }
        }
        if (!chrome) {
            beep();
            return;
        }
        const bool isCrossWindow = source->chromeWindowID != destination->windowTabs.chromeWindowID;
        const QList<WindowInfo> windows = chrome->windows;
        if (!beginChromeTabMove(*source, destination->windowTabs, destinationIndex))
            return; // another move runs: beeped
        m_tasks->browserTabInteractionRefresh.cancel();
        ChromeTabMoveIntent intent{*source, destination->windowTabs, destination->targetTab, request.position, windows};
        const auto engine = m_env.chromeTabMoveEngine;
        const QPointer<AppState> self(this);
        const auto finish = [self, isCrossWindow](ChromeTabMoveOutcome outcome) {
            if (!self)
                return;
            self->finishChromeTabMove(outcome);
            if (isCrossWindow)
                self->refreshRunningAppsSoon(false, false);
        };
        if (!engine) {
            finish(ChromeTabMoveOutcome::failed);
            return;
        }
        engine->move(std::move(intent), [finish](ChromeTabMoveOutcome outcome) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, outcome] { finish(outcome); },
                                      Qt::QueuedConnection);
        });
        return;
    }

    const auto* destination = request.destination.genericWindow();
    if (!destination)
        return;
    const GenericTabInfo& source = *request.source.genericTab();
    const QString bundleIdentifier = destination->window.bundleIdentifier.value_or(QString());
    const RunningAppInfo* app = nullptr;
    for (const auto& candidate : m_apps.runningApps) {
        if (candidate.pid == source.ownerPID && candidate.bundleIdentifier == destination->window.bundleIdentifier) {
            app = &candidate;
            break;
        }
    }
    if (!app) {
        beep();
        return;
    }
    QList<WindowInfo> windows;
    for (const auto& window : app->windows) {
        if (window.ownerPID == source.ownerPID)
            windows.append(window);
    }
    const bool isCrossWindow = source.windowID != destination->window.id;
    const bool isSafari = destination->capability == BrowserTabMoveCapability::safari;
    const bool isDirect = isCrossWindow && destination->capability == BrowserTabMoveCapability::chromium
        && !tab_drag_move_detail::isEdge(bundleIdentifier);
    if (m_tabActions.isBrowserTabMoveInProgress) {
        beep();
        return;
    }
    m_tabActions.isBrowserTabMoveInProgress = true;
    m_tasks->browserTabInteractionRefresh.cancel();
    // A read under way would bring back the order from before the move.
    invalidateAccessibilityTabRefresh();

    std::optional<QuaymarkPermission> automationPermission;
    if (isSafari)
        automationPermission = QuaymarkPermission::automation(bundleIdentifier, app->name);
    GenericBrowserTabMove move{source,       destination->window, destination->targetTab, request.position, destinationIndex,
                               destination->capability, isDirect, std::move(windows)};
    const QPointer<AppState> self(this);
    // The panel shows the move at once; a failed move takes it back.
    beginGenericTabMovePresentation(source, destination->window, destinationIndex);
    const auto finish = [self, isCrossWindow, automationPermission](bool moved) {
        if (!self)
            return;
        self->m_tabActions.isBrowserTabMoveInProgress = false;
        self->finishGenericTabMovePresentation(moved);
        if (!moved)
            self->reportBrowserAccessibilityFailure(AppFeatureName::moveBrowserTab(), automationPermission);
        if (isCrossWindow)
            self->refreshRunningAppsSoon(false, false);
        self->refreshAccessibilityTabs(self->m_apps.runningApps, true, false);
    };
    if (!m_env.accessibilityTabsService) {
        finish(false);
        return;
    }
    auto work = [move = std::move(move), finish,
                 steps = tab_drag_move_detail::moveSteps(m_env.accessibilityTabsService, m_env.chromiumTabIdentityService, m_env.permissions,
                                   bundleIdentifier)] {
        const bool moved = GenericBrowserTabMover::run(move, steps);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, moved] { finish(moved); }, Qt::QueuedConnection);
    };
    // Seconds of waiting on the browser: off the main thread, and on the browser's own executor so
    // that no other command for that process runs meanwhile.
    if (const auto& coordinator = m_env.browserInteractionCoordinator) {
        coordinator->serializedFuture(source.ownerPID, std::move(work));
        return;
    }
    QThreadPool::globalInstance()->start(std::move(work));
}

} // namespace quaymark
