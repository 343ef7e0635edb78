#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/RunningAppsService.hpp"

namespace quaymark {

QUuid AppState::recordForceQuitRequest(const QString& appID)
{
    const QUuid token = QUuid::createUuid();
    m_programAccess.forceQuitRequestTokens.insert(appID, token);
    m_apps.forceQuitRequestedAppIDs.insert(appID);
    Q_EMIT changed();
    return token;
}

void AppState::pruneForceQuitRequests(const QList<RunningAppInfo>& apps)
{
    if (m_apps.forceQuitRequestedAppIDs.isEmpty())
        return;
    // An app the workspace still lists (not yet terminated) keeps its request even when the
    // snapshot no longer shows it.
    QSet<QString> present;
    for (const RunningAppInfo& app : apps) {
        if (app.isRunning)
            present.insert(app.id);
    }
    if (m_env.workspace) {
        for (const platform::RunningApplication& process : m_env.workspace->runningApplications())
            present.insert(RunningAppsService::appID(process));
    }
    const QSet<QString> kept = m_apps.forceQuitRequestedAppIDs & present;
    const bool changedIDs = kept != m_apps.forceQuitRequestedAppIDs;
    m_apps.forceQuitRequestedAppIDs = kept;
    m_programAccess.forceQuitRequestTokens.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
    if (changedIDs)
        Q_EMIT changed();
}

} // namespace quaymark
