#pragma once

#include "Services/AppUninstall/Helper/AppTrashHelperClientResult.hpp"

#include "AppTrashHelperConstants.hpp"
#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <qcoro/qcorotask.h>

namespace quaymark {

class AppTrashHelperConnectionHandle;

// Lets exactly one of a call's competing events (the reply, the time-out, a connection error)
// answer its caller; the others are dropped.
template <typename T>
class AppTrashHelperGate {
public:
    explicit AppTrashHelperGate(std::function<void(T)> answer) : m_answer(std::move(answer)) {}

    // True when this event answered the caller.
    bool finish(T value)
    {
        {
            std::lock_guard lock(m_lock);
            if (m_didFinish)
                return false;
            m_didFinish = true;
        }
        std::function<void(T)> answer = std::move(m_answer);
        answer(std::move(value));
        return true;
    }
    bool didFinish() const
    {
        std::lock_guard lock(m_lock);
        return m_didFinish;
    }

private:
    mutable std::mutex m_lock;
    bool m_didFinish = false;
    std::function<void(T)> m_answer;
};

// The program's one road to the root Trash helper: a SOCK_SEQPACKET connection to its socket,
// kept while it works and made again after it failed, read through a socket notifier on the
// client's thread, so no call ever blocks it. Every call answers exactly once: with the helper's
// reply, with the time-out result, or with the connection-failure result; a time-out or a failure
// also drops the connection, so the next call opens a fresh one. Whoever listens on the socket is
// trusted only when it runs as the expected user (root for the installed helper): any other peer is
// refused before a request reaches it.
class AppTrashHelperClient : public QObject {
    Q_OBJECT

public:
    static constexpr Duration healthCheckTimeout{1500};
    static constexpr Duration trashItemTimeout{8000};
    // An item outside the home needs the administrator's answer, which the helper awaits first
    // (after its turn to ask, when others wait for answers too).
    static constexpr Duration administratorTrashItemTimeout =
        trashItemTimeout + std::chrono::duration_cast<Duration>(AppTrashHelperConstants::administratorAnswerTimeout)
        + std::chrono::duration_cast<Duration>(AppTrashHelperConstants::administratorTurnWait);
    // Calls waiting on the one connection at once; one more answers as a connection failure.
    static constexpr std::size_t maxPendingCalls = 64;
    // A connection no call waits on is closed after this long, so the helper can end.
    static constexpr Duration idleConnectionLifetime{10000};

    // The socket of the installed helper (systemd's socket unit).
    static QString defaultSocketPath();
    // QUAYMARK_TRASH_HELPER_SOCKET when it is an absolute path (a root helper run by hand), else
    // the default. Whatever the path, the peer must run as root.
    static QString configuredSocketPath();

    // Trusts a peer running as root only.
    AppTrashHelperClient(QString socketPath, Scheduler& scheduler, QObject* parent = nullptr);
    // Trusts a peer running as `trustedPeerUid`: for tests that serve as a user of their own.
    AppTrashHelperClient(QString socketPath, uid_t trustedPeerUid, Scheduler& scheduler, QObject* parent = nullptr);
    ~AppTrashHelperClient() override;

    const QString& socketPath() const { return m_socketPath; }
    // The requester's home as the user database has it, which the helper judges paths against.
    const QString& homeDirectory() const { return m_homeDirectory; }
    // How long a move of the item at `path` is waited for: longer outside `homeDirectory`, where
    // the helper first asks the administrator.
    static Duration trashItemAnswerTimeout(const QString& path, const QString& homeDirectory);
    uid_t trustedPeerUid() const { return m_trustedPeerUid; }

    // True exactly when the helper answered the health check in time.
    void healthCheck(Duration timeout, std::function<void(bool)> answer);
    QCoro::Task<bool> healthCheck(Duration timeout = healthCheckTimeout);

    // Asks the helper to move the item at the absolute path into the user's Trash.
    void trashItem(const QString& path, std::function<void(AppTrashHelperClientResult)> answer);
    QCoro::Task<AppTrashHelperClientResult> trashItem(QString path);

    // Asks the helper the administrator's one question about the items at these absolute paths,
    // which the moves asked for next on the same connection then take as answered; true for a yes,
    // or when none of them needs one. At most the wire's count of items at once.
    void askAboutItems(const QStringList& paths, std::function<void(bool)> answer);
    QCoro::Task<bool> askAboutItems(QStringList paths);

    // How many connections were opened so far (a dropped one is opened afresh).
    int connectionsOpened() const { return m_connectionsOpened; }
    bool hasConnection() const { return m_connection != nullptr; }

    // The connection-failure result for a system error text (empty: none known).
    static AppTrashHelperClientResult connectionFailure(const QString& errorText);
    // The result when the socket's peer runs as another user than the trusted one.
    static AppTrashHelperClientResult untrustedPeerResult();
    static AppTrashHelperClientResult timeoutResult();

private:
    friend class AppTrashHelperConnectionHandle;
    struct Call;
    // Why no connection was made: the system's text, or a peer that is not trusted.
    struct ConnectFailure {
        QString error;
        bool untrustedPeer = false;
    };

    std::shared_ptr<AppTrashHelperConnectionHandle> connection(ConnectFailure& failure);
    void invalidate(const std::shared_ptr<AppTrashHelperConnectionHandle>& handle);
    void send(std::shared_ptr<Call> call, Duration timeout);
    void connectionFailed(AppTrashHelperConnectionHandle* handle, const QString& error);
    // After a reply: with no call left waiting, the connection is dropped once it stayed idle.
    void callAnswered(AppTrashHelperConnectionHandle* handle);

    QString m_socketPath;
    QString m_homeDirectory;
    uid_t m_trustedPeerUid = 0;
    Scheduler& m_scheduler;
    std::shared_ptr<AppTrashHelperConnectionHandle> m_connection;
    ScheduledTask m_idleDrop;
    std::uint64_t m_nextID = 1;
    int m_connectionsOpened = 0;
};

} // namespace quaymark
