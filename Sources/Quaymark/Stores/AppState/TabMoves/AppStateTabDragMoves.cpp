// Moving a dropped browser tab: the destination index, the permission gate, and the move in the
// browser (Chrome through its move engine, other browsers through Accessibility).

#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/TabMoves/ChromeTabMoveEngine.hpp"
#include "Services/TabMoves/BrowserTabMoveCoordinator.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

#include <QCoreApplication>
#include <QPointer>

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

BrowserAccessibilityTabLocator locator(const GenericTabInfo& tab)
{
    return {tab.ownerPID, tab.windowID, tab.windowFrame, tab.index, tab.title, tab.url};
}

bool isSuccess(const BrowserTabMoveResult& result)
{
    return result.kind == BrowserTabMoveResult::Kind::moved || result.kind == BrowserTabMoveResult::Kind::reopened;
}

// How long the browser is watched for the moved tab at its place.
constexpr Duration verifyWait = Duration(800);

// The move by its route. With Automation for a Chromium browser allowed, the tab is then looked
// for by the browser's own ids; one that reached its window at another place is reordered once.
BrowserTabMoveResult runGenericMove(const BrowserTabMoveCoordinator& coordinator,
                                    const BrowserAccessibilityTabMoveRequest& request, const GenericTabInfo& source,
                                    const std::optional<GenericTabInfo>& target, const QList<WindowInfo>& windows,
                                    const ScriptableChromiumTabIdentityService* identity,
                                    const platform::Permissions* permissions)
{
    const QString bundleIdentifier = request.destinationWindow.bundleIdentifier.value_or(QString());
    const bool tracked = identity && permissions && request.capability == BrowserTabMoveCapability::chromium
        && !bundleIdentifier.isEmpty()
        && permissions->automationStatus(bundleIdentifier) == platform::PermissionStatus::Allowed;
    std::optional<ScriptableChromiumResolvedMove> resolved;
    if (tracked) {
        if (const auto before = identity->snapshot(bundleIdentifier))
            resolved = ScriptableChromiumTabMoveResolver::resolve(source, request.destinationWindow, target,
                                                                  request.position, *before, windows);
    }
    const auto result = coordinator.moveNow(request);
    if (!resolved || !isSuccess(result))
        return result;
    const ScriptableChromiumTabIdentityService::MoveExpectation expectation{
        resolved->stableTabID, resolved->stableDestinationWindowID, resolved->expectedIndex, resolved->expectedTitle,
        resolved->expectedURL};
    if (identity->verifyMove(bundleIdentifier, expectation, verifyWait))
        return result;
    const auto after = identity->snapshot(bundleIdentifier);
    if (const auto reorder = after ? ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, *after,
                                                                                          request.destinationWindow)
                                   : std::nullopt)
        coordinator.moveNow(*reorder);
    return result;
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
    BrowserAccessibilityTabMoveRequest move;
    move.source = tab_drag_move_detail::locator(source);
    move.destinationWindow = destination->window;
    if (destination->targetTab)
        move.target = tab_drag_move_detail::locator(*destination->targetTab);
    move.position = request.position;
    move.destinationIndex = destinationIndex;
    move.verification = BrowserAccessibilityTabMoveVerification::accessibility;
    move.capability = destination->capability;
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
    const auto coordinator = m_env.browserTabMoveCoordinator;
    if (!coordinator) {
        finish(false);
        return;
    }
    auto work = [move = std::move(move), source, target = destination->targetTab, windows = std::move(windows), finish,
                 coordinator, identity = m_env.chromiumTabIdentityService, permissions = m_env.permissions] {
        const auto result = tab_drag_move_detail::runGenericMove(*coordinator, move, source, target, windows,
                                                                 identity.get(), permissions.get());
        const bool moved = tab_drag_move_detail::isSuccess(result);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, moved] { finish(moved); }, Qt::QueuedConnection);
    };
    // Seconds of waiting on the browser: off the main thread, and on the browser's own executor so
    // that no other command for that process runs meanwhile.
    if (const auto& coordinator = m_env.browserInteractionCoordinator) {
        coordinator->serializedFuture(source.ownerPID, std::move(work));
        return;
    }
    SerialQueue::runConcurrently(std::move(work));
}

} // namespace quaymark
