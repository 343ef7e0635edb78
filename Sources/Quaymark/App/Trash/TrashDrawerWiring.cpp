#include "App/Trash/TrashDrawerWiring.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Platform/System/Volumes.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Trash/TrashFinderPlatformAutomation.hpp"
#include "Services/Trash/TrashItemActions.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Views/Trash/TrashDrawerView.hpp"

#include <QPointer>

#include <atomic>

namespace quaymark {

namespace {

// Put Back: through the Trash folders while they can be read directly (Full Disk Access in
// effect), else through the file manager's own command. The route is read on the main thread
// and taken by the background action.
void installTrashPutBackRoute(TrashDrawerModel::Services& services, const TrashDrawerWiring::ReadSources& sources,
                              QObject* owner)
{
    if (!sources.fileManager)
        return;
    FullDiskAccessSnapshotStore& store = FullDiskAccessSnapshotStore::shared();
    auto direct = std::make_shared<std::atomic<bool>>(store.snapshot().effectiveState == FullDiskAccessEffectiveState::effective);
    QObject::connect(&store, &FullDiskAccessSnapshotStore::effectiveStateChanged, owner,
                     [direct](FullDiskAccessEffectiveState state) { direct->store(state == FullDiskAccessEffectiveState::effective); });
    auto finder = std::make_shared<TrashFinderPlatformAutomation>(sources.fileManager, sources.workspace, sources.accessibility);
    services.restore = [direct, finder](const TrashItem& item) {
        TrashItemActionContext context{TrashService::actionDirectories(item), {}, {}, {}};
        if (!direct->load())
            context.finder = finder;
        return TrashService::restore(item, context);
    };
    services.restoreWithProgress = [direct, finder](const TrashItem& item, std::function<void(qint64, qint64)> progress) {
        TrashItemActionContext context{TrashService::actionDirectories(item), {}, {}, std::move(progress)};
        if (!direct->load())
            context.finder = finder;
        return TrashService::restore(item, context);
    };
}

} // namespace

TrashDrawerModel& TrashDrawerWiring::install(HoverDrawerInstances& drawers, AppState& state, Scheduler& scheduler, ReadSources sources)
{
    TrashDrawerController& controller = drawers.trash();
    TrashDrawerModel::Services services;
    services.scheduler = &scheduler;
    // The listing: the Trash folders (with the volumes' while Full Disk Access is in effect), else
    // the file manager where it may be scripted.
    services.items = [sources, userTrash = state.trashDirectory()](const FullDiskAccessSnapshot& snapshot) {
        TrashService::ReadSources read;
        if (!userTrash.isEmpty())
            read.userTrash = userTrash;
        read.permissions = sources.permissions.get();
        read.finder = sources.fileManager.get();
        if (snapshot.effectiveState == FullDiskAccessEffectiveState::effective && sources.volumes)
            for (const platform::MountedVolume& volume : sources.volumes->mountedVolumes())
                read.volumeRoots.append(volume.path);
        return TrashService::items(snapshot, read);
    };
    installTrashPutBackRoute(services, sources, &controller);
    auto* model = new TrashDrawerModel(state, std::move(services), &controller);
    const QPointer<AppState> guarded(&state);
    controller.isTrashShown = [guarded] {
        return guarded && guarded->settings().showTrash && !guarded->uncommonShortcutIDs().contains(TrashShortcut::id);
    };
    // A closing drawer takes the application-name tooltip with it.
    controller.didCloseHandler = [] { AppNameTooltipWindowService::shared().hide(); };
    controller.isApplicationDragActive = [] { return QuaymarkDragSession::shared().launchpadAppPayload().has_value(); };
    controller.setContent(model, [model, &controller, &drawers, &scheduler] {
        TrashDrawerView::Actions actions;
        actions.close = [&controller] { controller.close(); };
        actions.showFinderDrawer = [&controller, &drawers](std::optional<QUrl> link) {
            controller.close();
            drawers.finder().requestShow(std::nullopt, std::move(link));
        };
        return new TrashDrawerView(*model, model->state(), scheduler, std::move(actions));
    });
    return *model;
}

} // namespace quaymark
