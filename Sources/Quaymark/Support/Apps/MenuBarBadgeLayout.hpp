#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The geometry of the menu-bar badge strip, without drawing: the program's glyph, and after a thin
// separator one icon and count per badged application. Lengths in points, x from the leading edge.
class MenuBarBadgeLayout {
public:
    static constexpr double soloHorizontalPadding = 4; // either side of the glyph alone
    static constexpr double separatorGap = 5;          // glyph to separator, separator to first item
    static constexpr double contentGap = 5;            // icon to count, item to item
    static constexpr double mainIconSize = 18;
    static constexpr double appIconSize = 18;
    static constexpr double appIconDrawInset = 1;
    static constexpr double separatorHeight = 14;
    static constexpr double separatorWidth = 1;
    // Where the first item starts: glyph 18 + gap 5 + separator 1 + gap 5.
    static constexpr double itemsStart = mainIconSize + separatorGap + separatorWidth + separatorGap;
    static constexpr double soloWidth = soloHorizontalPadding + mainIconSize + soloHorizontalPadding;

    struct Item {
        QString id;
        QString countText;
        double textWidth = 0; // the count's width, rounded up
    };

    // Running applications with a count above zero, in list order.
    static QList<RunningAppInfo> shownApps(const QList<RunningAppInfo>& apps);
    // The count as the strip writes it: the number up to 99, "99+" above.
    static QString countText(int count);
    // The items of the shown applications, their counts measured by `textWidth` (rounded up here).
    static QList<Item> items(const QList<RunningAppInfo>& shown, const std::function<double(const QString&)>& textWidth);

    // 26 without items; else ceil(29 + sum(textWidth + 23) + 5 * (n - 1)).
    static double width(const QList<Item>& items);
    // An item's clickable region: from its icon to the end of its count, full height.
    static QList<QRectF> itemRegions(const QList<Item>& items, double height);
    // The application under a point of a strip of that size; none over the glyph, the separator,
    // the gaps or outside.
    static std::optional<QString> appID(const QList<Item>& items, const QPointF& point, const QSizeF& size);

    // Where a pointer position lands on the strip when the strip is shown in `iconGeometry`
    // (global pixels), scaled down to fit and centred as tray hosts paint icons; none outside the
    // painted strip or without a geometry.
    static std::optional<QPointF> stripPoint(const QPoint& global, const QRect& iconGeometry, const QSizeF& stripSize);
};

} // namespace quaymark
