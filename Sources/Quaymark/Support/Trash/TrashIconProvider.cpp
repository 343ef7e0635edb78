#include "Support/Trash/TrashIconProvider.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Localization/QuaymarkResources.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace quaymark::TrashIconProvider {

namespace {

// The program's tile resource; none when missing or unreadable.
const std::optional<QImage>& dockBackdrop()
{
    static const std::optional<QImage> backdrop = []() -> std::optional<QImage> {
        const QString directory = ResourceLocator::resourceDirectory();
        if (directory.isEmpty())
            return std::nullopt;
        const QString path = QDir(directory).filePath(QStringLiteral("TrashBackdrop.icns"));
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        const QImage image = QIcon(path).pixmap(QSize(dockCanvasSide, dockCanvasSide)).toImage();
        return image.isNull() ? std::nullopt : std::optional<QImage>(image);
    }();
    return backdrop;
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(dockCanvasSide, dockCanvasSide)).toImage();
}

// The shape of the image in one colour, blurred by the radius, on a canvas grown by a margin.
QImage blurredShadow(const QImage& image, double radius, const QColor& color)
{
    QImage shape = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&shape);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), color);
    }
    const int margin = 4;
    QImage padded(shape.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    // A box blur in both directions, as wide as the radius on each side.
    const int reach = std::max(1, int(radius + 0.5));
    {
        QPainter place(&padded);
        place.drawImage(margin, margin, shape);
    }
    const auto pass = [reach](const QImage& from, bool horizontal) {
        QImage to(from.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < from.height(); ++y) {
            for (int x = 0; x < from.width(); ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int d = -reach; d <= reach; ++d) {
                    const int sx = horizontal ? x + d : x;
                    const int sy = horizontal ? y : y + d;
                    if (sx < 0 || sy < 0 || sx >= from.width() || sy >= from.height())
                        continue;
                    const QRgb pixel = from.pixel(sx, sy);
                    sum[0] += qRed(pixel);
                    sum[1] += qGreen(pixel);
                    sum[2] += qBlue(pixel);
                    sum[3] += qAlpha(pixel);
                }
                const int n = 2 * reach + 1;
                to.setPixel(x, y, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
            }
        }
        return to;
    };
    return pass(pass(padded, true), false);
}

std::optional<QImage> shortcutIconFor(const QIcon& icon)
{
    const QImage image = iconImage(icon);
    if (image.isNull())
        return std::nullopt;
    return trimmedForTiles(makeDockIcon(image, dockBackdrop()));
}

} // namespace

const QIcon& emptyTrashIcon()
{
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("user-trash"));
        return themed.isNull() ? QuaymarkIcons::icon(QStringLiteral("trash"), 32, QColor(120, 120, 128)) : themed;
    }();
    return icon;
}

const QIcon& fullTrashIcon()
{
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("user-trash-full"));
        if (!themed.isNull())
            return themed;
        // Without a theme: the bundled bin with the paper ball in it, told apart from the empty one.
        const QString path = QuaymarkResources::path(QStringLiteral("TrashPaperBall"), QStringLiteral("png"));
        const QImage ball(path);
        if (ball.isNull())
            return emptyTrashIcon();
        constexpr int side = 64;
        QImage canvas = emptyTrashIcon().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (canvas.size() != QSize(side, side))
            canvas = canvas.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF inside(side * 0.30, side * 0.36, side * 0.40, side * 0.40);
        painter.drawImage(inside, ball.scaled(inside.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter.end();
        return QIcon(QPixmap::fromImage(canvas));
    }();
    return icon;
}

const std::optional<QImage>& emptyShortcutIcon()
{
    static const std::optional<QImage> icon = shortcutIconFor(emptyTrashIcon());
    return icon;
}

const std::optional<QImage>& fullShortcutIcon()
{
    static const std::optional<QImage> icon = shortcutIconFor(fullTrashIcon());
    return icon;
}

QImage makeDockIcon(const QImage& icon, const std::optional<QImage>& backdrop)
{
    if (!backdrop || backdrop->isNull())
        return icon;
    QImage canvas(dockCanvasSide, dockCanvasSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage tile = backdrop->scaled(dockCanvasSide, dockCanvasSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the backdrop casts the shadow, one point down.
    const QImage shadow = blurredShadow(tile, 1.5, QColor(0, 0, 0, int(255 * 0.16 + 0.5)));
    const int margin = (shadow.width() - tile.width()) / 2;
    painter.drawImage(QPoint(-margin, -margin + 1), shadow);
    painter.drawImage(QRect(0, 0, dockCanvasSide, dockCanvasSide), tile);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(dockIconRect, icon);
    painter.end();
    return canvas;
}

std::optional<QImage> trimmedForTiles(const QImage& image, int canvasSide, int alphaThreshold)
{
    if (image.isNull() || canvasSide <= 0)
        return std::nullopt;
    QImage canvas(canvasSide, canvasSide, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, canvasSide, canvasSide), image);
    }
    int left = canvasSide;
    int top = canvasSide;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < canvasSide; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvasSide; ++x) {
            if (qAlpha(line[x]) < alphaThreshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    return canvas.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

} // namespace quaymark::TrashIconProvider
