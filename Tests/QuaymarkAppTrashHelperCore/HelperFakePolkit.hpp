#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QVariantMap>

namespace quaymark::testing {

// polkit's authority as the helper asks it: it records each subject and answers as told.
class FakeHelperPolkit final : public QDBusVirtualObject {
public:
    struct Check {
        QString kind;
        QVariantMap subject;
        QString action;
        QMap<QString, QString> details;
        quint32 flags = 0;
    };
    bool authorizes = false;
    // While true, questions are kept unanswered (an agent whose dialog stays open).
    bool holds = false;
    QList<Check> checks;
    QList<QDBusMessage> held;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("CheckAuthorization") || message.arguments().size() != 5) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return true;
        }
        Check check;
        const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> check.kind >> check.subject;
        subject.endStructure();
        check.action = message.arguments().at(1).toString();
        const QDBusArgument details = message.arguments().at(2).value<QDBusArgument>();
        details >> check.details;
        check.flags = message.arguments().at(3).toUInt();
        checks.append(check);
        if (holds) {
            held.append(message);
            return true;
        }
        QDBusArgument result;
        result.beginStructure();
        result << authorizes << false;
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariantList{QVariant::fromValue(result)}));
        return true;
    }
};

} // namespace quaymark::testing
