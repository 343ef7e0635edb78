#pragma once

#include "Stores/AppState/Conversations/AppStateConversations.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The volume operations of the central state: mounting, ejecting one or all volumes and their
// alerts, the recent and mounting marks, and opening a volume in the file manager.
// A layer of AppState: only AppState derives from it.
class AppStateVolumes : public AppStateConversations {
public:
    void applyMountedVolumes(QList<MountedVolumeInfo> volumes);
    void markVolumeAsRecent(const MountedVolumeInfo& volume);
    // Shows a mounted volume in the file manager, or mounts an unmounted one; the list is read
    // again shortly after (after the mount has ended).
    void open(const MountedVolumeInfo& volume);
    // Ejects one volume off the main thread; done receives the result on the main thread (the
    // caller reports a failure). A time-out counts as not ejected.
    void eject(const MountedVolumeInfo& volume, std::function<void(MountedVolumeService::EjectResult)> done = {});
    // Ejects every mounted volume one after another off the main thread; failures are reported
    // by one alert each once the successes are applied.
    void ejectAllVolumes();
    void removeVolumeFromList(const MountedVolumeInfo& volume);
    // Marks the volume recent and mounts it off the main thread; the list is read again once the
    // mount has ended (or given up). A failure shows nothing: the list shows the outcome.
    void mount(const MountedVolumeInfo& volume);
    // Ejects a disk image when it is attached and moves its file to the Trash, off the main
    // thread; the volume leaves the list when that worked, else the system beep sounds, and the
    // list is read again either way.
    // done receives whether it worked, on the main thread. A time-out counts as not done.
    void deleteDiskImage(const MountedVolumeInfo& volume, std::function<void(bool)> done = {});

protected:
    AppStateVolumes(Environment environment, QObject* parent) : AppStateConversations(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    // Volumes
    void markVolumeAsMounting(const MountedVolumeInfo& volume);
    void markVolumeAsEjected(const MountedVolumeInfo& volume);
    void applyEjectAllResults(const QList<std::pair<MountedVolumeInfo, MountedVolumeService::EjectResult>>& results);
    void ejectInBackground(const MountedVolumeInfo& volume, std::function<void(MountedVolumeService::EjectResult)> done);
    void ejectRemaining(QList<MountedVolumeInfo> volumes,
                        QList<std::pair<MountedVolumeInfo, MountedVolumeService::EjectResult>> results);
    // Opens in the file manager (or the workspace); false when it could not.
    bool openFolder(const QUrl& url);
};

} // namespace quaymark
