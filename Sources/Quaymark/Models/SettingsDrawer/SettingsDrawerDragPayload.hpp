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
inline constexpr qsizetype kMaximumBytes = 1024;

// A new payload holding `id` under `mimeType`; the caller owns it.
QMimeData* mimeData(const QString& id, const char* mimeType);
// The id a payload carries: valid UTF-8 of at most kMaximumBytes, without spaces or control
// characters; none otherwise.
std::optional<QString> id(const QByteArray& payload);
// The id under `mimeType`, none when the data holds no such type.
std::optional<QString> id(const QMimeData& data, const char* mimeType);

} // namespace SettingsDrawerDragPayload

} // namespace quaymark
