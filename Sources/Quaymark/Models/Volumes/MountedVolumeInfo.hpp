#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// One volume known to the volume widget: mounted, or mountable (an external device or a disk
// image). id is "dmg:<image path>" for a disk image, else the mount path, or for a device listed
// by diskutil its volume UUID, disk UUID, device identifier, mount path or name. No equality.
struct MountedVolumeInfo {
    QString id;
    QString name;
    std::optional<QUrl> mountURL;
    std::optional<QString> deviceIdentifier;
    std::optional<QString> wholeDiskIdentifier;
    std::optional<QUrl> sourceImageURL;
    std::optional<qint64> sourceImageFileSize;
    bool isReadOnly = false;
    bool isNetwork = false;
    std::optional<QIcon> icon;
    std::optional<qint64> totalCapacity;
    std::optional<qint64> availableCapacity;
    std::optional<QString> serverHost;

    bool isMounted() const { return mountURL.has_value(); }
    bool isDiskImage() const { return sourceImageURL.has_value(); }
};

} // namespace quaymark
