#pragma once

#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// Stores a tab's favicon bytes as a shortcut's default icon: decoded, written as PNG to a
// temporary "QuaymarkQuickLink-<UUID>.png", imported into the icon folder, the temporary file
// removed again.
namespace BrowserTabQuickLinkIconImporter {

// None without data, for bytes that are no image, or when writing or importing fails.
// `temporaryDirectory` empty: the user's temporary folder.
std::optional<QString> importIcon(const std::optional<QByteArray>& data, const QUuid& shortcutID,
                                  const ShortcutIconStore& store, const QString& temporaryDirectory = {});

} // namespace BrowserTabQuickLinkIconImporter

} // namespace quaymark
