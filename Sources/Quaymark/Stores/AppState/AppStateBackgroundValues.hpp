#pragma once

#include "Models/Apps/ShadowrocketInfo.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Trash/TrashInfo.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Stores/Volumes/MountedVolumeSignature.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quaymark {

// What the central state's background reads found: Full Disk Access, volumes, the Trash, the VPN client.
struct AppStateBackgroundValues {
    FullDiskAccessSnapshot fullDiskAccessSnapshot = FullDiskAccessSnapshot::unavailable();
    QList<MountedVolumeInfo> mountedVolumes;
    QList<MountedVolumeSignature> mountedVolumesSignature;
    QStringList recentVolumeIDs;
    QSet<QString> mountingVolumeIDs;
    bool hasLoadedMountedVolumes = false;
    bool isEjectingAllVolumes = false;
    TrashInfo trashInfo;
    bool isTrashInfoUnavailable = false;
    ShadowrocketInfo shadowrocketInfo;
    QDateTime lastShadowrocketRefreshAt;
};

} // namespace quaymark
