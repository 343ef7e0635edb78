#include "Freedesktop/Session/LogindSessionCommands.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <deque>

namespace quaymark::platform {

struct LogindSessionCommands::State {
    QDBusConnection bus{QString()};
    quint32 processID = 0;
    TimeOuts timeOuts;
    bool running = false;
    std::deque<std::coroutine_handle<>> waiting;
    QObject context; // queued resumptions run on its thread
};

namespace {

// Suspends until no other command runs, then holds the turn.
struct TurnAwaiter {
    LogindSessionCommands::State& state;
    bool await_ready() const noexcept { return !state.running; }
    void await_suspend(std::coroutine_handle<> handle) { state.waiting.push_back(handle); }
    void await_resume() const noexcept { state.running = true; }
};

// Gives the turn to the next waiting command (from the event loop, not from inside this frame).
class Turn {
public:
    explicit Turn(std::shared_ptr<LogindSessionCommands::State> state) : m_state(std::move(state)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn()
    {
        m_state->running = false;
        if (m_state->waiting.empty())
            return;
        const std::coroutine_handle<> next = m_state->waiting.front();
        m_state->waiting.pop_front();
        m_state->running = true; // reserved for it; its await_resume keeps it
        QMetaObject::invokeMethod(&m_state->context, [next] { next.resume(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<LogindSessionCommands::State> m_state;
};

bool isMissingService(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
           || errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
           || errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
           || errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

SessionCommandFailure failureOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    const QString text = reply.errorMessage().trimmed().isEmpty() ? name : reply.errorMessage().trimmed();
    return {isMissingService(name) ? SessionCommandFailure::Kind::notStarted : SessionCommandFailure::Kind::failed, text};
}

QCoro::Task<QDBusMessage> call(std::shared_ptr<LogindSessionCommands::State> state, QDBusMessage message, std::chrono::milliseconds timeOut)
{
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(state->bus.asyncCall(message, int(timeOut.count())));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

QCoro::Task<std::optional<SessionCommandFailure>> lockSession(std::shared_ptr<LogindSessionCommands::State> state)
{
    const auto managerCall = [](const QString& method, const QVariant& argument) {
        QDBusMessage message = QDBusMessage::createMethodCall(LogindSessionCommands::logindService, LogindSessionCommands::logindPath,
                                                              LogindSessionCommands::managerInterface, method);
        message.setArguments({argument});
        return message;
    };
    // The caller's own session; a process outside one (started by the user's service manager)
    // locks the user's graphical session.
    QDBusMessage found = co_await call(state, managerCall(QStringLiteral("GetSessionByPID"), state->processID), state->timeOuts.session);
    if (found.type() != QDBusMessage::ReplyMessage)
        found = co_await call(state, managerCall(QStringLiteral("GetSession"), QStringLiteral("auto")), state->timeOuts.session);
    if (found.type() == QDBusMessage::ErrorMessage)
        co_return failureOf(found);
    const QString path = found.arguments().size() == 1 ? found.arguments().constFirst().value<QDBusObjectPath>().path() : QString();
    if (found.type() != QDBusMessage::ReplyMessage || !path.startsWith(LogindSessionCommands::logindPath + QLatin1Char('/')))
        co_return SessionCommandFailure{SessionCommandFailure::Kind::notStarted, QStringLiteral("No session was found for this program.")};
    const QDBusMessage locked = co_await call(
        state, QDBusMessage::createMethodCall(LogindSessionCommands::logindService, path, LogindSessionCommands::sessionInterface, QStringLiteral("Lock")),
        state->timeOuts.session);
    if (locked.type() != QDBusMessage::ReplyMessage)
        co_return failureOf(locked);
    co_return std::nullopt;
}

} // namespace

LogindSessionCommands::LogindSessionCommands(QDBusConnection systemBus, quint32 processID)
    : LogindSessionCommands(std::move(systemBus), processID, TimeOuts{})
{
}

LogindSessionCommands::LogindSessionCommands(QDBusConnection systemBus, quint32 processID, TimeOuts timeOuts)
    : m_state(std::make_shared<State>())
{
    m_state->bus = std::move(systemBus);
    m_state->processID = processID;
    m_state->timeOuts = timeOuts;
}

LogindSessionCommands::~LogindSessionCommands() = default;

QString LogindSessionCommands::managerMethod(SessionCommand command)
{
    switch (command) {
    case SessionCommand::sleep:
        return QStringLiteral("Suspend");
    case SessionCommand::restart:
        return QStringLiteral("Reboot");
    case SessionCommand::shutDown:
        return QStringLiteral("PowerOff");
    case SessionCommand::lockScreen:
        break;
    }
    return {};
}

QCoro::Task<std::optional<SessionCommandFailure>> LogindSessionCommands::run(SessionCommand command)
{
    // The state outlives this object while a command runs or waits.
    const std::shared_ptr<State> state = m_state;
    if (!state->bus.isConnected())
        co_return SessionCommandFailure{SessionCommandFailure::Kind::notStarted, state->bus.lastError().message()};
    if (state->running && int(state->waiting.size()) >= kMaxWaiting)
        co_return SessionCommandFailure{SessionCommandFailure::Kind::failed, QStringLiteral("Other system commands are still waiting.")};
    co_await TurnAwaiter{*state};
    const Turn turn(state);
    if (command == SessionCommand::lockScreen)
        co_return co_await lockSession(state);
    QDBusMessage message = QDBusMessage::createMethodCall(logindService, logindPath, managerInterface, managerMethod(command));
    message.setArguments({true}); // interactive
    message.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = co_await call(state, message, state->timeOuts.power);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return failureOf(reply);
    co_return std::nullopt;
}

} // namespace quaymark::platform
