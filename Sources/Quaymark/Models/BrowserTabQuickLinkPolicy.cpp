#include "Models/BrowserTabQuickLinkPolicy.hpp"

namespace quaymark::BrowserTabQuickLinkPolicy {

std::optional<QUrl> webURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace quaymark::BrowserTabQuickLinkPolicy
