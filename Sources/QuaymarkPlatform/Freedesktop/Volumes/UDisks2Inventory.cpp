#include "Freedesktop/Volumes/UDisks2Inventory.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quaymark::platform {

namespace {

const QSet<QString>& hiddenSystemVolumeNames()
{
    static const QSet<QString> names{
        QStringLiteral("efi"),     QStringLiteral("recovery"), QStringLiteral("preboot"),
        QStringLiteral("vm"),      QStringLiteral("update"),   QStringLiteral("xart"),
        QStringLiteral("hardware"), QStringLiteral("iscpreboot"), QStringLiteral("hibernatecontrol"),
    };
    return names;
}

// EFI system, BIOS boot, Microsoft reserved, Apple boot (GPT type GUIDs), and the EFI MBR type.
const QSet<QString>& hiddenSystemPartitionTypes()
{
    static const QSet<QString> types{
        QStringLiteral("c12a7328-f81f-11d2-ba4b-00a0c93ec93b"), QStringLiteral("21686148-6449-6e6f-744e-656564454649"),
        QStringLiteral("e3c9e316-0b5c-4db8-817d-f92df00215ae"), QStringLiteral("426f6f74-0000-11aa-aa11-00306543ecac"),
        QStringLiteral("0xef"),
    };
    return types;
}

QVariant udisksProperty(const UDisks2Objects& objects, const QString& object, const QString& interface, const QString& name)
{
    const auto o = objects.constFind(object);
    if (o == objects.cend())
        return {};
    const auto i = o->constFind(interface);
    if (i == o->cend())
        return {};
    return i->value(name);
}

QString udisksText(const QVariantMap& properties, const QString& name)
{
    const QVariant value = properties.value(name);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::optional<bool> udisksFlag(const QVariantMap& properties, const QString& name)
{
    const QVariant value = properties.value(name);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

QByteArray udisksBytes(const QVariantMap& properties, const QString& name)
{
    const QVariant value = properties.value(name);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

std::optional<qint64> udisksSize(const QVariantMap& properties, const QString& name)
{
    const QVariant value = properties.value(name);
    if (value.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    const qulonglong bytes = value.toULongLong();
    if (bytes == 0 || bytes > qulonglong(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(bytes);
}

QString udisksCleanPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// Removable in the sense of a file manager: the drive says so, or is not a system drive.
bool isExternalDrive(const QVariantMap& drive, const QVariantMap& block)
{
    for (const char* key : {"Ejectable", "Removable", "MediaRemovable"}) {
        if (udisksFlag(drive, QString::fromLatin1(key)).value_or(false))
            return true;
    }
    const std::optional<bool> system = udisksFlag(block, QStringLiteral("HintSystem"));
    return system.has_value() && !*system;
}

QString udisksNormalized(const QString& value)
{
    return value.trimmed().toLower();
}

} // namespace

bool UDisks2Inventory::isHiddenSystemVolumeName(const QString& name)
{
    return hiddenSystemVolumeNames().contains(udisksNormalized(name));
}

bool UDisks2Inventory::isHiddenSystemPartitionType(const QString& type)
{
    return hiddenSystemPartitionTypes().contains(udisksNormalized(type));
}

QString UDisks2Inventory::pathText(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QString UDisks2Inventory::deviceName(const QByteArray& device)
{
    const QString path = pathText(device);
    static const QString prefix = QStringLiteral("/dev/");
    if (!path.startsWith(prefix) || path.size() == prefix.size() || path.mid(prefix.size()).contains(QLatin1Char('/')))
        return {};
    return path.mid(prefix.size());
}

QList<UDisks2Volume> UDisks2Inventory::volumes(const UDisks2Objects& objects, const UDisks2FileFacts& facts)
{
    // The image file behind each loop device whose file still exists.
    QHash<QString, QString> imageByLoop;
    qsizetype seen = 0;
    for (auto o = objects.cbegin(); o != objects.cend() && seen < maximumObjects; ++o, ++seen) {
        const auto loop = o->constFind(loopInterface);
        if (loop == o->cend())
            continue;
        const QString image = udisksCleanPath(pathText(udisksBytes(*loop, QStringLiteral("BackingFile"))));
        if (!image.isEmpty() && QDir::isAbsolutePath(image) && facts.exists && facts.exists(image))
            imageByLoop.insert(o.key(), image);
    }

    QList<UDisks2Volume> result;
    seen = 0;
    for (auto o = objects.cbegin(); o != objects.cend() && seen < maximumObjects && result.size() < maximumVolumes;
         ++o, ++seen) {
        const auto blockIt = o->constFind(blockInterface);
        const auto filesystemIt = o->constFind(filesystemInterface);
        if (blockIt == o->cend() || filesystemIt == o->cend())
            continue;
        const QVariantMap& block = *blockIt;
        if (udisksFlag(block, QStringLiteral("HintIgnore")).value_or(false))
            continue;
        const QVariantMap partition = o->value(partitionInterface);
        if (isHiddenSystemPartitionType(udisksText(partition, QStringLiteral("Type"))))
            continue;

        // The whole disk: the partition table's block, else this block itself.
        const QString table = udisksProperty(objects, o.key(), partitionInterface, QStringLiteral("Table")).toString();
        const QString wholeObject = table.isEmpty() || !objects.contains(table) ? o.key() : table;
        const QString device = deviceName(udisksBytes(block, QStringLiteral("Device")));
        const QString wholeDevice =
            wholeObject == o.key() ? device : deviceName(udisksBytes(objects.value(wholeObject).value(blockInterface), QStringLiteral("Device")));
        const bool onLoop = objects.value(wholeObject).contains(loopInterface);
        const QString image = imageByLoop.value(wholeObject);

        QStringList mountPoints;
        const QVariant points = filesystemIt->value(QStringLiteral("MountPoints"));
        if (points.typeId() == QMetaType::QByteArrayList) {
            for (const QByteArray& point : points.value<QByteArrayList>()) {
                const QString path = udisksCleanPath(pathText(point));
                if (QDir::isAbsolutePath(path))
                    mountPoints.append(path);
            }
        }
        const QString mountPath = mountPoints.value(0);

        QString name = udisksText(block, QStringLiteral("IdLabel"));
        if (name.isEmpty())
            name = udisksText(block, QStringLiteral("HintName"));
        if (name.isEmpty() && !mountPath.isEmpty())
            name = QFileInfo(mountPath).fileName();
        if (name.isEmpty() || isHiddenSystemVolumeName(name))
            continue;
        if (!mountPath.isEmpty() && isHiddenSystemVolumeName(QFileInfo(mountPath).fileName()))
            continue;

        const QString driveObject = udisksText(block, QStringLiteral("Drive"));
        const QVariantMap drive = objects.value(driveObject).value(driveInterface);
        if (image.isEmpty()) {
            // A disk image whose file is gone is shown only while mounted.
            if (onLoop ? mountPath.isEmpty() : !isExternalDrive(drive, block))
                continue;
        }

        UDisks2Volume entry;
        entry.blockObject = o.key();
        entry.loopObject = onLoop ? wholeObject : QString();
        entry.driveObject = objects.contains(driveObject) ? driveObject : QString();
        MountedVolume& volume = entry.volume;
        volume.name = name;
        volume.path = mountPath;
        volume.deviceIdentifier = device;
        volume.wholeDeviceIdentifier = wholeDevice;
        volume.isRemovable = true;
        volume.isReadOnly = udisksFlag(block, QStringLiteral("ReadOnly")).value_or(false);
        if (!image.isEmpty()) {
            volume.sourceImagePath = image;
            volume.identity = QStringLiteral("dmg:") + image;
            if (facts.fileSize)
                volume.sourceImageFileSize = facts.fileSize(image);
        } else {
            for (const QString& candidate : {udisksText(block, QStringLiteral("IdUUID")), udisksText(partition, QStringLiteral("UUID")),
                                             device, mountPath, name}) {
                if (!candidate.isEmpty()) {
                    volume.identity = candidate;
                    break;
                }
            }
        }
        const std::optional<std::pair<qint64, qint64>> capacity =
            mountPath.isEmpty() || !facts.capacity ? std::nullopt : facts.capacity(mountPath);
        if (capacity) {
            volume.totalCapacity = capacity->first;
            volume.availableCapacity = capacity->second;
        } else {
            volume.totalCapacity = udisksSize(block, QStringLiteral("Size"));
        }
        result.append(std::move(entry));
    }
    return result;
}

} // namespace quaymark::platform
