#include "Services/Conversations/AIConversationURLs.hpp"

namespace quaymark::AIConversationURLs {

QString encodedComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

namespace {

std::optional<QUrl> conversationAddress(const QString& text)
{
    QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> conversationAddressWithSegment(const QString& prefix, const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    return conversationAddress(prefix + encodedComponent(id));
}

} // namespace

std::optional<QUrl> divedThread(const QString& threadID)
{
    return conversationAddressWithSegment(QStringLiteral("dived://threads/"), threadID);
}

QUrl divedNewThread(const std::optional<QString>& projectPath)
{
    QString text = QStringLiteral("dived://threads/new");
    if (projectPath && !projectPath->isEmpty())
        text += QStringLiteral("?path=") + encodedComponent(*projectPath);
    return conversationAddress(text).value_or(QUrl(QStringLiteral("dived://threads/new")));
}

std::optional<QUrl> claudeSession(const QString& sessionID)
{
    if (sessionID.isEmpty())
        return std::nullopt;
    return conversationAddress(QStringLiteral("claude://code/continue?session=") + encodedComponent(sessionID));
}

QUrl claudeNewSession()
{
    return QUrl(QStringLiteral("claude://code/new"));
}

std::optional<QUrl> workBuddySession(const QString& sessionID)
{
    return conversationAddressWithSegment(QStringLiteral("workbuddy://chat/"), sessionID);
}

QUrl workBuddyHome()
{
    return QUrl(QStringLiteral("workbuddy://home"));
}

QUrl dshOpen()
{
    return QUrl(QStringLiteral("dsh://open"));
}

} // namespace quaymark::AIConversationURLs
