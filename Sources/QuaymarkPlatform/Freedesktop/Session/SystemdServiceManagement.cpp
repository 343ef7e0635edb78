#include "Freedesktop/Session/SystemdServiceManagement.hpp"

#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace quaymark::platform {

namespace {

// Outside the coroutines: GCC keeps a literal's array badly in a coroutine frame.
QString errorText(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

bool isMissingUnit(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") || name == QLatin1String("org.freedesktop.DBus.Error.FileNotFound")
        || name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
}

QString noBus()
{
    return QStringLiteral("no system bus");
}

bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

SystemdServiceManagement::SystemdServiceManagement(QDBusConnection bus) : m_bus(std::move(bus)) {}

ServiceStatus SystemdServiceManagement::statusFromUnitFileState(const QString& state)
{
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime"))
        return ServiceStatus::enabled;
    if (state == QLatin1String("disabled"))
        return ServiceStatus::notRegistered;
    if (state == QLatin1String("masked") || state == QLatin1String("masked-runtime"))
        return ServiceStatus::requiresApproval;
    return ServiceStatus::unknown;
}

QCoro::Task<QDBusMessage> SystemdServiceManagement::call(QString method, QVariantList arguments, std::chrono::milliseconds timeout)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(objectPath), QLatin1String(interface), method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(true);
    QDBusConnection bus = m_bus;
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, int(timeout.count())));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

QCoro::Task<ServiceStatus> SystemdServiceManagement::status(QString unit)
{
    if (!m_bus.isConnected())
        co_return ServiceStatus::notFound;
    QCoro::Task<QDBusMessage> asking = call(QStringLiteral("GetUnitFileState"), QVariantList{unit}, statusTimeout);
    const QDBusMessage reply = co_await std::move(asking);
    if (!succeeded(reply))
        co_return isMissingUnit(reply) ? ServiceStatus::notFound : ServiceStatus::unknown;
    if (reply.arguments().size() != 1)
        co_return ServiceStatus::unknown;
    co_return statusFromUnitFileState(reply.arguments().constFirst().toString());
}

QCoro::Task<std::expected<void, QString>> SystemdServiceManagement::enable(QString unit)
{
    if (!m_bus.isConnected())
        co_return std::unexpected(noBus());
    QCoro::Task<QDBusMessage> enabling = call(QStringLiteral("EnableUnitFiles"), QVariantList{QStringList{unit}, false, false}, changeTimeout);
    const QDBusMessage enabled = co_await std::move(enabling);
    if (!succeeded(enabled))
        co_return std::unexpected(errorText(enabled));
    QCoro::Task<QDBusMessage> reloading = call(QStringLiteral("Reload"), QVariantList{}, changeTimeout);
    const QDBusMessage reloaded = co_await std::move(reloading);
    if (!succeeded(reloaded))
        co_return std::unexpected(errorText(reloaded));
    QCoro::Task<QDBusMessage> starting = call(QStringLiteral("StartUnit"), QVariantList{unit, QStringLiteral("replace")}, changeTimeout);
    const QDBusMessage started = co_await std::move(starting);
    if (!succeeded(started))
        co_return std::unexpected(errorText(started));
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::expected<void, QString>> SystemdServiceManagement::disable(QString unit)
{
    if (!m_bus.isConnected())
        co_return std::unexpected(noBus());
    QCoro::Task<QDBusMessage> stopping = call(QStringLiteral("StopUnit"), QVariantList{unit, QStringLiteral("replace")}, changeTimeout);
    const QDBusMessage stopped = co_await std::move(stopping);
    if (!succeeded(stopped) && !isMissingUnit(stopped))
        co_return std::unexpected(errorText(stopped));
    QCoro::Task<QDBusMessage> disabling = call(QStringLiteral("DisableUnitFiles"), QVariantList{QStringList{unit}, false}, changeTimeout);
    const QDBusMessage disabled = co_await std::move(disabling);
    if (!succeeded(disabled))
        co_return std::unexpected(errorText(disabled));
    QCoro::Task<QDBusMessage> reloading = call(QStringLiteral("Reload"), QVariantList{}, changeTimeout);
    const QDBusMessage reloaded = co_await std::move(reloading);
    if (!succeeded(reloaded))
        co_return std::unexpected(errorText(reloaded));
    co_return std::expected<void, QString>{};
}

} // namespace quaymark::platform
