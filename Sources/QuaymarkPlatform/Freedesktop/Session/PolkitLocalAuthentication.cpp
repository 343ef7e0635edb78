#include "Freedesktop/Session/PolkitLocalAuthentication.hpp"

#include "Files/ProcFileProcessRecords.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QMap>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include <memory>

#include <unistd.h>

namespace quaymark::platform {

namespace {

using PolkitDetails = QMap<QString, QString>;

QDBusArgument polkitSubject(const PolkitLocalAuthentication::Subject& subject)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << QStringLiteral("unix-process")
             << QVariantMap{{QStringLiteral("pid"), QVariant::fromValue(subject.pid)},
                            {QStringLiteral("start-time"), QVariant::fromValue(subject.startTimeTicks)},
                            {QStringLiteral("uid"), QVariant::fromValue(subject.uid)}};
    argument.endStructure();
    return argument;
}

} // namespace

PolkitLocalAuthentication::Subject PolkitLocalAuthentication::ownProcess()
{
    Subject subject;
    subject.pid = quint32(::getpid());
    subject.uid = qint32(::getuid());
    if (const auto stat = ProcFileProcessRecords().stat(qint32(subject.pid)))
        subject.startTimeTicks = stat->startTicks;
    return subject;
}

PolkitLocalAuthentication::PolkitLocalAuthentication(QDBusConnection bus, QString actionID, Subject subject)
    : m_bus(std::move(bus)), m_actionID(std::move(actionID)), m_subject(subject)
{
    qDBusRegisterMetaType<PolkitDetails>();
}

QCoro::Task<std::expected<PolkitLocalAuthentication::Answer, QString>>
PolkitLocalAuthentication::check(quint32 flags, std::chrono::milliseconds timeout)
{
    if (!m_bus.isConnected())
        co_return std::unexpected(QStringLiteral("no system bus"));
    const QString cancellationID = QStringLiteral("quaymark-app-lock-%1").arg(++m_checks);
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("CheckAuthorization"));
    // Details stay empty: polkit refuses them from an unprivileged caller.
    call << QVariant::fromValue(polkitSubject(m_subject)) << m_actionID << QVariant::fromValue(PolkitDetails{})
         << flags << cancellationID;
    QDBusConnection bus = m_bus;
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, int(timeout.count())));
    auto finished = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_await finished;
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A prompt left up past the time-out is taken down.
        if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
            QDBusMessage cancel = QDBusMessage::createMethodCall(service, objectPath, interface,
                                                                 QStringLiteral("CancelCheckAuthorization"));
            cancel << cancellationID;
            bus.asyncCall(cancel, int(kCheckTimeout.count()));
        }
        co_return std::unexpected(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    }
    if (reply.arguments().size() != 1 || !reply.arguments().constFirst().canConvert<QDBusArgument>())
        co_return std::unexpected(QStringLiteral("unexpected answer from polkit"));
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    if (result.currentSignature() != QStringLiteral("(bba{ss})"))
        co_return std::unexpected(QStringLiteral("unexpected answer from polkit"));
    Answer answer;
    PolkitDetails details;
    result.beginStructure();
    result >> answer.isAuthorized >> answer.isChallenge >> details;
    result.endStructure();
    co_return answer;
}

QCoro::Task<std::expected<void, QString>> PolkitLocalAuthentication::canEvaluateOwnerAuth()
{
    // Without interaction polkit answers at once: a registered action of ours, with the owner's
    // password as its rule, is a challenge; an unknown action is an error.
    QCoro::Task<std::expected<Answer, QString>> checking = check(0, kCheckTimeout);
    const auto answer = co_await checking;
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!answer->isAuthorized && !answer->isChallenge)
        co_return std::unexpected(QStringLiteral("polkit does not let this session authenticate for ") + m_actionID);
    co_return {};
}

QCoro::Task<bool> PolkitLocalAuthentication::evaluate(QString reason)
{
    (void)reason;
    QCoro::Task<std::expected<Answer, QString>> checking = check(kAllowUserInteraction, kPromptTimeout);
    const auto answer = co_await checking;
    co_return answer && answer->isAuthorized;
}

} // namespace quaymark::platform
