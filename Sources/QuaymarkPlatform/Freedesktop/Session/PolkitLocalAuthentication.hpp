#pragma once

#include "Platform/System/LocalAuthentication.hpp"

#include <QDBusConnection>
#include <QString>

#include <chrono>

namespace quaymark::platform {

// Owner authentication through polkit on the system bus: CheckAuthorization of the program's own
// action (auth_self: the user's own password) for this process, with interaction allowed, so the
// session's authentication agent asks. Without a bus, polkit or the installed action, it cannot
// evaluate. polkit shows the action's own message: an unprivileged caller may not set the prompt's
// text, so the reason is not passed on. Main thread.
class PolkitLocalAuthentication final : public LocalAuthentication {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.PolicyKit1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
    static inline const QString interface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
    static inline const QString appLockActionID = QStringLiteral("org.quaymark.app-lock.unlock");
    // CheckAuthorization's flag that lets polkit ask the user.
    static constexpr quint32 kAllowUserInteraction = 1;
    // The availability check asks without interaction and answers at once.
    static constexpr std::chrono::milliseconds kCheckTimeout{5000};
    // How long a prompt may stay up before the check is cancelled.
    static constexpr std::chrono::milliseconds kPromptTimeout{std::chrono::minutes(5)};

    // The process polkit is asked about: "unix-process" with its pid, start time and user.
    struct Subject {
        quint32 pid = 0;
        quint64 startTimeTicks = 0;
        qint32 uid = -1;
    };
    // This process (its start time read once from /proc/self/stat).
    static Subject ownProcess();

    explicit PolkitLocalAuthentication(QDBusConnection bus, QString actionID = appLockActionID, Subject subject = ownProcess());

    QCoro::Task<std::expected<void, QString>> canEvaluateOwnerAuth() override;
    QCoro::Task<bool> evaluate(QString reason) override;

private:
    struct Answer {
        bool isAuthorized = false;
        bool isChallenge = false;
    };
    QCoro::Task<std::expected<Answer, QString>> check(quint32 flags, std::chrono::milliseconds timeout);

    QDBusConnection m_bus;
    QString m_actionID;
    Subject m_subject;
    quint64 m_checks = 0;
};

} // namespace quaymark::platform
