#include "Freedesktop/FreedesktopPowerAssertions.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

namespace quaymark::platform {

FreedesktopPowerAssertions::FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, QString who)
    : m_state(std::make_shared<State>(State{std::move(sessionBus), std::move(systemBus), std::move(who), {}, 1}))
{
}

FreedesktopPowerAssertions::~FreedesktopPowerAssertions()
{
    for (const PowerAssertionID id : m_state->held.keys())
        release(id);
}

bool FreedesktopPowerAssertions::busesHaveServices(const QDBusConnection& sessionBus, const QDBusConnection& systemBus)
{
    const auto has = [](const QDBusConnection& bus, const QString& name) {
        return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
    };
    return has(sessionBus, screenSaverService) && has(systemBus, logindService);
}

QCoro::Task<std::expected<PowerAssertionID, qint32>> FreedesktopPowerAssertions::create(PowerAssertionKind kind, QString reason)
{
    // The state outlives this object while a call is out.
    const std::shared_ptr<State> state = m_state;
    const bool display = kind == PowerAssertionKind::displaySleep;
    QDBusConnection bus = display ? state->sessionBus : state->systemBus;
    if (!bus.isConnected())
        co_return std::unexpected(kNoService);
    QDBusMessage call = display ? QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverInterface, QStringLiteral("Inhibit"))
                                : QDBusMessage::createMethodCall(logindService, logindPath, logindInterface, QStringLiteral("Inhibit"));
    if (display)
        call.setArguments({state->who, reason});
    else
        call.setArguments({QStringLiteral("idle"), state->who, reason, QStringLiteral("block")});
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, int(kCallTimeout.count())));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        const bool missing = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                             || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
                             || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
                             || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
        co_return std::unexpected(missing ? kNoService : kRefused);
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        co_return std::unexpected(kMalformedAnswer);
    Held held;
    held.kind = kind;
    const QVariant answer = reply.arguments().constFirst();
    if (display) {
        if (answer.metaType() != QMetaType::fromType<uint>())
            co_return std::unexpected(kMalformedAnswer);
        held.cookie = answer.toUInt();
    } else {
        held.descriptor = answer.value<QDBusUnixFileDescriptor>();
        if (!held.descriptor.isValid())
            co_return std::unexpected(kMalformedAnswer);
    }
    const PowerAssertionID id = state->nextID++;
    if (state->nextID == 0)
        state->nextID = 1;
    state->held.insert(id, std::move(held));
    co_return id;
}

void FreedesktopPowerAssertions::release(PowerAssertionID id)
{
    const auto found = m_state->held.find(id);
    if (found == m_state->held.end())
        return;
    const Held held = *found;
    m_state->held.erase(found);
    if (held.kind == PowerAssertionKind::displaySleep) {
        // No answer is awaited: the screen saver also drops it when this program leaves the bus.
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverInterface, QStringLiteral("UnInhibit"));
        call.setArguments({held.cookie});
        m_state->sessionBus.send(call);
    }
    // The descriptor of a logind inhibitor closes with the last copy, here.
}

} // namespace quaymark::platform
