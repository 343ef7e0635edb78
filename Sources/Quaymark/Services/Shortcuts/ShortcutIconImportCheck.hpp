#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// Whether a file may become a shortcut's icon: a picture Qt's image readers decode, within
// limits on its bytes and its pixel size.
namespace ShortcutIconImportCheck {

struct Limits {
    qint64 maximumFileBytes;
    int maximumPixelSide;
};
// What an imported icon file may be at most.
inline constexpr Limits kImportLimits{8LL * 1024 * 1024, 4096};

// The bytes decode to a picture within the limits.
bool acceptsBytes(const QByteArray& bytes, const Limits& limits = kImportLimits);
// The contents of a regular file (not a folder, device or pipe) that pass acceptsBytes, read
// once, so what was checked is what gets copied; none otherwise.
std::optional<QByteArray> readImportable(const QString& path, const Limits& limits = kImportLimits);

} // namespace ShortcutIconImportCheck

} // namespace quaymark
