#pragma once

#include "Services/AppLibrary/Runtime/ApplicationDrawerProcessTable.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeState.hpp"

#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// The drawer's running side over the workspace and the process table: the running index and the
// programs outside the library, built again only after a launch, a quit or a new library list
// (not on every section build), and the runtime state of each section build. Main thread; the
// process table (parents, users, start times) is read on a queue after each build and its
// records published back: until they come, the rules read the records of the build before.
class ApplicationDrawerRuntimeModel final : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::shared_ptr<const platform::Workspace> workspace;
        std::shared_ptr<const platform::ProcessRecords> processRecords; // none: no process described
        std::optional<QString> ownBundleIdentifier;
        // The library's current applications.
        std::function<QList<LaunchpadAppInfo>()> libraryApps;
        ApplicationDrawerRunningLightSources lights;
        // The environment's rules (tests give theirs); none: this process's.
        std::optional<ApplicationDrawerRuntimeEnvironment> environment;
    };

    // The most running processes the index and the extra programs are built from (the
    // workspace's first ones); the kept index and items hold no more.
    static constexpr qsizetype maximumRunningApplications = 4096;

    explicit ApplicationDrawerRuntimeModel(Sources sources, QObject* parent = nullptr);
    // The queue finishes its read first: its delivery then dies with the model.
    ~ApplicationDrawerRuntimeModel() override;

    // Builds the index and the extra programs again (at once), and reads the process table of
    // their processes off the main thread.
    void refreshRunningIndex();
    // The next state() builds them again first (a launch, a quit, a new library list).
    void invalidate() { m_indexValid = false; }
    // makeRuntimeItems and makeRunningOverview over the visible applications.
    ApplicationDrawerRuntimeState state(const QList<LaunchpadAppInfo>& visibleApps);

    const ApplicationDrawerRunningIndex& runningIndex() const { return m_index; }
    const QList<ApplicationDrawerRuntimeItem>& runtimeExtraItems() const { return m_extraItems; }
    const ApplicationDrawerRuntimeEnvironment& environment() const { return m_environment; }
    // How often the index was built, for the tests of when it is.
    int indexBuilds() const { return m_indexBuilds; }
    // The records the rules read now: those of the last read that came back.
    const ApplicationDrawerProcessTable& processTable() const { return *m_table; }

Q_SIGNALS:
    // A read of the process table came back with records the rules had not: owners and launch
    // dates may have changed (the extra programs are built again already).
    void processTableChanged();

private:
    void readProcessTable(const QList<platform::RunningApplication>& running);
    void publishProcessTable(quint64 generation, ApplicationDrawerProcessTable table);

    Sources m_sources;
    ApplicationDrawerRuntimeEnvironment m_environment;
    // The table the workspace's processes are read from (any thread); none: nothing is read.
    std::shared_ptr<const platform::ProcessRecords> m_reader;
    // What m_environment's rules read on the main thread.
    std::shared_ptr<ApplicationDrawerProcessTable> m_table = std::make_shared<ApplicationDrawerProcessTable>();
    std::unique_ptr<SerialQueue> m_queue;
    quint64 m_tableGeneration = 0;
    // The processes and the library of the last build, for the extra programs a read changes.
    QList<platform::RunningApplication> m_running;
    QList<LaunchpadAppInfo> m_library;
    ApplicationDrawerRunningIndex m_index;
    QList<ApplicationDrawerRuntimeItem> m_extraItems;
    bool m_indexValid = false;
    int m_indexBuilds = 0;
};

} // namespace quaymark
