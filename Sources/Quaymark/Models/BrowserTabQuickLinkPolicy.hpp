#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

namespace BrowserTabQuickLinkPolicy {
// The web address written in a tab's address text: trimmed, parsed, and only with a scheme.
std::optional<QUrl> webURL(const std::optional<QString>& text);
} // namespace BrowserTabQuickLinkPolicy

} // namespace quaymark
