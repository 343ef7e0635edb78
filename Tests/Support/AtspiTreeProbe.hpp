#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::testing {

// A test's own look at an application's accessible tree on the session's accessibility bus,
// written against the wire (plain D-Bus calls), so what the program read can be checked against
// what the application itself says.
class AtspiTreeProbe {
public:
    struct PageTab {
        QString name;
        bool selected = false;
    };

    explicit AtspiTreeProbe(const QDBusConnection& sessionBus)
    {
        auto ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                  QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection(sessionBus).call(ask, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        m_name = QStringLiteral("atspi-tree-probe-%1").arg(quintptr(this));
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(reply.arguments().front().toString(), m_name));
    }
    ~AtspiTreeProbe()
    {
        if (m_bus)
            QDBusConnection::disconnectFromBus(m_name);
    }
    AtspiTreeProbe(const AtspiTreeProbe&) = delete;
    AtspiTreeProbe& operator=(const AtspiTreeProbe&) = delete;

    bool isConnected() const { return m_bus && m_bus->isConnected(); }

    // The page tabs of the application of this process, in the tree's order; none when it is not
    // on the bus or its tree could not be walked.
    std::optional<QList<PageTab>> pageTabs(qint32 pid) const
    {
        const auto application = applicationOf(pid);
        if (!application)
            return std::nullopt;
        QList<PageTab> tabs;
        int budget = 4000;
        if (!walk(*application, QStringLiteral("/org/a11y/atspi/accessible/root"), 0, budget, tabs))
            return std::nullopt;
        return tabs;
    }

private:
    static constexpr quint32 pageTabRole = 37;
    static constexpr quint32 documentWebRole = 95;
    static constexpr quint32 selectedState = 23;

    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const
    {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return m_bus->call(message, QDBus::Block, 5000);
    }
    static QList<std::pair<QString, QString>> references(const QDBusMessage& reply)
    {
        QList<std::pair<QString, QString>> result;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            result.append({service, path.path()});
        }
        argument.endArray();
        return result;
    }
    std::optional<QString> applicationOf(qint32 pid) const
    {
        if (!isConnected())
            return std::nullopt;
        const auto applications = references(call(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                  QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
        for (const auto& [service, path] : applications) {
            const QDBusMessage owner = call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
            if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty()
                && qint32(owner.arguments().front().toUInt()) == pid)
                return service;
        }
        return std::nullopt;
    }
    bool walk(const QString& service, const QString& path, int depth, int& budget, QList<PageTab>& tabs) const
    {
        if (--budget < 0 || depth > 40)
            return false;
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        const QDBusMessage roleReply = call(service, path, accessible, QStringLiteral("GetRole"));
        if (roleReply.type() != QDBusMessage::ReplyMessage || roleReply.arguments().isEmpty())
            return true; // an object that went away while walked
        const quint32 role = roleReply.arguments().front().toUInt();
        if (role == documentWebRole)
            return true;
        if (role == pageTabRole) {
            PageTab tab;
            const QDBusMessage name = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                           {accessible, QStringLiteral("Name")});
            if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
                tab.name = name.arguments().front().value<QDBusVariant>().variant().toString();
            const QDBusMessage state = call(service, path, accessible, QStringLiteral("GetState"));
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                QList<quint32> words;
                const QDBusArgument argument = state.arguments().front().value<QDBusArgument>();
                argument >> words;
                tab.selected = !words.isEmpty() && (words.front() & (1u << selectedState)) != 0;
            }
            tabs.append(tab);
            return true;
        }
        for (const auto& [childService, childPath] : references(call(service, path, accessible, QStringLiteral("GetChildren")))) {
            if (childService != service || childPath == QLatin1String("/org/a11y/atspi/null"))
                continue;
            if (!walk(childService, childPath, depth + 1, budget, tabs))
                return false;
        }
        return true;
    }

    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace quaymark::testing
