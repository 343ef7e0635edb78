#include "Freedesktop/Applications/LauncherEntryBadges.hpp"

#include "Freedesktop/Applications/LauncherEntryAnswers.hpp"

#include <QDBusArgument>
#include <QDBusMessage>

namespace quaymark::platform {

LauncherEntryBadges::LauncherEntryBadges(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    // Any sender, any object path.
    m_listening = m_bus.isConnected()
                  && m_bus.connect(QString(), QString(), interfaceName, QStringLiteral("Update"), this,
                                   SLOT(receive(QDBusMessage)));
}

LauncherEntryBadges::~LauncherEntryBadges()
{
    if (m_listening)
        m_bus.disconnect(QString(), QString(), interfaceName, QStringLiteral("Update"), this, SLOT(receive(QDBusMessage)));
}

std::expected<std::optional<QString>, StatusLabelError> LauncherEntryBadges::statusLabel(qint32 pid) const
{
    (void)pid;
    return std::nullopt;
}

std::expected<std::optional<QString>, StatusLabelError> LauncherEntryBadges::applicationStatusLabel(qint32 pid,
                                                                                                  const QString& identifier) const
{
    (void)pid;
    const std::optional<qint64> count = shownCount(identifier);
    if (!count)
        return std::nullopt;
    return QString::number(*count);
}

std::optional<qint64> LauncherEntryBadges::shownCount(const QString& identifier) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_badges.constFind(identifier);
    if (found == m_badges.cend() || !found->countVisible || found->count <= 0)
        return std::nullopt;
    return found->count;
}

void LauncherEntryBadges::setChangeHandler(std::function<void()> handler)
{
    const std::lock_guard lock(m_mutex);
    m_changed = std::move(handler);
}

void LauncherEntryBadges::receive(const QDBusMessage& message)
{
    // (s a{sv}); any other shape is passed over.
    const QList<QVariant> arguments = message.arguments();
    if (message.signature() != QLatin1String("sa{sv}") || arguments.size() != 2)
        return;
    const std::optional<AtspiWireValue> properties = AtspiAnswers::read(arguments[1]);
    if (!properties)
        return;
    const std::optional<LauncherEntryUpdate> update = LauncherEntryAnswers::update(arguments[0].toString(), *properties);
    if (!update || (!update->count && !update->countVisible))
        return;
    std::function<void()> changed;
    {
        const std::lock_guard lock(m_mutex);
        auto found = m_badges.find(update->identifier);
        if (found == m_badges.end()) {
            if (m_badges.size() >= maximumApplications)
                return;
            found = m_badges.insert(update->identifier, Badge{});
        }
        const auto shown = [](const Badge& badge) { return badge.countVisible && badge.count > 0 ? badge.count : 0; };
        const qint64 before = shown(*found);
        if (update->count)
            found->count = *update->count;
        if (update->countVisible)
            found->countVisible = *update->countVisible;
        if (shown(*found) == before)
            return;
        changed = m_changed;
    }
    if (changed)
        changed();
}

} // namespace quaymark::platform
