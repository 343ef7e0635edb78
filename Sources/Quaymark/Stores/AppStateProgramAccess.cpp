#include "Stores/AppState.hpp"

#include "Services/BrowserProgramAccessPolicy.hpp"
#include "Services/PermissionFlowCoordinator.hpp"
#include "Support/QuaymarkWindowStyle.hpp"

#include <QPointer>

namespace quaymark {


std::optional<BrowserProgramAccessSnapshot> AppState::browserProgramAccessSnapshot(const RunningAppInfo& app) const
{
    const auto found = m_tabs.browserProgramAccessByID.constFind(app.id);
    if (found == m_tabs.browserProgramAccessByID.constEnd() || found->processID != app.pid)
        return std::nullopt;
    return *found;
}

void AppState::applyBrowserProgramAccessSnapshots(QHash<QString, BrowserProgramAccessSnapshot> snapshots)
{
    if (snapshots == m_tabs.browserProgramAccessByID)
        return;
    m_tabs.browserProgramAccessByID = std::move(snapshots);
    Q_EMIT browserProgramAccessByIDChanged();
}

void AppState::requestBrowserProgramAccess(QList<RunningAppInfo> apps, std::optional<QString> featureName)
{
    // Programs without a snapshot for their process are skipped.
    while (!apps.isEmpty() && !browserProgramAccessSnapshot(apps.first()))
        apps.removeFirst();
    if (apps.isEmpty())
        return;
    const RunningAppInfo app = apps.takeFirst();
    const BrowserProgramAccessSnapshot snapshot = *browserProgramAccessSnapshot(app);

    PermissionActionRequest request;
    request.featureName = featureName ? *featureName
                                      : BrowserProgramAccessPolicy::guideTitle(snapshot.kind) + QStringLiteral(" · ") + app.name;
    request.permissions = snapshot.permissions;
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    request.isStillValid = [] { return true; };
    QPointer<AppState> self(this);
    if (snapshot.kind == BrowserProgramKind::chrome) {
        request.onBlocked = [self] {
            if (self)
                self->m_tabActions.chromeAutomationPermissionCache.isConfirmed = false;
        };
    }
    request.action = [self, rest = std::move(apps), featureName] {
        if (!self)
            return;
        self->refreshBrowserProgramAccess(self->m_apps.runningApps, false);
        self->requestBrowserProgramAccess(rest, featureName);
    };
    submitPermissionRequest(std::move(request));
}

} // namespace quaymark
