#pragma once

#include "Platform/System/Volumes.hpp"

#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quaymark::platform {

// The objects of UDisks2's object manager: object path, interface name, properties. Values are
// plain: "ay" a QByteArray, "aay" a QByteArrayList, "o" a QString, "t" a qulonglong.
using UDisks2Objects = QMap<QString, QMap<QString, QVariantMap>>;

// What the inventory asks of the file system; each may be left empty (then: no file, no size,
// no capacity).
struct UDisks2FileFacts {
    std::function<bool(const QString& path)> exists;
    std::function<std::optional<qint64>(const QString& path)> fileSize;
    // Total and available bytes of the file system mounted at the path.
    std::function<std::optional<std::pair<qint64, qint64>>(const QString& path)> capacity;
};

// One volume of the inventory and the objects its actions address.
struct UDisks2Volume {
    MountedVolume volume; // path: the first mount point, empty when not mounted
    QString blockObject;  // the block object with the file system
    QString loopObject;   // the loop device the volume lies on (a disk image), else empty
    QString driveObject;
    bool isMounted() const { return !volume.path.isEmpty(); }
};

// Turns the object manager's objects into the volumes a file manager shows: file systems of
// external or removable drives (mounted or not), and of attached disk images whose file exists,
// without system partitions (EFI, boot, reserved) and hidden system names.
class UDisks2Inventory {
public:
    static constexpr qsizetype maximumVolumes = 256;
    static constexpr qsizetype maximumObjects = 4096;

    static inline const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
    static inline const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
    static inline const QString partitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");
    static inline const QString loopInterface = QStringLiteral("org.freedesktop.UDisks2.Loop");
    static inline const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

    // In object order (the caller sorts by name).
    static QList<UDisks2Volume> volumes(const UDisks2Objects& objects, const UDisks2FileFacts& facts);

    static bool isHiddenSystemVolumeName(const QString& name);
    // A partition type (GPT type GUID or MBR type) of a system partition.
    static bool isHiddenSystemPartitionType(const QString& type);
    // "/dev/sdb1" (a NUL-terminated "ay") gives "sdb1"; anything not below /dev/ gives empty.
    static QString deviceName(const QByteArray& device);
    // An "ay" path without its terminating NUL.
    static QString pathText(const QByteArray& bytes);
};

} // namespace quaymark::platform
