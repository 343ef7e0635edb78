#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/PoolResult.hpp"
#include "Platform/System/LocalAuthentication.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;

// Stops locked applications when the workspace reports their launch and opens them again after
// the owner authenticated; removing a lock also asks the owner, adding one does not. A new lock is
// offered only where the owner can be asked; where nobody can be asked a lock set earlier still
// keeps its application closed, and removing it asks nothing (else it could never be removed). The lock
// acts after the launch and by desktop entry id: a deterrent, not a security boundary.
//
// One successful authentication lets one launch pass, and only a narrow one: the launch must come
// within kAllowanceLifetime of the grant, from the entry that was reopened, and be the process the
// reopening started (its pid, or a child of it). A reopening that fails takes the allowance back.
// Main thread.
class AppLockService final : public QObject {
    Q_OBJECT
public:
    // Per-day counts of guarded launches, "yyyy-MM-dd|<bundle identifier>" to a count, in the
    // program's runtime store.
    static inline const QString openCountsKey = QStringLiteral("AppLockOpenCounts.v1");
    // Only today's counts are kept, and of them at most this many.
    static constexpr qsizetype kMaximumOpenCounts = 512;
    static constexpr Duration kAllowanceLifetime = seconds(5);
    // Launches held while a reopening runs, at most; more are stopped at once.
    static constexpr qsizetype kMaximumHeldLaunches = 16;

    struct Environment {
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::LocalAuthentication> authentication; // none: unavailable
        QuaymarkConfigurationStore* configuration = nullptr; // nullptr: the shared store
        QuaymarkRuntimeStore* openCounts = nullptr;           // nullptr: the shared runtime store
        NotificationCenter* notifications = nullptr;          // nullptr: the shared one
        const Clock* clock = nullptr;                         // nullptr: the system clock
        // Whether `pid` is `relaunchPid` or descends from it; runs on `runner`. Empty: /proc.
        std::function<bool(qint32 pid, qint32 relaunchPid)> descendsFrom;
        PoolResult::Runner runner; // empty: the global thread pool
    };

    explicit AppLockService(Environment environment, QObject* parent = nullptr);
    ~AppLockService() override;

    // The program's instance (set by the start-up); none before.
    static AppLockService* shared() { return s_shared; }
    static void setShared(AppLockService* service) { s_shared = service; }

    // Follows the workspace's launches and the configuration's changes; once.
    void start();
    bool isStarted() const { return m_started; }

    const QSet<QString>& lockedBundleIdentifiers() const { return m_lockedBundleIdentifiers; }
    bool isLocked(const QString& bundleIdentifier) const { return m_lockedBundleIdentifiers.contains(bundleIdentifier); }
    // Locks at once, or asks the owner before the lock is removed.
    void toggle(const QString& bundleIdentifier, const QString& appName);
    // Whether the menus offer the lock for this application: where the owner can be asked (read at
    // start and after each ask), or where it is locked already.
    bool offersLock(const QString& bundleIdentifier) const { return m_canAskOwner || isLocked(bundleIdentifier); }

    // What the service holds now for one application.
    bool isPrompting(const QString& bundleIdentifier) const { return m_promptingBundleIDs.contains(bundleIdentifier); }
    bool hasAllowance(const QString& bundleIdentifier) const { return m_allowances.contains(bundleIdentifier); }

    // A new map of today's counts with one more launch of `bundleIdentifier` (earlier days
    // dropped; a new key past the bound drops the smallest key), and the new count.
    static std::pair<QHash<QString, int>, int> countedOpen(QHash<QString, int> counts, const QString& day,
                                                           const QString& bundleIdentifier);
    // The stored counts; empty for anything but a JSON object of whole numbers.
    static QHash<QString, int> decodeOpenCounts(const QByteArray& data);

Q_SIGNALS:
    void lockedBundleIdentifiersChanged();

private:
    struct Allowance {
        quint64 token = 0;
        QString bundlePath;
        Duration grantedAt{0};
        std::optional<qint32> pid;                    // the reopening's process once it answered
        QList<platform::RunningApplication> awaiting; // launches reported while it ran
    };

    QuaymarkConfigurationStore& configuration() const;
    const Clock& clock() const;
    void syncLockedBundleIdentifiers();
    void unlock(const QString& bundleIdentifier, const QString& appName);
    void guardLaunch(const platform::RunningApplication& application);
    void stopAndPrompt(const platform::RunningApplication& application);
    void checkAncestry(const platform::RunningApplication& application, quint64 token, qint32 relaunchPid);
    void relaunchAnswered(const QString& bundleIdentifier, quint64 token, std::optional<qint32> pid);
    bool isExpired(const Allowance& allowance) const;
    int recordOpen(const QString& bundleIdentifier);

    enum class Verdict { proved, refused, nobodyToAsk };
    static QCoro::Task<Verdict> authenticate(std::shared_ptr<platform::LocalAuthentication> authentication, QString reason);
    static QCoro::Task<void> readWhetherOwnerCanBeAsked(QPointer<AppLockService> service);
    static QCoro::Task<void> runUnlock(QPointer<AppLockService> service, QString bundleIdentifier, QString appName);
    static QCoro::Task<void> runPrompt(QPointer<AppLockService> service, QString bundleIdentifier, QString bundlePath,
                                       QString reason);

    static inline AppLockService* s_shared = nullptr;
    Environment m_environment;
    QSet<QString> m_lockedBundleIdentifiers;
    bool m_started = false;
    bool m_canAskOwner = false;
    QMetaObject::Connection m_launchObserver;
    NotificationCenter::ObserverId m_configurationObserver = 0;
    QSet<QString> m_promptingBundleIDs;
    QHash<QString, Allowance> m_allowances;
    quint64 m_allowanceTokens = 0;
};

} // namespace quaymark
