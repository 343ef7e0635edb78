#pragma once

#include "Services/AppUninstall/Run/AppUninstallRun.hpp"

#include <memory>

namespace quaymark {

class AppState;
class FullDiskAccessSnapshotStore;
class Scheduler;
class SerialQueue;

// What the uninstall window's runs use of the program, made once at start-up: the central state's
// permission flow and Trash summary, the user's own Trash on one file queue, the program's
// scheduler and the root Trash helper. Until the helper's client is joined (setHelper) no helper
// stands behind the runs: the flow then never finds the helper's daemon allowed and no run starts.
class AppUninstallRunWiring {
public:
    AppUninstallRunWiring(AppState& state, FullDiskAccessSnapshotStore& fullDiskAccess, Scheduler& scheduler);
    ~AppUninstallRunWiring();

    // The helper and its daemon; must outlive the wiring's runs.
    void setHelper(AppUninstallHelper* helper);
    AppUninstallHelper* helper() const { return m_helper; }
    // The environment of one window's run.
    AppUninstallRun::Environment environment() const;

private:
    AppState& m_state;
    FullDiskAccessSnapshotStore& m_fullDiskAccess;
    Scheduler& m_scheduler;
    std::shared_ptr<platform::FileRecycler> m_recycler;
    std::unique_ptr<SerialQueue> m_fileQueue;
    AppUninstallHelper* m_helper = nullptr;
};

} // namespace quaymark
