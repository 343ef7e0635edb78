#include "Support/Apps/MenuBarBadgeLayout.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// Left and top edges inside, right and bottom edges outside, as point-in-rectangle tests go on
// the desktop: two regions that touch never both hold a point.
bool holds(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

QList<RunningAppInfo> MenuBarBadgeLayout::shownApps(const QList<RunningAppInfo>& apps)
{
    QList<RunningAppInfo> shown;
    for (const auto& app : apps)
        if (app.isRunning && app.notificationBadgeCount > 0)
            shown.append(app);
    return shown;
}

QString MenuBarBadgeLayout::countText(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QList<MenuBarBadgeLayout::Item> MenuBarBadgeLayout::items(const QList<RunningAppInfo>& shown,
                                                          const std::function<double(const QString&)>& textWidth)
{
    QList<Item> items;
    items.reserve(shown.size());
    for (const auto& app : shown) {
        const QString text = countText(app.notificationBadgeCount);
        items.append({app.id, text, std::ceil(textWidth ? textWidth(text) : 0.0)});
    }
    return items;
}

double MenuBarBadgeLayout::width(const QList<Item>& items)
{
    if (items.isEmpty())
        return soloWidth;
    double total = itemsStart;
    for (const auto& item : items)
        total += std::ceil(item.textWidth) + appIconSize + contentGap;
    total += contentGap * double(items.size() - 1);
    return std::ceil(total);
}

QList<QRectF> MenuBarBadgeLayout::itemRegions(const QList<Item>& items, double height)
{
    QList<QRectF> regions;
    double left = itemsStart;
    for (const auto& item : items) {
        const double width = std::ceil(item.textWidth) + appIconSize + contentGap;
        regions.append(QRectF(left, 0, width, height));
        left += width + contentGap;
    }
    return regions;
}

std::optional<QString> MenuBarBadgeLayout::appID(const QList<Item>& items, const QPointF& point, const QSizeF& size)
{
    if (items.isEmpty() || !holds(QRectF(QPointF(0, 0), size), point))
        return std::nullopt;
    const QList<QRectF> regions = itemRegions(items, size.height());
    for (qsizetype i = 0; i < regions.size(); ++i)
        if (holds(regions[i], point))
            return items[i].id;
    return std::nullopt;
}

std::optional<QPointF> MenuBarBadgeLayout::stripPoint(const QPoint& global, const QRect& iconGeometry, const QSizeF& stripSize)
{
    if (!iconGeometry.isValid() || iconGeometry.isEmpty() || stripSize.isEmpty())
        return std::nullopt;
    // Never scaled up, scaled down to fit, centred in the host's slot.
    const double scale = std::min({1.0, iconGeometry.width() / stripSize.width(), iconGeometry.height() / stripSize.height()});
    const QSizeF painted = stripSize * scale;
    const QPointF origin(iconGeometry.x() + (iconGeometry.width() - painted.width()) / 2,
                         iconGeometry.y() + (iconGeometry.height() - painted.height()) / 2);
    const QPointF local = (QPointF(global) + QPointF(0.5, 0.5) - origin) / scale;
    if (!holds(QRectF(QPointF(0, 0), stripSize), local))
        return std::nullopt;
    return local;
}

} // namespace quaymark
