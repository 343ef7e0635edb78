#include "App/Volumes/VolumeCardEnvironmentWiring.hpp"

#include "Services/Finder/FinderRevealService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include <QPointer>

#include <limits>

namespace quaymark {

VolumeCardEnvironment volumeCardEnvironment(AppState& state, std::function<void(const QUrl&)> reveal)
{
    const QPointer<AppState> guarded(&state);
    VolumeCardEnvironment env;
    env.volumes = [guarded] { return guarded ? guarded->mountedVolumes() : QList<MountedVolumeInfo>{}; };
    env.mountingVolumeIDs = [guarded] { return guarded ? guarded->mountingVolumeIDs() : QSet<QString>{}; };
    env.recentVolumeIDs = [guarded] { return guarded ? guarded->recentVolumeIDs() : QStringList{}; };
    env.panelCardWidth = [guarded] {
        return guarded ? PlayerStackDrawer::panelCardWidth(*guarded) : std::numeric_limits<double>::infinity();
    };
    env.observe = [guarded](QObject* context, std::function<void()> changed) {
        if (!guarded)
            return;
        QObject::connect(guarded.data(), &AppState::volumeMarksChanged, context, changed);
        QObject::connect(guarded.data(), &AppState::mountedVolumesChanged, context, changed);
    };
    env.open = [guarded](const MountedVolumeInfo& volume) {
        if (guarded)
            guarded->open(volume);
    };
    env.mount = [guarded](const MountedVolumeInfo& volume) {
        if (guarded)
            guarded->mount(volume);
    };
    env.eject = [guarded](const MountedVolumeInfo& volume) {
        if (!guarded)
            return;
        guarded->eject(volume, [guarded, volume](const MountedVolumeService::EjectResult& result) {
            if (guarded && !result.didEject)
                guarded->showVolumeEjectAlert(volume, result.blockingApplicationName);
        });
    };
    env.ejectAndDelete = [guarded](const MountedVolumeInfo& volume) {
        if (guarded)
            guarded->deleteDiskImage(volume);
    };
    env.ejectAll = [guarded] {
        if (guarded)
            guarded->ejectAllVolumes();
    };
    if (!reveal)
        reveal = [](const QUrl& url) { (void)FinderRevealService::shared().reveal(url); };
    env.reveal = std::move(reveal);
    return env;
}

} // namespace quaymark
