#include "Services/Conversations/NoteAppURLs.hpp"

#include "Services/Conversations/AIConversationURLs.hpp"

namespace quaymark::NoteAppURLs {

QUrl notionNewPage()
{
    return QUrl(QStringLiteral("notion://www.notion.so/new"), QUrl::StrictMode);
}

std::optional<QUrl> obsidianNewNote(const QString& name)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    const QString text = QStringLiteral("obsidian://new?name=") + AIConversationURLs::encodedComponent(name);
    QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isOpenable(const QUrl& url, const QString& applicationScheme)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return !applicationScheme.isEmpty() && scheme == applicationScheme.toLower();
}

} // namespace quaymark::NoteAppURLs
