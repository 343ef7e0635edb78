#pragma once

#include <QIcon>
#include <QImage>

#include <optional>

namespace quaymark {

// The desktop's own empty and full Trash icons ("user-trash", "user-trash-full" of the icon
// theme), a Dock-style form of each on the program's "TrashBackdrop.icns" tile, and that form
// trimmed for shortcut tiles. Each is made once, on first use, and kept. Main thread.
namespace TrashIconProvider {

// The Dock-style icon's canvas, the rectangle the Trash icon fills on it (top-left origin: 23
// from the left, 24 from the bottom), and the trimming of shortcut tiles.
inline constexpr int dockCanvasSide = 128;
inline constexpr QRect dockIconRect{23, dockCanvasSide - 24 - 82, 82, 82};
inline constexpr int shortcutCanvasSide = 512;
inline constexpr int shortcutAlphaThreshold = 230;

// The theme's icon; the bundled line icon where the theme has none.
const QIcon& emptyTrashIcon();
// The empty one when the theme has no full one.
const QIcon& fullTrashIcon();
// The Dock-style icons trimmed for tiles; none when there is nothing to draw.
const std::optional<QImage>& emptyShortcutIcon();
const std::optional<QImage>& fullShortcutIcon();

// The icon inside the backdrop at dockIconRect, the backdrop alone casting a faint shadow one
// point down (black at 0.16, blurred 1.5); without a backdrop the icon itself.
QImage makeDockIcon(const QImage& icon, const std::optional<QImage>& backdrop);
// The image drawn on a square canvas of the side, cut to the bounds of its pixels at least as
// opaque as the threshold; none when no pixel is.
std::optional<QImage> trimmedForTiles(const QImage& image, int canvasSide = shortcutCanvasSide,
                                      int alphaThreshold = shortcutAlphaThreshold);

} // namespace TrashIconProvider

} // namespace quaymark
