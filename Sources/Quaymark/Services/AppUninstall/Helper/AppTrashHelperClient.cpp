#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"
#include "AppTrashHelperPathPolicy.hpp"
#include "AppTrashHelperRecordReceiver.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QDir>
#include <QSocketNotifier>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace quaymark {

namespace {

// The effective user's home from the user database, as the helper looks it up; the
// environment's home only when the database has none.
QString requesterHomeDirectory()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : std::size_t(16384));
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return QString::fromLocal8Bit(found->pw_dir);
    return QDir::homePath();
}

// How one call ended, before it is read as a health answer or a move result.
struct AppTrashHelperCallOutcome {
    enum class Kind { replied, timedOut, failed, unreadable, untrusted };
    Kind kind = Kind::failed;
    AppTrashHelperReply reply;
    QString error;
};

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The marker of a connection dropped for a record it could not take.
QString unreadableError()
{
    return QStringLiteral("unreadable");
}

} // namespace

struct AppTrashHelperClient::Call {
    AppTrashHelperRequest request;
    std::shared_ptr<AppTrashHelperGate<AppTrashHelperCallOutcome>> gate;
    ScheduledTask timeout;
};

// One connection to the helper and the calls waiting on it.
class AppTrashHelperConnectionHandle {
public:
    AppTrashHelperConnectionHandle(AppTrashHelperClient& client, int fd) : m_client(client), m_fd(fd)
    {
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &client, [this] { readReplies(); });
    }
    ~AppTrashHelperConnectionHandle() { close(QString()); }

    int fd() const { return m_fd; }
    std::map<std::uint64_t, std::shared_ptr<AppTrashHelperClient::Call>>& pending() { return m_pending; }

    // Closes the socket; every call still waiting ends as a connection failure.
    void close(const QString& error)
    {
        if (m_notifier) {
            // This may run inside the notifier's own signal: it goes once that has returned.
            m_notifier->setEnabled(false);
            QObject::disconnect(m_notifier.get(), nullptr, nullptr, nullptr);
            m_notifier.release()->deleteLater();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        std::map<std::uint64_t, std::shared_ptr<AppTrashHelperClient::Call>> waiting;
        waiting.swap(m_pending);
        for (auto& [id, call] : waiting) {
            call->timeout.cancel();
            call->gate->finish({AppTrashHelperCallOutcome::Kind::failed, {}, error});
        }
    }

    // Like close(), each waiting call told that the helper's answer could not be read.
    void closeUnreadable()
    {
        std::map<std::uint64_t, std::shared_ptr<AppTrashHelperClient::Call>> waiting;
        waiting.swap(m_pending);
        for (auto& [id, call] : waiting) {
            call->timeout.cancel();
            call->gate->finish({AppTrashHelperCallOutcome::Kind::unreadable, {}, {}});
        }
        close(QString());
    }

private:
    // Every record waiting. One that is refused, passes descriptors, answers no waiting call or
    // answers it with the other call's reply drops the connection: each waiting call ends as io.
    void readReplies()
    {
        std::vector<std::uint8_t> record;
        for (;;) {
            const AppTrashHelperReceived received = receiveAppTrashHelperRecord(m_fd, record, true);
            if (received.status == AppTrashHelperReceiveStatus::wouldBlock)
                return;
            if (received.status == AppTrashHelperReceiveStatus::closed || received.status == AppTrashHelperReceiveStatus::failed) {
                m_client.connectionFailed(this, received.status == AppTrashHelperReceiveStatus::failed ? systemErrorText(received.error) : QString());
                return;
            }
            const auto reply = received.status == AppTrashHelperReceiveStatus::record
                ? decodeAppTrashHelperReply(std::span<const std::uint8_t>(record.data(), received.size))
                : std::unexpected(AppTrashHelperMessageError::longRecord);
            auto found = reply ? m_pending.find(reply->id) : m_pending.end();
            if (!reply || found == m_pending.end() || found->second->request.operation != reply->operation) {
                m_client.connectionFailed(this, unreadableError());
                return;
            }
            std::shared_ptr<AppTrashHelperClient::Call> call = std::move(found->second);
            m_pending.erase(found);
            call->timeout.cancel();
            m_client.callAnswered(this);
            call->gate->finish({AppTrashHelperCallOutcome::Kind::replied, *reply, {}});
        }
    }

    AppTrashHelperClient& m_client;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<std::uint64_t, std::shared_ptr<AppTrashHelperClient::Call>> m_pending;
};

QString AppTrashHelperClient::defaultSocketPath()
{
    return QString::fromUtf8(AppTrashHelperConstants::socketPath.data(), static_cast<qsizetype>(AppTrashHelperConstants::socketPath.size()));
}

QString AppTrashHelperClient::configuredSocketPath()
{
    const QString configured = qEnvironmentVariable("QUAYMARK_TRASH_HELPER_SOCKET");
    return configured.startsWith(QLatin1Char('/')) ? configured : defaultSocketPath();
}

AppTrashHelperClient::AppTrashHelperClient(QString socketPath, Scheduler& scheduler, QObject* parent)
    : AppTrashHelperClient(std::move(socketPath), 0, scheduler, parent)
{
}

AppTrashHelperClient::AppTrashHelperClient(QString socketPath, uid_t trustedPeerUid, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_homeDirectory(requesterHomeDirectory())
    , m_trustedPeerUid(trustedPeerUid)
    , m_scheduler(scheduler)
{
}

Duration AppTrashHelperClient::trashItemAnswerTimeout(const QString& path, const QString& homeDirectory)
{
    return AppTrashHelperPathPolicy::requiresAuthorization(path.toStdString(), homeDirectory.toStdString()) ? administratorTrashItemTimeout
                                                                                                          : trashItemTimeout;
}

AppTrashHelperClient::~AppTrashHelperClient()
{
    if (m_connection)
        std::exchange(m_connection, nullptr)->close(QString());
}

AppTrashHelperClientResult AppTrashHelperClient::connectionFailure(const QString& errorText)
{
    AppTrashHelperClientResult result;
    result.errorCode = AppTrashHelperErrorCode::permissionDenied;
    // The full-width colon belongs to the argument in every language.
    const QString argument = errorText.isEmpty() ? QStringLiteral(".") : QStringLiteral("：") + errorText;
    result.message = QuaymarkL10n::format(QStringLiteral("uninstall.helper.noResponse"), QStringLiteral("Quaymark's uninstall helper didn't respond%@"), argument);
    result.isConnectionFailure = true;
    return result;
}

AppTrashHelperClientResult AppTrashHelperClient::untrustedPeerResult()
{
    AppTrashHelperClientResult result;
    result.errorCode = AppTrashHelperErrorCode::permissionDenied;
    result.message = QuaymarkL10n::string(QStringLiteral("uninstall.helper.untrustedPeer"),
                                          QStringLiteral("The program answering as Quaymark's uninstall helper doesn't run as root, so Quaymark didn't use it."));
    result.isConnectionFailure = true;
    return result;
}

AppTrashHelperClientResult AppTrashHelperClient::timeoutResult()
{
    AppTrashHelperClientResult result;
    result.errorCode = AppTrashHelperErrorCode::io;
    result.didTimeOut = true;
    result.message = QuaymarkL10n::string(QStringLiteral("uninstall.helper.timeout"),
                                          QStringLiteral("Quaymark's uninstall helper timed out. Reopen Quaymark and try again."));
    return result;
}

std::shared_ptr<AppTrashHelperConnectionHandle> AppTrashHelperClient::connection(ConnectFailure& failure)
{
    QString& error = failure.error;
    if (m_connection)
        return m_connection;
    const QByteArray path = m_socketPath.toLocal8Bit();
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        error = systemErrorText(ENAMETOOLONG);
        return nullptr;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // A local socket connects at once or fails at once; non-blocking, a full backlog fails too.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = systemErrorText(errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0) {
        error = systemErrorText(errno);
        ::close(fd);
        return nullptr;
    }
    // The listener's credentials, fixed when it listened: systemd's (root) for the installed
    // socket. Anyone else could have bound the path; nothing is sent to them.
    struct ucred peer{};
    socklen_t peerSize = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peerSize != sizeof(peer)) {
        error = systemErrorText(errno);
        ::close(fd);
        return nullptr;
    }
    if (peer.uid != m_trustedPeerUid) {
        QuaymarkDiagnostics::error(QStringLiteral("Trash helper socket refused: its peer runs as uid %1, not %2")
                                       .arg(peer.uid)
                                       .arg(m_trustedPeerUid));
        failure.untrustedPeer = true;
        ::close(fd);
        return nullptr;
    }
    ++m_connectionsOpened;
    m_connection = std::make_shared<AppTrashHelperConnectionHandle>(*this, fd);
    return m_connection;
}

void AppTrashHelperClient::invalidate(const std::shared_ptr<AppTrashHelperConnectionHandle>& handle)
{
    // A handle that is no longer the cached one is left alone.
    if (!handle || handle != m_connection)
        return;
    std::shared_ptr<AppTrashHelperConnectionHandle> dropped = std::exchange(m_connection, nullptr);
    dropped->close(QString());
}

void AppTrashHelperClient::connectionFailed(AppTrashHelperConnectionHandle* handle, const QString& error)
{
    if (!m_connection || m_connection.get() != handle)
        return;
    std::shared_ptr<AppTrashHelperConnectionHandle> dropped = std::exchange(m_connection, nullptr);
    if (error == unreadableError())
        dropped->closeUnreadable();
    else
        dropped->close(error);
}

void AppTrashHelperClient::callAnswered(AppTrashHelperConnectionHandle* handle)
{
    if (!m_connection || m_connection.get() != handle || !handle->pending().empty())
        return;
    std::weak_ptr<AppTrashHelperConnectionHandle> idle = m_connection;
    m_idleDrop = ScheduledTask(&m_scheduler, m_scheduler.after(idleConnectionLifetime, this, [this, idle] {
        const auto handle = idle.lock();
        if (handle && handle->pending().empty())
            invalidate(handle);
    }));
}

void AppTrashHelperClient::send(std::shared_ptr<Call> call, Duration timeout)
{
    m_idleDrop.cancel();
    ConnectFailure failure;
    std::shared_ptr<AppTrashHelperConnectionHandle> handle = connection(failure);
    if (!handle) {
        call->gate->finish({failure.untrustedPeer ? AppTrashHelperCallOutcome::Kind::untrusted : AppTrashHelperCallOutcome::Kind::failed,
                            {}, failure.error});
        return;
    }
    if (handle->pending().size() >= maxPendingCalls) {
        call->gate->finish({AppTrashHelperCallOutcome::Kind::failed, {}, systemErrorText(EBUSY)});
        return;
    }
    const auto frame = encodeAppTrashHelperRequest(call->request);
    if (!frame) {
        // A path the wire cannot carry (too long, a NUL byte) never reaches the helper.
        AppTrashHelperReply refused = appTrashHelperFailureReply(call->request.id, AppTrashHelperErrorCode::invalidPath, {});
        call->gate->finish({AppTrashHelperCallOutcome::Kind::replied, refused, {}});
        return;
    }
    std::weak_ptr<AppTrashHelperConnectionHandle> weakHandle = handle;
    std::weak_ptr<Call> weakCall = call;
    call->timeout = ScheduledTask(&m_scheduler, m_scheduler.after(timeout, this, [this, weakHandle, weakCall] {
        const std::shared_ptr<Call> timedOut = weakCall.lock();
        if (!timedOut || timedOut->gate->didFinish())
            return;
        // The connection goes before the caller hears of it, so a call the caller makes next
        // opens a fresh one.
        if (const auto owner = weakHandle.lock()) {
            owner->pending().erase(timedOut->request.id);
            invalidate(owner);
        }
        timedOut->gate->finish({AppTrashHelperCallOutcome::Kind::timedOut, {}, {}});
    }));
    handle->pending().emplace(call->request.id, call);
    const ssize_t sent = ::send(handle->fd(), frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent != static_cast<ssize_t>(frame->size())) {
        const int sendError = sent < 0 ? errno : EMSGSIZE;
        handle->pending().erase(call->request.id);
        call->timeout.cancel();
        invalidate(handle);
        call->gate->finish({AppTrashHelperCallOutcome::Kind::failed, {}, systemErrorText(sendError)});
    }
}

void AppTrashHelperClient::healthCheck(Duration timeout, std::function<void(bool)> answer)
{
    auto call = std::make_shared<Call>();
    call->request.id = m_nextID++;
    call->request.operation = AppTrashHelperOperation::healthCheck;
    call->gate = std::make_shared<AppTrashHelperGate<AppTrashHelperCallOutcome>>(
        [answer = std::move(answer)](AppTrashHelperCallOutcome outcome) {
            answer(outcome.kind == AppTrashHelperCallOutcome::Kind::replied
                   && outcome.reply.protocolVersion == static_cast<std::int64_t>(AppTrashHelperConstants::protocolVersion));
        });
    send(std::move(call), timeout);
}

void AppTrashHelperClient::trashItem(const QString& path, std::function<void(AppTrashHelperClientResult)> answer)
{
    auto call = std::make_shared<Call>();
    call->request.id = m_nextID++;
    call->request.operation = AppTrashHelperOperation::trashItem;
    call->request.path = path.toStdString();
    call->gate = std::make_shared<AppTrashHelperGate<AppTrashHelperCallOutcome>>(
        [answer = std::move(answer)](AppTrashHelperCallOutcome outcome) {
            switch (outcome.kind) {
            case AppTrashHelperCallOutcome::Kind::timedOut:
                answer(timeoutResult());
                return;
            case AppTrashHelperCallOutcome::Kind::failed:
                answer(connectionFailure(outcome.error));
                return;
            case AppTrashHelperCallOutcome::Kind::untrusted:
                answer(untrustedPeerResult());
                return;
            case AppTrashHelperCallOutcome::Kind::unreadable: {
                AppTrashHelperClientResult result;
                result.errorCode = AppTrashHelperErrorCode::io;
                result.message = QuaymarkL10n::string(QStringLiteral("uninstall.helper.unreadableReply"),
                                                      QStringLiteral("Quaymark's uninstall helper sent an answer Quaymark could not read."));
                answer(result);
                return;
            }
            case AppTrashHelperCallOutcome::Kind::replied:
                break;
            }
            AppTrashHelperClientResult result;
            result.success = outcome.reply.ok;
            if (outcome.reply.ok && !outcome.reply.trashedPath.empty())
                result.destinationPath = QString::fromStdString(outcome.reply.trashedPath);
            result.errorCode = outcome.reply.ok ? AppTrashHelperErrorCode::none : outcome.reply.errorCode;
            // A refusal without a code of its own still reads as a failure.
            if (!outcome.reply.ok && result.errorCode == AppTrashHelperErrorCode::none)
                result.errorCode = AppTrashHelperErrorCode::io;
            result.message = appTrashHelperErrorText(result.errorCode);
            result.detail = QString::fromStdString(outcome.reply.message);
            answer(result);
        });
    send(std::move(call), trashItemAnswerTimeout(path, m_homeDirectory));
}

void AppTrashHelperClient::askAboutItems(const QStringList& paths, std::function<void(bool)> answer)
{
    auto call = std::make_shared<Call>();
    call->request.id = m_nextID++;
    call->request.operation = AppTrashHelperOperation::askAboutItems;
    for (const QString& path : paths)
        call->request.paths.push_back(path.toStdString());
    call->gate = std::make_shared<AppTrashHelperGate<AppTrashHelperCallOutcome>>([answer = std::move(answer)](AppTrashHelperCallOutcome outcome) {
        answer(outcome.kind == AppTrashHelperCallOutcome::Kind::replied && outcome.reply.ok);
    });
    send(std::move(call), administratorTrashItemTimeout);
}

namespace {

// Suspends a coroutine until a callback call answers, at once when it answered inside the call.
template <typename T>
class AppTrashHelperAnswerAwaiter {
public:
    explicit AppTrashHelperAnswerAwaiter(std::function<void(std::function<void(T)>)> start) : m_start(std::move(start)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_start([this](T value) {
            m_value = std::move(value);
            if (m_suspended)
                m_handle.resume();
        });
        if (m_value)
            return false;
        m_suspended = true;
        return true;
    }
    T await_resume() { return std::move(*m_value); }

private:
    std::function<void(std::function<void(T)>)> m_start;
    std::optional<T> m_value;
    std::coroutine_handle<> m_handle;
    bool m_suspended = false;
};

} // namespace

QCoro::Task<bool> AppTrashHelperClient::healthCheck(Duration timeout)
{
    QPointer<AppTrashHelperClient> self(this);
    // A named awaiter: GCC 12 may destroy a temporary of a co_await expression twice.
    AppTrashHelperAnswerAwaiter<bool> answered([self, timeout](std::function<void(bool)> answer) {
        if (!self) {
            answer(false);
            return;
        }
        self->healthCheck(timeout, std::move(answer));
    });
    const bool healthy = co_await answered;
    co_return healthy;
}

QCoro::Task<AppTrashHelperClientResult> AppTrashHelperClient::trashItem(QString path)
{
    QPointer<AppTrashHelperClient> self(this);
    AppTrashHelperAnswerAwaiter<AppTrashHelperClientResult> answered(
        [self, path = std::move(path)](std::function<void(AppTrashHelperClientResult)> answer) {
            if (!self) {
                answer(connectionFailure(QString()));
                return;
            }
            self->trashItem(path, std::move(answer));
        });
    AppTrashHelperClientResult result = co_await answered;
    co_return result;
}

QCoro::Task<bool> AppTrashHelperClient::askAboutItems(QStringList paths)
{
    QPointer<AppTrashHelperClient> self(this);
    AppTrashHelperAnswerAwaiter<bool> answered([self, paths = std::move(paths)](std::function<void(bool)> answer) {
        if (!self) {
            answer(false);
            return;
        }
        self->askAboutItems(paths, std::move(answer));
    });
    const bool yes = co_await answered;
    co_return yes;
}

} // namespace quaymark
