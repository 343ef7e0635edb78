#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// Which open tab shows a web shortcut's page. Pure.
namespace WebShortcutPreview {

// The host of an address, lower-cased, one leading "www." removed; none without a host.
std::optional<QString> host(const std::optional<QString>& address);

// What makes two addresses the same page: host (as above), port, path without a trailing "/",
// and query; scheme (http or https) and fragment do not count. None for an address that is no
// web address.
std::optional<QString> pageKey(const QString& address);

// The open tab that shows the shortcut's page: among the tabs whose address has the shortcut's
// page key, the first active one, else the first. None for an application shortcut, a value
// without a page key, or when no tab matches.
std::optional<BrowserTabPreviewTarget> shortcutTab(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs);

} // namespace WebShortcutPreview
} // namespace quaymark
