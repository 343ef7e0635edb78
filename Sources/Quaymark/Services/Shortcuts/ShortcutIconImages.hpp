#pragma once

#include "Services/Shortcuts/ShortcutTargetIcons.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

// The pictures of shortcuts and their three bounded caches: icon files by path, trimmed
// application and file icons by path, default images by target text. Safe from any thread; a
// call that misses its cache reads files, so the main thread leaves misses to the store's lanes.
class ShortcutIconImages {
public:
    // Icon files decoded, by bytes of pixels kept (the files themselves are capped on import).
    static constexpr qint64 kLoadedIconFileBytes = 64LL * 1024 * 1024;
    // An icon file is decoded at most this many pixels on its longer side.
    static constexpr int kDecodedIconSide = 512;
    // Trimmed application and file icons kept, and their side in pixels.
    static constexpr int kApplicationIconEntries = 256;
    static constexpr int kApplicationIconPixels = 256;
    // Default images of targets kept.
    static constexpr int kTargetImageEntries = 128;
    // The size in points default images of targets are asked for.
    static constexpr int kTargetIconPoints = 128;
    // The size in points of the web and link glyphs.
    static constexpr int kGlyphPoints = 16;

    // targets may be null: then every file and application shows the generic glyph path's answer
    // (none for a file target).
    explicit ShortcutIconImages(std::shared_ptr<const ShortcutTargetIcons> targets);

    // The picture in the icon file at `path`; none when it does not load (not remembered).
    std::optional<QImage> image(const QString& path);
    // The trimmed icon of an application entry, folder or file, `points` × `points` in size (its
    // device pixel ratio set so); never null.
    QImage appIcon(const QString& path, int points);
    // The image a target text stands for: a file's or application's icon, the application
    // registered for a link's scheme, else the globe (web) or link glyph; none for blank text.
    std::optional<QImage> defaultImage(const QString& target);
    // The image of a shortcut by its icon style, except text icons (none here: the store draws
    // them); none tells the caller to draw its own fallback.
    std::optional<QImage> configuredImage(const ShortcutItem& shortcut);

    // Forgets what was loaded from the icon file at the path (it was replaced or deleted).
    void dropImage(const QString& path);
    // Whether a call would answer from memory alone.
    bool hasImage(const QString& path) const;
    bool hasDefaultImage(const QString& target) const;

    // The key each cache uses for a path: its standardised form.
    static QString pathKey(const QString& path);

private:
    QImage normalizedIcon(const QString& path) const;

    std::shared_ptr<const ShortcutTargetIcons> m_targets;
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_files{kLoadedIconFileBytes / 1024}; // cost: kibibytes
    QCache<QString, QImage> m_applications{kApplicationIconEntries};
    QCache<QString, QImage> m_targetImages{kTargetImageEntries};
};

} // namespace quaymark
