#pragma once

#include "Freedesktop/Volumes/UDisks2Inventory.hpp"
#include "Platform/System/Volumes.hpp"

#include <QDBusConnection>
#include <QMutex>

#include <chrono>
#include <memory>
#include <optional>

class QDBusMessage;

namespace quaymark::platform {

// The disks UDisks2 manages on the system bus: external and removable drives' file systems and
// attached disk images (loop devices), mounted or not; mount, unmount, image attach and detach.
// Every bus call has a time-out: queries 2 s, actions 60 s (the system may ask for a password).
// Blocking calls run off the main thread only: there the lists answer from the last read and the
// actions refuse. Without UDisks2 on the bus the lists are empty.
class UDisks2Volumes final : public Volumes {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.UDisks2");
    static inline const QString busyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");

    struct Options {
        std::chrono::milliseconds queryTimeout{2000};
        std::chrono::milliseconds actionTimeout{60000};
        QString procRoot = QStringLiteral("/proc");
    };

    explicit UDisks2Volumes(QDBusConnection bus);
    UDisks2Volumes(QDBusConnection bus, Options options);

    // Any thread; the main thread gets the last list read elsewhere.
    QList<MountedVolume> mountedVolumes() const override;
    QList<MountedVolume> unmountedVolumes() const override;
    std::shared_ptr<DiskSession> openDiskSession() override { return nullptr; }
    // Unmounts the file system mounted at the path (a disk image's device is detached too); a busy
    // file system names the first process that holds it. Once none of its drive's file systems is
    // mounted, the drive's medium is ejected and the drive powered off, so it leaves the lists.
    EjectOutcome eject(const QString& path) override;
    bool mount(const QString& deviceIdentifier) override;
    bool attachDiskImage(const QString& imagePath) override;
    EjectOutcome detachDiskImage(const QString& wholeDeviceIdentifier) override;

    // The volume sources of a machine: the given ones, then UDisks2's on the bus when it is
    // connected (empty where the bus has no UDisks2), then the mount table.
    static std::shared_ptr<Volumes> withMountTable(std::shared_ptr<Volumes> first, QDBusConnection systemBus,
                                                   std::shared_ptr<Volumes> mountTable = nullptr);

    // The object manager's answer in plain values; none when it is not a well-formed answer.
    static std::optional<UDisks2Objects> objectsFromReply(const QDBusMessage& reply);
    // The inventory's file facts from this machine's file system.
    static UDisks2FileFacts localFileFacts();

private:
    std::optional<QList<UDisks2Volume>> query() const;
    QDBusMessage callAction(const QString& object, const QString& interface, const QString& method,
                            const QVariantList& arguments) const;
    EjectOutcome unmount(const UDisks2Volume& volume) const;
    void releaseDriveIfUnused(const QString& drive) const;

    QDBusConnection m_bus;
    Options m_options;
    mutable QMutex m_mutex;
    mutable QList<UDisks2Volume> m_last; // under m_mutex
};

} // namespace quaymark::platform
