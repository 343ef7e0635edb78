// Moving a dropped browser tab: the destination index, the permission gate, and the move in the
// browser (Chrome through its move engine, other browsers through Accessibility).

#include "Stores/AppState.hpp"

#include "Platform/Permissions.hpp"
#include "Services/AccessibilityTabsService.hpp"
#include "Services/BrowserInteractionCoordinator.hpp"
#include "Services/ChromeTabMoveEngine.hpp"
#include "Services/PermissionFlowCoordinator.hpp"
#include "Services/ScriptableChromiumTabIdentityService.hpp"
#include "Services/ScriptableChromiumTabMoveResolver.hpp"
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

bool isSuccess(const BrowserTabMoveResult& result)
{
    return result.kind == BrowserTabMoveResult::Kind::moved || result.kind == BrowserTabMoveResult::Kind::reopened;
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

// Verification deadlines of a tracked move.
constexpr Duration verifyAfterMove = Duration(800);
constexpr Duration verifyAfterUnconfirmedMove = Duration(600);
constexpr Duration verifyAfterReorder = Duration(1800);

// What the background part of a generic move needs, copied off the main thread.
struct GenericMoveJob {
    BrowserTabMoveRequest request;
    BrowserTabMoveDestination::Generic destination;
    GenericTabInfo source;
    int destinationIndex = 0;
    bool isDirect = false;
    QString bundleIdentifier;
    QList<WindowInfo> windows;
    std::shared_ptr<AccessibilityTabsService> service;
    std::shared_ptr<ScriptableChromiumTabIdentityService> identity;
    std::shared_ptr<platform::Permissions> permissions;
};

// The coordinator's move: the browser's own interface first, then, between windows, reopening
// the address in the destination.
BrowserTabMoveResult performMove(const AccessibilityTabsService& service, const BrowserAccessibilityTabMoveRequest& request)
{
    if (service.moveBrowserTab(request))
        return BrowserTabMoveResult::moved();
    if (request.source.windowID == request.destinationWindow.id)
        return BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
    return service.reopenBrowserTab(request);
}

bool plainMove(const GenericMoveJob& job)
{
    BrowserAccessibilityTabMoveRequest request;
    request.source = locator(job.source);
    request.destinationWindow = job.destination.window;
    if (job.destination.targetTab)
        request.target = locator(*job.destination.targetTab);
    request.position = job.request.position;
    request.destinationIndex = job.destinationIndex;
    request.verification = BrowserAccessibilityTabMoveVerification::accessibility;
    request.capability = job.destination.capability;
    return isSuccess(performMove(*job.service, request));
}

// A move confirmed by the browser's own ids; none when it cannot be tracked (the plain move then).
std::optional<bool> trackedMove(const GenericMoveJob& job)
{
    if (!job.identity || !job.permissions
        || job.permissions->automationStatus(job.bundleIdentifier) != platform::PermissionStatus::Allowed)
        return std::nullopt;
    const auto snapshot = job.identity->snapshot(job.bundleIdentifier);
    if (!snapshot)
        return std::nullopt;
    const auto resolved = ScriptableChromiumTabMoveResolver::resolve(job.source, job.destination.window,
                                                                     job.destination.targetTab, job.request.position,
                                                                     *snapshot, job.windows);
    if (!resolved)
        return std::nullopt;

    const bool canVerify = !job.bundleIdentifier.isEmpty() && resolved->expectedIndex >= 1;
    const ScriptableChromiumTabIdentityService::MoveExpectation expectation{
        resolved->stableTabID, resolved->stableDestinationWindowID, resolved->expectedIndex, resolved->expectedTitle,
        resolved->expectedURL};
    const auto verify = [&](Duration deadline) {
        return canVerify && job.identity->verifyMove(job.bundleIdentifier, expectation, deadline);
    };

    const bool firstMoved = isSuccess(performMove(*job.service, resolved->request));
    if (verify(firstMoved ? verifyAfterMove : verifyAfterUnconfirmedMove))
        return true;
    const auto fresh = job.identity->snapshot(job.bundleIdentifier);
    const auto reorder = fresh ? ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, *fresh, job.destination.window)
                               : std::nullopt;
    if (reorder) {
        if (isSuccess(performMove(*job.service, *reorder)))
            return verify(verifyAfterReorder);
        return firstMoved && verify(verifyAfterReorder);
    }
    return firstMoved && verify(verifyAfterReorder);
}

} // namespace tab_drag_move_detail

using namespace tab_drag_move_detail;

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
    if (destination->capability == BrowserTabMoveCapability::chromium && !isEdge(bundleIdentifier))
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
            return isListedChromeTab(self->m_tabs.chromeTabsByChromeWindowID, *tab);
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
            if (app.bundleIdentifier == chromeBundleIdentifier) {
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
        && !isEdge(bundleIdentifier);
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
    GenericMoveJob job{request,           *destination, source, destinationIndex, isDirect, bundleIdentifier,
                       std::move(windows), m_env.accessibilityTabsService, m_env.chromiumTabIdentityService,
                       m_env.permissions};
    const QPointer<AppState> self(this);
    const auto finish = [self, isCrossWindow, automationPermission](bool moved) {
        if (!self)
            return;
        self->m_tabActions.isBrowserTabMoveInProgress = false;
        if (!moved)
            self->reportBrowserAccessibilityFailure(AppFeatureName::moveBrowserTab(), automationPermission);
        if (isCrossWindow)
            self->refreshRunningAppsSoon(false, false);
        self->refreshAccessibilityTabs(self->m_apps.runningApps, true, false);
    };
    if (!job.service) {
        finish(false);
        return;
    }
    auto work = [job = std::move(job), isSafari, finish] {
        bool moved = false;
        if (isSafari || job.isDirect || job.destination.capability != BrowserTabMoveCapability::chromium) {
            moved = plainMove(job);
        } else if (const auto tracked = trackedMove(job)) {
            moved = *tracked;
        } else {
            moved = plainMove(job);
        }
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
