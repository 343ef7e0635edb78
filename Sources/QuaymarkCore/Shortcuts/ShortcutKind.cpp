#include "Shortcuts/ShortcutKind.hpp"

namespace quaymark::ShortcutKinds {

std::optional<QUrl> webURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty()) {
        const QString scheme = parsed.scheme().toLower();
        if (scheme == u"http" || scheme == u"https")
            return parsed;
        return std::nullopt;
    }

    const QUrl completed(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!completed.isValid())
        return std::nullopt;
    const QString host = completed.host();
    if (host.isEmpty())
        return std::nullopt;
    if (host == u"localhost" || host.contains(u'.'))
        return completed;
    return std::nullopt;
}

ShortcutKind detect(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.endsWith(u".app") || trimmed.contains(u"/Applications/"))
        return ShortcutKind::app;
    if (webURL(trimmed))
        return ShortcutKind::url;
    return ShortcutKind::scheme;
}

} // namespace quaymark::ShortcutKinds
