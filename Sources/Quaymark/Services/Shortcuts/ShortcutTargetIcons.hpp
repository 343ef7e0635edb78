#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quaymark {

// What the desktop shows for the targets of shortcuts. Every call may read files: call it off
// the main thread; implementations are safe from any thread.
class ShortcutTargetIcons {
public:
    virtual ~ShortcutTargetIcons() = default;

    // The icon of the application entry, folder or file at `path`, drawn into pixelSize ×
    // pixelSize pixels; a generic icon when it has none of its own, null only when even that fails.
    virtual QImage iconForFile(const QString& path, int pixelSize) const = 0;
    // The application entry that opens URLs of the scheme (lower case, no colon); none when none.
    virtual std::optional<QString> applicationForScheme(const QString& scheme) const = 0;
};

} // namespace quaymark
