#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// Whether a browser window read through accessibility is private, from its title alone: one of a
// fixed set of private-window words as a whole word at the start or the end of the title.
namespace GenericBrowserWindowPrivacyPolicy {

bool isPrivate(const std::optional<QString>& bundleIdentifier, const QString& title, bool allowsUnknownBrowser);

} // namespace GenericBrowserWindowPrivacyPolicy
} // namespace quaymark
