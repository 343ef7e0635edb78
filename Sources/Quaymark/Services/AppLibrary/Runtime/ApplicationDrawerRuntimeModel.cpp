#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"

#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningOverview.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include "Foundation/SerialQueue.hpp"

namespace quaymark {

ApplicationDrawerRuntimeModel::ApplicationDrawerRuntimeModel(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_environment(m_sources.environment ? *m_sources.environment
                                          : ApplicationDrawerRuntimeEnvironment::current(m_sources.workspace.get(),
                                                                                         m_sources.processRecords.get(),
                                                                                         m_sources.ownBundleIdentifier))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.applicationDrawerProcessTable")))
{
    // The given table is read off the main thread; the rules read its published records.
    if (m_sources.processRecords)
        m_reader = m_sources.processRecords;
    else if (m_environment.processRecords) // the caller keeps it alive longer than the model
        m_reader = std::shared_ptr<const platform::ProcessRecords>(m_environment.processRecords, [](const platform::ProcessRecords*) {});
    if (m_reader)
        m_environment.processRecords = m_table.get();
    if (const platform::Workspace* workspace = m_sources.workspace.get()) {
        connect(workspace, &platform::Workspace::applicationLaunched, this, &ApplicationDrawerRuntimeModel::invalidate);
        connect(workspace, &platform::Workspace::applicationTerminated, this, &ApplicationDrawerRuntimeModel::invalidate);
    }
}

ApplicationDrawerRuntimeModel::~ApplicationDrawerRuntimeModel()
{
    m_queue.reset();
}

void ApplicationDrawerRuntimeModel::refreshRunningIndex()
{
    m_library = m_sources.libraryApps ? m_sources.libraryApps() : QList<LaunchpadAppInfo>();
    m_running = m_sources.workspace ? m_sources.workspace->runningApplications() : QList<platform::RunningApplication>();
    if (m_running.size() > maximumRunningApplications)
        m_running.resize(maximumRunningApplications);
    m_index = ApplicationDrawerRunningIndex(m_library, m_running, m_environment);
    m_extraItems = ApplicationDrawerRuntimeService::extraItems(m_library, m_running, m_environment);
    m_indexValid = true;
    ++m_indexBuilds;
    readProcessTable(m_running);
}

void ApplicationDrawerRuntimeModel::readProcessTable(const QList<platform::RunningApplication>& running)
{
    if (!m_reader)
        return;
    QList<qint32> pids;
    pids.reserve(running.size());
    for (const platform::RunningApplication& application : running)
        pids.append(application.pid);
    const quint64 generation = ++m_tableGeneration;
    m_queue->async([this, generation, reader = m_reader, pids = std::move(pids)] {
        ApplicationDrawerProcessTable table = ApplicationDrawerProcessTable::read(*reader, pids);
        QMetaObject::invokeMethod(
            this, [this, generation, table = std::move(table)]() mutable { publishProcessTable(generation, std::move(table)); },
            Qt::QueuedConnection);
    });
}

void ApplicationDrawerRuntimeModel::publishProcessTable(quint64 generation, ApplicationDrawerProcessTable table)
{
    if (generation != m_tableGeneration)
        return; // a later build's read follows
    const bool changed = !m_table->agreesWith(table) || m_table->records().size() != table.records().size();
    *m_table = std::move(table);
    if (!changed)
        return;
    m_extraItems = ApplicationDrawerRuntimeService::extraItems(m_library, m_running, m_environment);
    Q_EMIT processTableChanged();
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
