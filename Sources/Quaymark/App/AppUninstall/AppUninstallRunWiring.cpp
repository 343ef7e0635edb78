#include "App/AppUninstall/AppUninstallRunWiring.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Stores/AppState/AppState.hpp"

#include <unistd.h>

namespace quaymark {

AppUninstallRunWiring::AppUninstallRunWiring(AppState& state, FullDiskAccessSnapshotStore& fullDiskAccess, Scheduler& scheduler)
    : m_state(state), m_fullDiskAccess(fullDiskAccess), m_scheduler(scheduler),
      m_recycler(std::make_shared<platform::FreedesktopTrash>()),
      m_fileQueue(std::make_unique<SerialQueue>(QStringLiteral("uninstall-moves")))
{
    setHelper(nullptr);
}

AppUninstallRunWiring::~AppUninstallRunWiring() = default;

void AppUninstallRunWiring::setHelper(AppUninstallHelper* helper)
{
    m_helper = helper;
    if (PermissionFlowCoordinator* flow = m_state.permissionFlow().get())
        flow->setAppBackgroundActivityEnabled([helper] { return helper && helper->isEnabled(); });
}

AppUninstallBatchEnvironment AppUninstallRunWiring::batch() const
{
    AppUninstallBatchEnvironment batch;
    batch.moves.recycler = m_recycler;
    batch.moves.helper = m_helper;
    batch.moves.scheduler = &m_scheduler;
    batch.moves.fileQueue = m_fileQueue.get();
    batch.moves.effectiveUserID = geteuid();
    AppUninstallHelper* helper = m_helper;
    FullDiskAccessSnapshotStore* fullDiskAccess = &m_fullDiskAccess;
    batch.permissionState = [helper, fullDiskAccess] {
        return AppUninstallPermissionState{helper && helper->isEnabled(),
                                           fullDiskAccess->effectiveState() == FullDiskAccessEffectiveState::effective};
    };
    return batch;
}

} // namespace quaymark
