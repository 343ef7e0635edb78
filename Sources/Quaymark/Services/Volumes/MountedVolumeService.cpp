#include "Services/Volumes/MountedVolumeService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/System/Volumes.hpp"

#include <QCollator>

#include <algorithm>

namespace quaymark {

MountedVolumeService::MountedVolumeService(std::shared_ptr<platform::Volumes> volumes) : m_volumes(std::move(volumes)) {}

QList<MountedVolumeInfo> MountedVolumeService::snapshot(bool canReadVolumeFiles) const
{
    Q_UNUSED(canReadVolumeFiles);
    QList<MountedVolumeInfo> result;
    if (!m_volumes)
        return result;
    for (const platform::MountedVolume& volume : m_volumes->mountedVolumes()) {
        MountedVolumeInfo info;
        info.id = standardizedPath(volume.path);
        info.name = volume.name.isEmpty() ? QUrl::fromLocalFile(volume.path).fileName() : volume.name;
        info.mountURL = QUrl::fromLocalFile(volume.path);
        if (!volume.deviceIdentifier.isEmpty())
            info.deviceIdentifier = volume.deviceIdentifier;
        info.isReadOnly = volume.isReadOnly;
        info.isNetwork = volume.isNetwork;
        info.totalCapacity = volume.totalCapacity;
        info.availableCapacity = volume.availableCapacity;
        result.append(std::move(info));
    }
    // A device whose volume was unmounted stays listed under the same id, so opening it mounts it.
    for (const platform::MountedVolume& volume : m_volumes->unmountedVolumes()) {
        if (volume.deviceIdentifier.isEmpty())
            continue;
        MountedVolumeInfo info;
        info.id = standardizedPath(volume.path);
        info.name = volume.name.isEmpty() ? QUrl::fromLocalFile(volume.path).fileName() : volume.name;
        info.deviceIdentifier = volume.deviceIdentifier;
        info.isReadOnly = volume.isReadOnly;
        info.isNetwork = volume.isNetwork;
        info.totalCapacity = volume.totalCapacity;
        result.append(std::move(info));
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
    if (m_volumes && volume.deviceIdentifier && !volume.deviceIdentifier->isEmpty())
        m_volumes->mount(*volume.deviceIdentifier);
}

MountedVolumeService::EjectResult MountedVolumeService::eject(const MountedVolumeInfo& volume) const
{
    if (volume.isDiskImage() && !volume.deviceIdentifier && !volume.wholeDiskIdentifier)
        return {true, std::nullopt};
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
