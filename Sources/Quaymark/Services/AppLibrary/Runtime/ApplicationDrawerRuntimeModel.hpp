#pragma once

#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeState.hpp"

#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

// The drawer's running side over the workspace and the process table: the running index and the
// programs outside the library, built again only after a launch, a quit or a new library list
// (not on every section build), and the runtime state of each section build. Main thread.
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

    // Builds the index and the extra programs again (at once).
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

private:
    Sources m_sources;
    ApplicationDrawerRuntimeEnvironment m_environment;
    ApplicationDrawerRunningIndex m_index;
    QList<ApplicationDrawerRuntimeItem> m_extraItems;
    bool m_indexValid = false;
    int m_indexBuilds = 0;
};

} // namespace quaymark
