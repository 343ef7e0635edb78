#include "Freedesktop/Volumes/UDisks2Volumes.hpp"

#include "Files/MountBlockers.hpp"
#include "Freedesktop/Volumes/MountTableVolumes.hpp"
#include "Platform/System/MergedVolumes.hpp"
#include "Foundation/NativePath.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

const QString udisksRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString udisksManagerObject = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString udisksManagerInterface = QStringLiteral("org.freedesktop.UDisks2.Manager");

bool isUDisks2CallerMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Lets the system ask for a password; the answer may take as long as the action's time-out.
QVariantMap udisksInteractiveOptions()
{
    return {{QStringLiteral("auth.no_user_interaction"), false}};
}

// A property value in plain form: object paths as text, arrays of byte strings as lists.
QVariant udisksPlainValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return udisksPlainValue(value.value<QDBusVariant>().variant());
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("aay"))
        return {};
    QByteArrayList list;
    argument.beginArray();
    while (!argument.atEnd() && list.size() < UDisks2Inventory::maximumObjects) {
        QByteArray bytes;
        argument >> bytes;
        list.append(bytes);
    }
    argument.endArray();
    return QVariant::fromValue(list);
}

} // namespace

UDisks2Volumes::UDisks2Volumes(QDBusConnection bus) : UDisks2Volumes(std::move(bus), Options{}) {}

UDisks2Volumes::UDisks2Volumes(QDBusConnection bus, Options options) : m_bus(std::move(bus)), m_options(std::move(options)) {}

std::shared_ptr<Volumes> UDisks2Volumes::withMountTable(std::shared_ptr<Volumes> first, QDBusConnection systemBus,
                                                        std::shared_ptr<Volumes> mountTable)
{
    QList<std::shared_ptr<Volumes>> sources{std::move(first)};
    if (systemBus.isConnected())
        sources.append(std::make_shared<UDisks2Volumes>(std::move(systemBus)));
    sources.append(mountTable ? std::move(mountTable) : std::make_shared<MountTableVolumes>());
    return std::make_shared<MergedVolumes>(std::move(sources));
}

std::optional<UDisks2Objects> UDisks2Volumes::objectsFromReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return std::nullopt;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    UDisks2Objects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name;
            argument.beginMap();
            while (!argument.atEnd()) {
                QString key;
                QDBusVariant value;
                argument.beginMapEntry();
                argument >> key >> value;
                argument.endMapEntry();
                properties.insert(key, udisksPlainValue(value.variant()));
            }
            argument.endMap();
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        if (objects.size() < UDisks2Inventory::maximumObjects && path.path().startsWith(udisksRoot))
            objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

UDisks2FileFacts UDisks2Volumes::localFileFacts()
{
    UDisks2FileFacts facts;
    facts.exists = [](const QString& path) { return QFileInfo(path).isFile(); };
    facts.fileSize = [](const QString& path) -> std::optional<qint64> {
        const QFileInfo info(path);
        return info.isFile() ? std::optional<qint64>(info.size()) : std::nullopt;
    };
    facts.capacity = [](const QString& path) -> std::optional<std::pair<qint64, qint64>> {
        struct statvfs fs {};
        if (::statvfs(NativePath::toNative(path).constData(), &fs) != 0)
            return std::nullopt;
        return std::pair<qint64, qint64>{qint64(fs.f_blocks) * qint64(fs.f_frsize), qint64(fs.f_bavail) * qint64(fs.f_frsize)};
    };
    return facts;
}

std::optional<QList<UDisks2Volume>> UDisks2Volumes::query() const
{
    if (isUDisks2CallerMainThread() || !m_bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, udisksRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                             QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(m_options.queryTimeout.count()));
    const std::optional<UDisks2Objects> objects = objectsFromReply(reply);
    QList<UDisks2Volume> volumes = objects ? UDisks2Inventory::volumes(*objects, localFileFacts()) : QList<UDisks2Volume>{};
    const QMutexLocker lock(&m_mutex);
    m_last = volumes;
    if (!objects)
        return std::nullopt;
    return volumes;
}

QList<MountedVolume> UDisks2Volumes::mountedVolumes() const
{
    QList<UDisks2Volume> volumes;
    if (const auto read = query()) {
        volumes = *read;
    } else {
        const QMutexLocker lock(&m_mutex);
        volumes = m_last;
    }
    QList<MountedVolume> result;
    for (const UDisks2Volume& volume : std::as_const(volumes))
        if (volume.isMounted())
            result.append(volume.volume);
    return result;
}

QList<MountedVolume> UDisks2Volumes::unmountedVolumes() const
{
    QList<UDisks2Volume> volumes;
    if (isUDisks2CallerMainThread()) {
        const QMutexLocker lock(&m_mutex);
        volumes = m_last;
    } else {
        volumes = query().value_or(QList<UDisks2Volume>{});
    }
    QList<MountedVolume> result;
    for (const UDisks2Volume& volume : std::as_const(volumes))
        if (!volume.isMounted())
            result.append(volume.volume);
    return result;
}

QDBusMessage UDisks2Volumes::callAction(const QString& object, const QString& interface, const QString& method,
                                        const QVariantList& arguments) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, object, interface, method);
    call.setArguments(arguments);
    call.setInteractiveAuthorizationAllowed(true);
    return m_bus.call(call, QDBus::Block, int(m_options.actionTimeout.count()));
}

EjectOutcome UDisks2Volumes::unmount(const UDisks2Volume& volume) const
{
    const QDBusMessage reply = callAction(volume.blockObject, UDisks2Inventory::filesystemInterface, QStringLiteral("Unmount"),
                                          {udisksInteractiveOptions()});
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {true, {}};
    EjectOutcome outcome;
    if (reply.errorName() == busyError)
        outcome.blockingApplicationName = MountBlockers::namesUsing(volume.volume.path, m_options.procRoot).value(0);
    return outcome;
}

EjectOutcome UDisks2Volumes::eject(const QString& path)
{
    const std::optional<QList<UDisks2Volume>> volumes = query();
    if (!volumes)
        return {};
    const QString wanted = QDir::cleanPath(path);
    for (const UDisks2Volume& volume : *volumes) {
        if (volume.volume.path != wanted)
            continue;
        if (!volume.loopObject.isEmpty())
            return detachDiskImage(volume.volume.wholeDeviceIdentifier);
        const EjectOutcome unmounted = unmount(volume);
        if (unmounted.didEject)
            releaseDriveIfUnused(volume.driveObject);
        return unmounted;
    }
    return {};
}

void UDisks2Volumes::releaseDriveIfUnused(const QString& drive) const
{
    if (drive.isEmpty())
        return;
    const std::optional<QList<UDisks2Volume>> volumes = query();
    if (!volumes)
        return;
    for (const UDisks2Volume& volume : *volumes)
        if (volume.driveObject == drive && volume.isMounted())
            return;
    // The file systems are unmounted already: the medium's eject or the power-off only finishes it.
    (void)callAction(drive, UDisks2Inventory::driveInterface, QStringLiteral("Eject"), {udisksInteractiveOptions()});
    (void)callAction(drive, UDisks2Inventory::driveInterface, QStringLiteral("PowerOff"), {udisksInteractiveOptions()});
}

bool UDisks2Volumes::mount(const QString& deviceIdentifier)
{
    const std::optional<QList<UDisks2Volume>> volumes = query();
    if (!volumes || deviceIdentifier.isEmpty())
        return false;
    for (const UDisks2Volume& volume : *volumes) {
        if (volume.volume.deviceIdentifier != deviceIdentifier)
            continue;
        if (volume.isMounted())
            return true;
        const QDBusMessage reply = callAction(volume.blockObject, UDisks2Inventory::filesystemInterface, QStringLiteral("Mount"),
                                              {udisksInteractiveOptions()});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

bool UDisks2Volumes::attachDiskImage(const QString& imagePath)
{
    if (isUDisks2CallerMainThread() || !m_bus.isConnected() || !QDir::isAbsolutePath(imagePath))
        return false;
    const QByteArray encoded = NativePath::toNative(imagePath);
    bool readOnly = false;
    int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        readOnly = true;
        fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    QVariantMap options = udisksInteractiveOptions();
    options.insert(QStringLiteral("read-only"), readOnly);
    const QDBusUnixFileDescriptor descriptor(fd); // duplicates it
    ::close(fd);
    const QDBusMessage reply =
        callAction(udisksManagerObject, udisksManagerInterface, QStringLiteral("LoopSetup"), {QVariant::fromValue(descriptor), options});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QString loop = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // The file systems on the new device appear once the system has probed it.
    const QDeadlineTimer deadline(m_options.queryTimeout);
    while (true) {
        bool mountedAny = false;
        for (const UDisks2Volume& volume : query().value_or(QList<UDisks2Volume>{})) {
            if (volume.loopObject != loop)
                continue;
            mountedAny = true;
            if (!volume.isMounted())
                (void)callAction(volume.blockObject, UDisks2Inventory::filesystemInterface, QStringLiteral("Mount"),
                                 {udisksInteractiveOptions()});
        }
        if (mountedAny || deadline.hasExpired())
            return true;
        QThread::msleep(100);
    }
}

EjectOutcome UDisks2Volumes::detachDiskImage(const QString& wholeDeviceIdentifier)
{
    const std::optional<QList<UDisks2Volume>> volumes = query();
    if (!volumes || wholeDeviceIdentifier.isEmpty())
        return {};
    QString loop;
    for (const UDisks2Volume& volume : *volumes) {
        if (volume.loopObject.isEmpty() || volume.volume.wholeDeviceIdentifier != wholeDeviceIdentifier)
            continue;
        loop = volume.loopObject;
        if (volume.isMounted()) {
            const EjectOutcome unmounted = unmount(volume);
            if (!unmounted.didEject)
                return unmounted;
        }
    }
    if (loop.isEmpty())
        return {};
    const QDBusMessage reply = callAction(loop, UDisks2Inventory::loopInterface, QStringLiteral("Delete"), {udisksInteractiveOptions()});
    return {reply.type() == QDBusMessage::ReplyMessage, {}};
}

} // namespace quaymark::platform
