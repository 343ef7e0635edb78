#pragma once

#include "Models/MountedVolumeInfo.hpp"

#include <QList>

#include <memory>

namespace quaymark {

namespace platform {
class Volumes;
}

// The volumes the volume widget and the drawers show, as the platform's volume list has them:
// every mounted volume other than the start-up volume, identified by its mount path, sorted by
// name. Blocking (a network share may be slow to answer its capacity): callers run it off the
// main thread. Mounting and ejecting come with the volume widget.
class MountedVolumeService {
public:
    explicit MountedVolumeService(std::shared_ptr<platform::Volumes> volumes);

    // canReadVolumeFiles decides whether the icons of ordinary volumes may be read; none are read
    // here (the volume widget draws its own).
    QList<MountedVolumeInfo> snapshot(bool canReadVolumeFiles) const;

private:
    std::shared_ptr<platform::Volumes> m_volumes;
};

} // namespace quaymark
