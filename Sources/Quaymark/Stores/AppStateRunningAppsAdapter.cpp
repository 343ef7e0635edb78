#include "Stores/AppStateRunningAppsAdapter.hpp"

#include "Stores/AppState.hpp"

namespace quaymark {

AppStateRunningAppsAdapter::AppStateRunningAppsAdapter(AppState& state, QObject* parent)
    : RunningAppsState(parent), m_state(state)
{
    connect(&state, &AppState::runningAppsChanged, this, &RunningAppsState::runningAppsChanged);
    connect(&state, &AppState::mountedVolumesChanged, this, &RunningAppsState::mountedVolumesChanged);
}

QList<RunningAppInfo> AppStateRunningAppsAdapter::runningApps() const
{
    return m_state.runningApps();
}

QList<MountedVolumeInfo> AppStateRunningAppsAdapter::mountedVolumes() const
{
    return m_state.mountedVolumes();
}

void AppStateRunningAppsAdapter::activateLikeDock(const RunningAppInfo& app)
{
    m_state.activateLikeDock(app);
}

void AppStateRunningAppsAdapter::activate(const WindowInfo& window)
{
    m_state.activateWindow(window);
}

} // namespace quaymark
