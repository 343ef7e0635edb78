#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// "~" alone or a leading "~/" becomes the home folder; any other text is returned as it is.
QString expandingLeadingTilde(const QString& path, const QString& home);

// The local file a shortcut points to, whether it exists or not: a "file://" URL, or a path that
// starts with "/" once a leading tilde is expanded (the value trimmed first). None for a web
// address, a URL scheme or an empty value.
std::optional<QUrl> localFileURL(const ShortcutItem& shortcut, const QString& home);
// The same under the user's home folder.
std::optional<QUrl> localFileURL(const ShortcutItem& shortcut);

} // namespace quaymark
