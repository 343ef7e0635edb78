#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The part of one mounted volume that the volume widget shows; addresses, device names, the icon
// and the server are left out.
struct MountedVolumeSignature {
    QString id;
    QString name;
    bool isMounted = false;
    bool isDiskImage = false;
    std::optional<qint64> sourceImageFileSize;
    bool isReadOnly = false;
    bool isNetwork = false;
    std::optional<qint64> totalCapacity;
    std::optional<qint64> availableCapacity;

    MountedVolumeSignature() = default;
    explicit MountedVolumeSignature(const MountedVolumeInfo& volume)
        : id(volume.id)
        , name(volume.name)
        , isMounted(volume.isMounted())
        , isDiskImage(volume.isDiskImage())
        , sourceImageFileSize(volume.sourceImageFileSize)
        , isReadOnly(volume.isReadOnly)
        , isNetwork(volume.isNetwork)
        , totalCapacity(volume.totalCapacity)
        , availableCapacity(volume.availableCapacity)
    {
    }
    bool operator==(const MountedVolumeSignature&) const = default;

    static QList<MountedVolumeSignature> of(const QList<MountedVolumeInfo>& volumes)
    {
        QList<MountedVolumeSignature> result;
        result.reserve(volumes.size());
        for (const MountedVolumeInfo& v : volumes)
            result.append(MountedVolumeSignature(v));
        return result;
    }
};

} // namespace quaymark
