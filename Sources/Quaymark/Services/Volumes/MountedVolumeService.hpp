#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QList>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class FileRecycler;
class Volumes;
} // namespace platform

// The volumes the volume widget and the drawers show, as the platform's volume list has them:
// every mounted volume other than the start-up volume, identified by its mount path, and every
// attached device whose volume was unmounted (under the mount path it had), sorted by name. Blocking (a network share may be slow to answer its capacity, an eject waits for the
// disk): callers run every operation off the main thread.
class MountedVolumeService {
public:
    struct EjectResult {
        bool didEject = false;
        std::optional<QString> blockingApplicationName; // the application that kept the disk busy
    };

    // recycler: the Trash disk images go to; none: the desktop's.
    explicit MountedVolumeService(std::shared_ptr<platform::Volumes> volumes,
                                  std::shared_ptr<platform::FileRecycler> recycler = nullptr);

    // canReadVolumeFiles decides whether the icons of ordinary volumes may be read; none are read
    // here (the volume widget draws its own).
    QList<MountedVolumeInfo> snapshot(bool canReadVolumeFiles) const;
    // Mounts the volume's device; a disk image whose device does not mount is attached again from
    // its file. A volume without either is left as it is.
    void mount(const MountedVolumeInfo& volume) const;
    // Unmounts the volume at its mount path; a disk image's whole disk is detached. A volume that
    // is not mounted is not ejected; a disk image that names no disk counts as ejected (nothing is
    // attached).
    EjectResult eject(const MountedVolumeInfo& volume) const;
    // Ejects a disk image that is attached (its volumes unmounted, its device detached), then
    // moves the image file to the Trash. An image whose file is already gone is only ejected. False,
    // with the file left where it is, when the volume is no disk image, its file is no regular file
    // (a link is not followed), the eject failed, or the file at that path is no longer the one that
    // was attached.
    bool deleteDiskImage(const MountedVolumeInfo& volume) const;

private:
    std::shared_ptr<platform::Volumes> m_volumes;
    std::shared_ptr<platform::FileRecycler> m_recycler;
};

} // namespace quaymark
