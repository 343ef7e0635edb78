#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark::platform {

// One mounted volume as the workspace lists it.
struct MountedVolume {
    QString name;
    QString path;             // the volume's root folder
    QString deviceIdentifier; // "disk4s1"; empty for a volume without a device (a network share)
    bool isRemovable = false;
    bool isReadOnly = false;
    bool isNetwork = false; // a share of another machine
    std::optional<qint64> totalCapacity;     // bytes; none when the volume does not say
    std::optional<qint64> availableCapacity; // bytes
    // Stable identity across mounts ("dmg:<image path>", a file system UUID); empty: the path.
    QString identity;
    QString wholeDeviceIdentifier; // the disk the volume's partition belongs to
    QString sourceImagePath;       // the disk-image file behind the device
    std::optional<qint64> sourceImageFileSize;

    bool operator==(const MountedVolume&) const = default;
};

// A session of disk events: every disk, appeared, disappeared or with a new volume path.
// Signals arrive on the main thread. The session lives as long as its holder keeps it.
class DiskSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DiskSession() override = default;

Q_SIGNALS:
    void diskAppeared(const QString& deviceIdentifier);
    void diskDisappeared(const QString& deviceIdentifier);
    void volumePathChanged(const QString& deviceIdentifier);
};

// What an eject attempt came to; the application name is given when one kept the disk busy.
struct EjectOutcome {
    bool didEject = false;
    QString blockingApplicationName;
};

// Mounted volumes, the workspace's mount and unmount notifications, and disk-event sessions.
// mountedVolumes may be called from any thread (the central state reads it off the main thread);
// everything else is main thread, and notifications arrive there.
class Volumes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Volumes() override = default;

    // The mounted volumes other than the start-up volume, in mount order.
    virtual QList<MountedVolume> mountedVolumes() const = 0;
    // A new disk-event session; none when the system cannot open one (then only the mount
    // notifications report changes).
    virtual std::shared_ptr<DiskSession> openDiskSession() = 0;
    // Unmounts and ejects the volume mounted at the path. Blocking, any thread (callers run it off
    // the main thread). A source that cannot eject answers that nothing was ejected.
    virtual EjectOutcome eject(const QString& path)
    {
        (void)path;
        return {};
    }
    // Devices still attached whose volume was unmounted, each as it was last mounted (its path the
    // mount path it had). Any thread.
    virtual QList<MountedVolume> unmountedVolumes() const { return {}; }
    // Mounts the device's volume; false when nothing was mounted. Blocking, any thread.
    virtual bool mount(const QString& deviceIdentifier)
    {
        (void)deviceIdentifier;
        return false;
    }
    // Attaches the disk-image file as a device and mounts its volume; false when nothing was
    // attached. Blocking, any thread.
    virtual bool attachDiskImage(const QString& imagePath)
    {
        (void)imagePath;
        return false;
    }
    // Unmounts the volumes of an attached disk image and detaches its device. Blocking, any thread.
    virtual EjectOutcome detachDiskImage(const QString& wholeDeviceIdentifier)
    {
        (void)wholeDeviceIdentifier;
        return {};
    }

Q_SIGNALS:
    void didMount(const QString& path);
    void didUnmount(const QString& path);
};

} // namespace quaymark::platform
