#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"

#include "X11/X11ScreenSaverSuspend.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

namespace quaymark::platform {

namespace {

bool hasService(const QDBusConnection& bus, const QString& name)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

} // namespace

std::optional<FreedesktopPowerAssertions::Holder> FreedesktopPowerAssertions::Holders::holderOf(PowerAssertionKind kind) const
{
    const bool display = kind == PowerAssertionKind::displaySleep;
    if (display ? screenSaver : logind)
        return display ? Holder::screenSaver : Holder::logind;
    if (display && x11ScreenSaver)
        return Holder::x11ScreenSaver;
    if (display ? logind : screenSaver)
        return display ? Holder::logind : Holder::screenSaver;
    if (x11ScreenSaver)
        return Holder::x11ScreenSaver;
    return std::nullopt;
}

QString FreedesktopPowerAssertions::Holders::description() const
{
    const auto name = [](std::optional<Holder> holder) {
        if (!holder)
            return QStringLiteral("nothing");
        switch (*holder) {
        case Holder::screenSaver: return QStringLiteral("the screen saver's Inhibit");
        case Holder::logind: return QStringLiteral("logind's idle inhibitor");
        case Holder::x11ScreenSaver: return QStringLiteral("the X server's screen saver suspension");
        }
        return QString();
    };
    return QStringLiteral("the system by %1, the display by %2")
        .arg(name(holderOf(PowerAssertionKind::systemSleep)), name(holderOf(PowerAssertionKind::displaySleep)));
}

FreedesktopPowerAssertions::Holders FreedesktopPowerAssertions::holdersOn(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                                                                          std::shared_ptr<X11ScreenSaverSuspend> x11ScreenSaver)
{
    return Holders{hasService(sessionBus, screenSaverService), hasService(systemBus, logindService), std::move(x11ScreenSaver)};
}

FreedesktopPowerAssertions::FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, QString who)
    : FreedesktopPowerAssertions(std::move(sessionBus), std::move(systemBus), Holders{true, true, nullptr}, std::move(who))
{
}

FreedesktopPowerAssertions::FreedesktopPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, Holders holders, QString who)
    : m_state(std::make_shared<State>(State{std::move(sessionBus), std::move(systemBus), std::move(who), std::move(holders), {}, 1}))
{
}

FreedesktopPowerAssertions::~FreedesktopPowerAssertions()
{
    for (const PowerAssertionID id : m_state->held.keys())
        release(id);
}

bool FreedesktopPowerAssertions::busesHaveServices(const QDBusConnection& sessionBus, const QDBusConnection& systemBus)
{
    return hasService(sessionBus, screenSaverService) && hasService(systemBus, logindService);
}

QCoro::Task<std::expected<PowerAssertionID, qint32>> FreedesktopPowerAssertions::create(PowerAssertionKind kind, QString reason)
{
    // The state outlives this object while a call is out.
    const std::shared_ptr<State> state = m_state;
    const std::optional<Holder> holder = state->holders.holderOf(kind);
    if (!holder)
        co_return std::unexpected(kNoService);
    if (*holder == Holder::x11ScreenSaver) {
        if (!state->holders.x11ScreenSaver->hold())
            co_return std::unexpected(kRefused);
        co_return state->add(Held{*holder, 0, {}});
    }
    const bool display = *holder == Holder::screenSaver;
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
    held.holder = *holder;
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
    co_return state->add(std::move(held));
}

PowerAssertionID FreedesktopPowerAssertions::State::add(Held made)
{
    const PowerAssertionID id = nextID++;
    if (nextID == 0)
        nextID = 1;
    held.insert(id, std::move(made));
    return id;
}

void FreedesktopPowerAssertions::release(PowerAssertionID id)
{
    const auto found = m_state->held.find(id);
    if (found == m_state->held.end())
        return;
    const Held held = *found;
    m_state->held.erase(found);
    if (held.holder == Holder::x11ScreenSaver && m_state->holders.x11ScreenSaver)
        m_state->holders.x11ScreenSaver->release();
    if (held.holder == Holder::screenSaver) {
        // No answer is awaited: the screen saver also drops it when this program leaves the bus.
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverInterface, QStringLiteral("UnInhibit"));
        call.setArguments({held.cookie});
        m_state->sessionBus.send(call);
    }
    // The descriptor of a logind inhibitor closes with the last copy, here.
}

} // namespace quaymark::platform
