#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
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
        QRect extents; // on the screen, as the application gives it (empty when it gives none)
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

    // Asks for the first action of the showing menu item of this name in the application of this
    // process (a context menu's item, as a click on it would); whether one was found and asked.
    bool activateMenuItem(qint32 pid, const QString& itemName) const
    {
        const auto application = applicationOf(pid);
        if (!application)
            return false;
        std::optional<QString> found;
        int budget = 6000;
        visit(*application, QStringLiteral("/org/a11y/atspi/accessible/root"), 0, budget, [&](quint32 role, const QString& path) {
            if (found)
                return false;
            if (role == menuItemRole && name(*application, path) == itemName && (state(*application, path) & (1u << showingState)))
                found = path;
            return role != pageTabRole;
        });
        if (!found)
            return false;
        // Sent without waiting: a browser may answer only once its menu's own loop has ended.
        auto message = QDBusMessage::createMethodCall(*application, *found, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        message.setArguments({0});
        return m_bus->send(message);
    }

private:
    static constexpr quint32 menuItemRole = 35;
    static constexpr quint32 pageTabRole = 37;
    static constexpr quint32 documentWebRole = 95;
    static constexpr quint32 selectedState = 23;
    static constexpr quint32 showingState = 25;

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
    QString name(const QString& service, const QString& path) const
    {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("v"))
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant().toString();
    }
    // The first word of the object's states (none set when it does not answer).
    quint32 state(const QString& service, const QString& path) const
    {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("au"))
            return 0;
        QList<quint32> words;
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        argument >> words;
        return words.value(0);
    }
    QRect extents(const QString& service, const QString& path) const
    {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                        {QVariant::fromValue(quint32(0))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(iiii)"))
            return {};
        qint32 x = 0, y = 0, width = 0, height = 0;
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        return QRect(x, y, std::max(width, 0), std::max(height, 0));
    }
    // Calls `descend` with each object's role, depth first, web documents left out; it says
    // whether to look below the object. False when the budget ran out.
    template <typename Visitor>
    bool visit(const QString& service, const QString& path, int depth, int& budget, const Visitor& descend) const
    {
        if (--budget < 0 || depth > 40)
            return false;
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        const QDBusMessage roleReply = call(service, path, accessible, QStringLiteral("GetRole"));
        if (roleReply.type() != QDBusMessage::ReplyMessage || roleReply.arguments().isEmpty())
            return true; // an object that went away while walked
        const quint32 role = roleReply.arguments().front().toUInt();
        if (role == documentWebRole || !descend(role, path))
            return true;
        for (const auto& [childService, childPath] : references(call(service, path, accessible, QStringLiteral("GetChildren")))) {
            if (childService != service || childPath == QLatin1String("/org/a11y/atspi/null"))
                continue;
            if (!visit(childService, childPath, depth + 1, budget, descend))
                return false;
        }
        return true;
    }
    bool walk(const QString& service, const QString& path, int depth, int& budget, QList<PageTab>& tabs) const
    {
        return visit(service, path, depth, budget, [&](quint32 role, const QString& at) {
            if (role != pageTabRole)
                return true;
            tabs.append({name(service, at), (state(service, at) & (1u << selectedState)) != 0, extents(service, at)});
            return false;
        });
    }

    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace quaymark::testing
