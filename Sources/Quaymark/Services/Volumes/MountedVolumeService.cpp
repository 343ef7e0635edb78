#include "Services/Volumes/MountedVolumeService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/System/Volumes.hpp"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace quaymark {

namespace {

// The volume as the lists show it; an unmounted one keeps no mount URL nor free space.
MountedVolumeInfo mountedVolumeInfo(const platform::MountedVolume& volume, bool mounted)
{
    MountedVolumeInfo info;
    info.id = volume.identity.isEmpty() ? standardizedPath(volume.path) : volume.identity;
    info.name = volume.name.isEmpty() ? QUrl::fromLocalFile(volume.path).fileName() : volume.name;
    if (mounted)
        info.mountURL = QUrl::fromLocalFile(volume.path);
    if (!volume.deviceIdentifier.isEmpty())
        info.deviceIdentifier = volume.deviceIdentifier;
    if (!volume.wholeDeviceIdentifier.isEmpty())
        info.wholeDiskIdentifier = volume.wholeDeviceIdentifier;
    if (!volume.sourceImagePath.isEmpty()) {
        info.sourceImageURL = QUrl::fromLocalFile(volume.sourceImagePath);
        info.sourceImageFileSize = volume.sourceImageFileSize;
    }
    info.isReadOnly = volume.isReadOnly;
    info.isNetwork = volume.isNetwork;
    info.totalCapacity = volume.totalCapacity;
    if (mounted)
        info.availableCapacity = volume.availableCapacity;
    return info;
}

} // namespace

MountedVolumeService::MountedVolumeService(std::shared_ptr<platform::Volumes> volumes) : m_volumes(std::move(volumes)) {}

QList<MountedVolumeInfo> MountedVolumeService::snapshot(bool canReadVolumeFiles) const
{
    Q_UNUSED(canReadVolumeFiles);
    QList<MountedVolumeInfo> result;
    if (!m_volumes)
        return result;
    for (const platform::MountedVolume& volume : m_volumes->mountedVolumes())
        result.append(mountedVolumeInfo(volume, true));
    // A device whose volume was unmounted stays listed under the same id, so opening it mounts it.
    for (const platform::MountedVolume& volume : m_volumes->unmountedVolumes()) {
        if (!volume.deviceIdentifier.isEmpty() || !volume.sourceImagePath.isEmpty())
            result.append(mountedVolumeInfo(volume, false));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&](const MountedVolumeInfo& a, const MountedVolumeInfo& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

void MountedVolumeService::mount(const MountedVolumeInfo& volume) const
{
    if (!m_volumes)
        return;
    const bool hasDevice = volume.deviceIdentifier && !volume.deviceIdentifier->isEmpty();
    if (hasDevice && m_volumes->mount(*volume.deviceIdentifier))
        return;
    // A disk image whose device is gone is attached again from its file.
    if (volume.sourceImageURL && volume.sourceImageURL->isLocalFile() && QFileInfo(volume.sourceImageURL->toLocalFile()).isFile())
        m_volumes->attachDiskImage(volume.sourceImageURL->toLocalFile());
}

MountedVolumeService::EjectResult MountedVolumeService::eject(const MountedVolumeInfo& volume) const
{
    if (volume.isDiskImage() && !volume.deviceIdentifier && !volume.wholeDiskIdentifier)
        return {true, std::nullopt};
    if (m_volumes && volume.isDiskImage()) {
        // The whole disk, not the slice: every volume of the image goes with it.
        const QString disk = volume.wholeDiskIdentifier ? *volume.wholeDiskIdentifier : *volume.deviceIdentifier;
        const platform::EjectOutcome detached = m_volumes->detachDiskImage(disk);
        if (detached.didEject || !detached.blockingApplicationName.isEmpty() || !volume.mountURL)
            return {detached.didEject, detached.blockingApplicationName.isEmpty()
                                           ? std::nullopt
                                           : std::optional<QString>(detached.blockingApplicationName)};
    }
    if (!m_volumes || !volume.mountURL || !volume.mountURL->isLocalFile())
        return {};
    const platform::EjectOutcome outcome = m_volumes->eject(volume.mountURL->toLocalFile());
    EjectResult result;
    result.didEject = outcome.didEject;
    if (!outcome.didEject && !outcome.blockingApplicationName.isEmpty())
        result.blockingApplicationName = outcome.blockingApplicationName;
    return result;
}

} // namespace quaymark
