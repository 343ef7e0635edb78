#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Platform/System/VolumeEjectCommand.hpp"
#include "Platform/System/Volumes.hpp"

#include <optional>

namespace quaymark {

// The child process that ejects the volume, when its source ejects that way and something is
// mounted at a local path; none means the in-process eject of MountedVolumeService applies.
inline std::optional<platform::EjectCommand> mountedVolumeEjectCommand(const platform::Volumes* volumes,
                                                                       const MountedVolumeInfo& volume)
{
    const auto* commands = dynamic_cast<const platform::EjectCommandSource*>(volumes);
    if (!commands || !volume.mountURL || !volume.mountURL->isLocalFile())
        return std::nullopt;
    if (volume.isDiskImage() && !volume.deviceIdentifier && !volume.wholeDiskIdentifier)
        return std::nullopt;
    return commands->ejectCommand(volume.mountURL->toLocalFile());
}

} // namespace quaymark
