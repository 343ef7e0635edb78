#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace quaymark {

// The payload of a settings-drawer drag: a tile's or a category's id as UTF-8 under its own type.
namespace SettingsDrawerDragPayload {

inline constexpr const char* itemMimeType = "com.quaymark.settings-item";
inline constexpr const char* categoryMimeType = "com.quaymark.settings-category";

// A new payload holding `id` under `mimeType`; the caller owns it.
QMimeData* mimeData(const QString& id, const char* mimeType);

} // namespace SettingsDrawerDragPayload

} // namespace quaymark
