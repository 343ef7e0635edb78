#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

namespace quaymark {

// What a volume card reads of the central state and what its actions reach, handed in by the
// program (which wires them to the central state and the services), so the cards depend on no
// store. Every member may be left empty: then nothing is read (none mounting, no recent ids, no
// upper bound on the width) and the action does nothing. All on the main thread.
struct VolumeCardEnvironment {
    // The volumes as the central state last published them.
    std::function<QList<MountedVolumeInfo>()> volumes;
    // The ids of the volumes being mounted, and the recently used ones, most recent first.
    std::function<QSet<QString>()> mountingVolumeIDs;
    std::function<QStringList()> recentVolumeIDs;
    // The width of the panel's cards: the metrics width never exceeds it.
    std::function<double()> panelCardWidth;
    // Calls `changed` (on `context`, as long as it lives) each time the marks or the list change.
    std::function<void(QObject* context, std::function<void()> changed)> observe;

    // Shows a mounted volume's folder.
    std::function<void(const MountedVolumeInfo&)> open;
    // Marks the volume recent, mounts it off the main thread, then has the list read again.
    std::function<void(const MountedVolumeInfo&)> mount;
    // Ejects it off the main thread; a failure is reported by the eject alert, naming the
    // application that kept the disk busy when one did.
    std::function<void(const MountedVolumeInfo&)> eject;
    // Ejects a disk image when needed and moves its file to the Trash; the volume leaves the list
    // when that worked. Asks nothing.
    std::function<void(const MountedVolumeInfo&)> ejectAndDelete;
    // Ejects every mounted volume, one after the other; each failure is reported by its alert.
    std::function<void()> ejectAll;
    // Shows the item in the file manager.
    std::function<void(const QUrl&)> reveal;
};

} // namespace quaymark
