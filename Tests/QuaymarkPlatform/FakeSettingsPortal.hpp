#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace quaymark::portal_test {

// The portal's accent colour: a structure of three doubles.
struct AccentTriple {
    double red = 0, green = 0, blue = 0;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const AccentTriple& accent)
{
    argument.beginStructure();
    argument << accent.red << accent.green << accent.blue;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, AccentTriple& accent)
{
    argument.beginStructure();
    argument >> accent.red >> accent.green >> accent.blue;
    argument.endStructure();
    return argument;
}

// The settings portal as desktops offer it; `hasReadOne` false plays a portal before version 2.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool hasReadOne = true;
    QHash<QString, QVariant> values; // by "namespace key"

    void change(const QString& ns, const QString& key, const QVariant& value)
    {
        values.insert(ns + u' ' + key, value);
        Q_EMIT SettingChanged(ns, key, QDBusVariant(value));
    }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString& ns, const QString& key)
    {
        if (!hasReadOne) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("No such method"));
            return {};
        }
        return QDBusVariant(lookUp(ns, key));
    }
    // Version 1 wraps the value in one more variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& ns, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(lookUp(ns, key))));
    }

Q_SIGNALS:
    Q_SCRIPTABLE void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    QVariant lookUp(const QString& ns, const QString& key)
    {
        const auto found = values.constFind(ns + u' ' + key);
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return 0u;
        }
        return *found;
    }
};

} // namespace quaymark::portal_test

Q_DECLARE_METATYPE(quaymark::portal_test::AccentTriple)
