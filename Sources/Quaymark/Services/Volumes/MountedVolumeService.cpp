#include "Services/Volumes/MountedVolumeService.hpp"

#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Platform/System/Volumes.hpp"
#include "Foundation/NativePath.hpp"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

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

// The identity of a regular file at the path, the path itself (no link followed); none otherwise.
std::optional<std::pair<dev_t, ino_t>> diskImageFileIdentity(const QString& path)
{
    struct stat status {};
    if (::lstat(NativePath::toNative(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

} // namespace

MountedVolumeService::MountedVolumeService(std::shared_ptr<platform::Volumes> volumes, std::shared_ptr<platform::FileRecycler> recycler)
    : m_volumes(std::move(volumes))
    , m_recycler(std::move(recycler))
{
}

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

bool MountedVolumeService::deleteDiskImage(const MountedVolumeInfo& volume) const
{
    if (!volume.sourceImageURL || !volume.sourceImageURL->isLocalFile())
        return false;
    const QString path = volume.sourceImageURL->toLocalFile();
    const bool attached = volume.isMounted() || volume.deviceIdentifier || volume.wholeDiskIdentifier;
    const auto before = diskImageFileIdentity(path);
    if (!before) {
        // An image whose file is already gone only needs ejecting; anything else at the path stays.
        struct stat status {};
        if (::lstat(NativePath::toNative(path).constData(), &status) == 0 || errno != ENOENT)
            return false;
        return !attached || eject(volume).didEject;
    }
    if (attached && !eject(volume).didEject)
        return false; // a file still in use stays
    // The file is moved only while it is the one that was attached.
    if (diskImageFileIdentity(path) != before)
        return false;
    std::optional<platform::FreedesktopTrash> desktopTrash;
    platform::FileRecycler* recycler = m_recycler ? m_recycler.get() : &desktopTrash.emplace();
    const platform::RecycleOutcome outcome = recycler->recycle({path});
    return !outcome.error && outcome.trashed.size() == 1;
}

} // namespace quaymark
