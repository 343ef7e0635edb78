#pragma once

#include "Services/AppUninstall/Run/AppUninstallBatch.hpp"

#include <memory>

namespace quaymark {

class AppState;
class FullDiskAccessSnapshotStore;
class Scheduler;
class SerialQueue;

// What the uninstall windows' batches use of the program, made once at start-up: the user's own
// Trash on one file queue, the program's scheduler, Full Disk Access and the root Trash helper
// (whose daemon the central state's permission flow asks about). Until the helper's client is joined (setHelper) no helper
// stands behind the runs: the flow then never finds the helper's daemon allowed and no run starts.
class AppUninstallRunWiring {
public:
    AppUninstallRunWiring(AppState& state, FullDiskAccessSnapshotStore& fullDiskAccess, Scheduler& scheduler);
    ~AppUninstallRunWiring();

    // The helper and its daemon; must outlive the wiring's runs.
    void setHelper(AppUninstallHelper* helper);
    AppUninstallHelper* helper() const { return m_helper; }
    // The environment of one window's batch.
    AppUninstallBatchEnvironment batch() const;

private:
    AppState& m_state;
    FullDiskAccessSnapshotStore& m_fullDiskAccess;
    Scheduler& m_scheduler;
    std::shared_ptr<platform::FileRecycler> m_recycler;
    std::unique_ptr<SerialQueue> m_fileQueue;
    AppUninstallHelper* m_helper = nullptr;
};

} // namespace quaymark
