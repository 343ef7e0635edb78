#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// Which running programs count as browsers or AI conversation programs, what their rows need and
// what the permission guide calls the feature.
namespace BrowserProgramAccessPolicy {

// The AI-assistant programs by bundle identifier (trimmed, lower-cased), else the browser
// catalogue's kind, else otherBrowser for a bundle already found to be a Chromium browser.
std::optional<BrowserProgramKind> kind(const std::optional<QString>& bundleIdentifier, bool isCachedChromiumBrowser);

// "Show Tab List" for a browser, "Show Conversation List" for an AI program, localised.
QString guideTitle(BrowserProgramKind kind);

// Accessibility for an AI program; Accessibility, Full Disk Access and, when listing the browser's
// tabs needs it, Automation of the browser.
QList<QuaymarkPermission> permissions(const BrowserProgramDescriptor& descriptor);

} // namespace BrowserProgramAccessPolicy
} // namespace quaymark
