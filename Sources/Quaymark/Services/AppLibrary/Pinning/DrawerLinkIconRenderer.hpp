#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QCache>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The icon of a drawer link: its source image (the Trash's full or empty image for the Trash link,
// the shortcut's configured image otherwise, else a text icon of the title's first character on
// "3274DF") clipped into a rounded square of 103 points centred in 128. Cached by everything that
// changes the look, so an edit or a change of the Trash's fill gives a new image at once while
// unchanged links reuse theirs. Main thread only.
class DrawerLinkIconRenderer {
public:
    static constexpr int kCanvasSide = 128;
    static constexpr double kSquareFraction = 0.8046875; // 103 of 128
    static constexpr double kCornerFraction = 0.225;
    static inline const QString fallbackColor = QStringLiteral("3274DF");
    // Rendered icons kept at most (one per look of a link).
    static constexpr int kCacheLimit = 256;

    struct Sources {
        std::function<std::optional<QImage>(const ShortcutItem&)> configuredImage; // none: no image
        std::function<std::optional<QImage>(bool full)> trashImage;                 // none: no image
        std::function<bool()> trashIsFull;                                          // none: empty
        // The text icon renderer of the shortcuts; none: the built-in letter on a rounded square.
        std::function<QImage(const ShortcutTextIcon&)> textIcon;
    };

    explicit DrawerLinkIconRenderer(Sources sources = {});

    // The eight parts of the look joined by U+001F: uuid, title, value, resolved icon style,
    // icon path, default icon path, text icon ("text|color"), and "full"/"empty" for the Trash.
    static QString cacheKey(const ShortcutItem& shortcut, std::optional<bool> trashFull);
    // The text icon standing in for a missing image: the title's first character after leading
    // spaces (line breaks are kept).
    static ShortcutTextIcon fallbackTextIcon(const ShortcutItem& shortcut);
    // A letter on a rounded square of the icon's colour.
    static QImage drawTextIcon(const ShortcutTextIcon& icon, int side = kCanvasSide);

    QImage image(const ShortcutItem& shortcut);
    int cachedCount() const { return m_cache.count(); }
    quint64 renderCount() const { return m_renders; }

private:
    Sources m_sources;
    QCache<QString, QImage> m_cache;
    quint64 m_renders = 0;
};

} // namespace quaymark
