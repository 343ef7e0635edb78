#include "Views/Finder/Preview/FinderDrawerPreviewPicture.hpp"

#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QIcon>
#include <QMimeDatabase>

#include <algorithm>

namespace quaymark {

void finderDrawerThemeIconPicture(const FinderDrawerFileItem& item, QSize size, std::function<void(QImage)> deliver)
{
    const int side = std::max(16, std::min(size.width(), size.height()) * 2 / 3);
    QIcon icon;
    if (item.isDirectory) {
        icon = QIcon::fromTheme(QStringLiteral("folder"));
    } else {
        // By name only: no content is read on the main thread.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(item.url.toLocalFile(), QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(side, side).toImage();
    if (image.isNull())
        image = QuaymarkIcons::pixmap(item.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"), side,
                                      QuaymarkThemeColors::secondaryText().resolve())
                    .toImage();
    deliver(image);
}

} // namespace quaymark
