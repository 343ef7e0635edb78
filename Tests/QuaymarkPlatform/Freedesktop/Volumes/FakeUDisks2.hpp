#pragma once

#include "Freedesktop/Volumes/UDisks2Inventory.hpp"
#include "Freedesktop/Volumes/UDisks2Volumes.hpp"

#include "QuaymarkPlatform/Freedesktop/Volumes/UDisks2ObjectText.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QSet>

#include <functional>

#include <unistd.h>

using FakeUDisks2Interfaces = QMap<QString, QVariantMap>;
using FakeUDisks2Objects = QMap<QDBusObjectPath, FakeUDisks2Interfaces>;
Q_DECLARE_METATYPE(FakeUDisks2Interfaces)
Q_DECLARE_METATYPE(FakeUDisks2Objects)

namespace quaymark::platform::testing {

inline const QString fakeUDisks2Root = QStringLiteral("/org/freedesktop/UDisks2");

// UDisks2 as far as the volumes use it: the object manager's objects (held in the plain form),
// Filesystem.Mount/Unmount, Manager.LoopSetup, Loop.Delete and Drive.Eject/PowerOff. Mounting
// makes a folder below mountRoot. Records every call as "Method <object>". Served on a private
// bus: registerTypes() first, then the object under fakeUDisks2Root with its sub-paths.
class FakeUDisks2 final : public QDBusVirtualObject {
public:
    UDisks2Objects objects;
    QStringList calls;
    QString mountRoot;
    QSet<QString> busyBlocks;     // Unmount answers DeviceBusy
    QSet<QString> hangingMethods; // never answered
    QSet<QString> failingMethods; // answered with UDisks2's "Failed" error
    std::function<void(const QString& method)> beforeAnswer; // runs before each call is answered
    QString attachedFile;         // the file LoopSetup was given
    int loops = 0;

    static void registerTypes()
    {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<FakeUDisks2Interfaces>();
        qDBusRegisterMetaType<FakeUDisks2Objects>();
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString method = message.member();
        const QString object = message.path();
        calls << method + QLatin1Char(' ') + object;
        if (beforeAnswer)
            beforeAnswer(method);
        if (hangingMethods.contains(method))
            return true;
        if (failingMethods.contains(method))
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"), method));
        if (method == QLatin1String("GetManagedObjects")) {
            FakeUDisks2Objects out;
            for (auto o = objects.cbegin(); o != objects.cend(); ++o) {
                FakeUDisks2Interfaces interfaces;
                for (auto i = o->cbegin(); i != o->cend(); ++i) {
                    QVariantMap properties;
                    for (auto p = i->cbegin(); p != i->cend(); ++p) {
                        const bool isObject = p.key() == QLatin1String("Drive") || p.key() == QLatin1String("Table");
                        properties.insert(p.key(), isObject ? QVariant::fromValue(QDBusObjectPath(p->toString())) : *p);
                    }
                    interfaces.insert(i.key(), properties);
                }
                out.insert(QDBusObjectPath(o.key()), interfaces);
            }
            return connection.send(message.createReply(QVariant::fromValue(out)));
        }
        const QString filesystem = UDisks2Inventory::filesystemInterface;
        if (method == QLatin1String("Mount") && objects.value(object).contains(filesystem)) {
            const QString label = objects[object][UDisks2Inventory::blockInterface].value("IdLabel").toString();
            const QString path = mountRoot + QLatin1Char('/') + label;
            QDir().mkpath(path);
            objects[object][filesystem]["MountPoints"] = QVariant::fromValue(QByteArrayList{path.toUtf8() + '\0'});
            return connection.send(message.createReply(path));
        }
        if (method == QLatin1String("Unmount") && objects.value(object).contains(filesystem)) {
            if (busyBlocks.contains(object))
                return connection.send(message.createErrorReply(UDisks2Volumes::busyError, "Target is busy"));
            objects[object][filesystem]["MountPoints"] = QVariant::fromValue(QByteArrayList{});
            return connection.send(message.createReply());
        }
        if (method == QLatin1String("LoopSetup")) {
            const auto fd = message.arguments().value(0).value<QDBusUnixFileDescriptor>();
            char target[4096];
            const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd.fileDescriptor());
            const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
            attachedFile = length > 0 ? QString::fromLocal8Bit(target, length) : QString();
            const QString loop = QStringLiteral("block_devices/loop%1").arg(loops++);
            objects.insert(udisks2ObjectsFromText(QStringLiteral("%1 Block Device ay /dev/loop%2\n"
                                                                 "%1 Block IdLabel s Attached\n"
                                                                 "%1 Loop BackingFile ay %3\n"
                                                                 "%1 Filesystem\n")
                                                      .arg(loop)
                                                      .arg(loops - 1)
                                                      .arg(attachedFile)
                                                      .toUtf8()));
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(fakeUDisks2Root + QLatin1Char('/') + loop))));
        }
        if (method == QLatin1String("Delete") && objects.contains(object)) {
            objects.remove(object);
            return connection.send(message.createReply());
        }
        if (method == QLatin1String("Eject") || method == QLatin1String("PowerOff"))
            return connection.send(message.createReply());
        return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), method));
    }
};

} // namespace quaymark::platform::testing
