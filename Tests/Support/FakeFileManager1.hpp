#pragma once

// The desktop's file manager on a private bus as FileManager1 serves it: Properties.Get of its
// windows' locations (OpenWindowsWithLocations, a{sas}), or an error where it has none.
#include "Freedesktop/Files/FileManagerReveal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>

#include <optional>

namespace quaymark::testing {

class FakeFileManager1 final : public QDBusVirtualObject {
public:
    using Locations = QMap<QString, QStringList>;

    FakeFileManager1() { qDBusRegisterMetaType<Locations>(); }

    std::optional<Locations> windows; // none: the property is unknown

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") || message.member() != QLatin1String("Get"))
            return false;
        const QVariantList arguments = message.arguments();
        if (!windows || arguments.size() != 2 || arguments.at(0).toString() != platform::FileManagerReveal::interface
            || arguments.at(1).toString() != platform::FileManagerReveal::windowsProperty) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), QStringLiteral("no such property")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*windows)))));
        return true;
    }
    // Serves on `server` under FileManager1's name.
    bool serve(QDBusConnection& server)
    {
        return server.registerVirtualObject(platform::FileManagerReveal::objectPath, this) && server.registerService(platform::FileManagerReveal::service);
    }
};

} // namespace quaymark::testing
