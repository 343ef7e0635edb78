#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// What the tab-preview drawer shows of a tab, and whether its page can have a picture.
namespace BrowserTabPreviewTargetText {

// A Chrome tab, a tab of a browser the access policy scans through Accessibility, or a tab
// showing an http(s) address with a host or a file.
bool isWebPage(const BrowserTabPreviewTarget& target);
// The trimmed title, else "Untitled Tab" (localised); never empty.
QString displayTitle(const BrowserTabPreviewTarget& target);
// The host without a leading "www.", a file's path, else the trimmed address; none when blank.
std::optional<QString> displayURL(const std::optional<QString>& url);
// The tab with another address; the key's fingerprint follows it.
BrowserTabPreviewTarget replacingURL(const BrowserTabPreviewTarget& target, const std::optional<QString>& url);

} // namespace BrowserTabPreviewTargetText
} // namespace quaymark
