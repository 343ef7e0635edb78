#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Support/Apps/MenuBarBadgeLayout.hpp"
#include "Support/Apps/MenuBarIconResolver.hpp"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

namespace quaymark {

// What the menu-bar status item shows: the program's glyph and, after a separator, one icon and
// count per application in `apps`. It measures itself, draws into a painter or an image, and tells
// which application lies under a point. Drawn in the label colour of the desktop's light or dark
// scheme. Main thread.
class MenuBarBadgeView {
public:
    using IconProvider = std::function<MenuBarIconHandle(const RunningAppInfo&)>;

    // The height of the strip: the status bar's thickness.
    static constexpr double statusBarThickness = 22;
    // The menu bar's standard text size.
    static constexpr double menuBarFontSize = 14;

    // Icons from the shared resolver unless another provider is given.
    explicit MenuBarBadgeView(IconProvider icons = {});

    const QList<RunningAppInfo>& apps() const { return m_apps; }
    void setApps(QList<RunningAppInfo> apps);
    const QList<MenuBarBadgeLayout::Item>& items() const { return m_items; }

    double layoutWidth() const { return MenuBarBadgeLayout::width(m_items); }
    QSizeF intrinsicContentSize() const { return {layoutWidth(), statusBarThickness}; }
    std::optional<QString> appID(const QPointF& point) const;

    double textWidth(const QString& text) const;
    // The label colour of the desktop's scheme.
    QColor effectiveTintColor() const;

    // Clears `bounds` to transparent and draws the strip in it.
    void draw(QPainter& painter, const QRectF& bounds) const;
    // The strip at its own size, at the given pixel ratio.
    QImage render(qreal devicePixelRatio = 1.0) const;

    void drawMainIcon(QPainter& painter, double x, double midY, const QColor& tint) const;
    void drawFallbackIcon(QPainter& painter, const QString& name, const QRectF& rect, const QColor& tint) const;

    // Prepared pictures and texts kept at most (icons at a size and tint, laid-out counts).
    static constexpr int kPreparedLimit = 256;

private:
    struct PreparedKey {
        const void* source = nullptr; // the icon; none for the glyph
        QString text;                 // the count
        int width = 0;                // pixels
        int height = 0;
        QRgb tint = 0;
        bool operator==(const PreparedKey&) const = default;
        friend size_t qHash(const PreparedKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, quintptr(key.source), key.text, key.width, key.height, key.tint);
        }
    };

    // The glyph drawn once per tint and pixel ratio.
    const QImage& preparedGlyph(qreal devicePixelRatio, const QColor& tint) const;
    // The icon ready to draw at the rectangle's pixel size: scaled once, a template tinted once.
    const QImage& preparedIcon(const MenuBarIconHandle& icon, const QRectF& rect, qreal devicePixelRatio,
                               const QColor& tint) const;
    const QStaticText& preparedCount(const QString& text, qreal devicePixelRatio) const;

    IconProvider m_icons;
    QList<RunningAppInfo> m_apps;
    QList<MenuBarBadgeLayout::Item> m_items;
    QFont m_font;
    // Each entry keeps its icon alive, so no other icon can take its address (part of the key).
    mutable QHash<PreparedKey, std::pair<MenuBarIconHandle, QImage>> m_preparedIcons;
    mutable QHash<PreparedKey, QStaticText> m_preparedCounts;
};

} // namespace quaymark
