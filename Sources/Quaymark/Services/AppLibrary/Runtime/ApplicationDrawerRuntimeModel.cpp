#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"

#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningOverview.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

namespace quaymark {

ApplicationDrawerRuntimeModel::ApplicationDrawerRuntimeModel(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_environment(m_sources.environment ? *m_sources.environment
                                          : ApplicationDrawerRuntimeEnvironment::current(m_sources.workspace.get(),
                                                                                         m_sources.processRecords.get(),
                                                                                         m_sources.ownBundleIdentifier))
{
    if (const platform::Workspace* workspace = m_sources.workspace.get()) {
        connect(workspace, &platform::Workspace::applicationLaunched, this, &ApplicationDrawerRuntimeModel::invalidate);
        connect(workspace, &platform::Workspace::applicationTerminated, this, &ApplicationDrawerRuntimeModel::invalidate);
    }
}

void ApplicationDrawerRuntimeModel::refreshRunningIndex()
{
    const QList<LaunchpadAppInfo> library = m_sources.libraryApps ? m_sources.libraryApps() : QList<LaunchpadAppInfo>();
    QList<platform::RunningApplication> running =
        m_sources.workspace ? m_sources.workspace->runningApplications() : QList<platform::RunningApplication>();
    if (running.size() > maximumRunningApplications)
        running.resize(maximumRunningApplications);
    m_index = ApplicationDrawerRunningIndex(library, running, m_environment);
    m_extraItems = ApplicationDrawerRuntimeService::extraItems(library, running, m_environment);
    m_indexValid = true;
    ++m_indexBuilds;
}

ApplicationDrawerRuntimeState ApplicationDrawerRuntimeModel::state(const QList<LaunchpadAppInfo>& visibleApps)
{
    if (!m_indexValid)
        refreshRunningIndex();
    // With the index and the extra programs given, the snapshot reads neither the library nor the
    // workspace again: a section build lists no process.
    ApplicationDrawerRuntimeState state;
    state.items = ApplicationDrawerRuntimeService::snapshot(visibleApps, {}, m_index, {}, m_extraItems, m_environment);
    for (const ApplicationDrawerRuntimeItem& item : std::as_const(state.items))
        if (!state.itemsByAppID.contains(item.app.id))
            state.itemsByAppID.insert(item.app.id, item);
    state.overview = ApplicationDrawerRunningOverview::makeRunningOverview(state.items);
    state.extraItems = m_extraItems;
    state.runningIndex = m_index;
    state.lightSources = m_sources.lights;
    return state;
}

} // namespace quaymark
