#include "Support/Apps/MenuBarBadgeView.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

using Layout = MenuBarBadgeLayout;

MenuBarBadgeView::MenuBarBadgeView(IconProvider icons)
    : m_icons(icons ? std::move(icons) : IconProvider([](const RunningAppInfo& app) { return MenuBarIconResolver::shared().icon(app); }))
    , m_font(QuaymarkFont::system(menuBarFontSize))
{
}

void MenuBarBadgeView::setApps(QList<RunningAppInfo> apps)
{
    m_apps = std::move(apps);
    m_items = Layout::items(m_apps, [this](const QString& text) { return textWidth(text); });
}

double MenuBarBadgeView::textWidth(const QString& text) const
{
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(text));
}

std::optional<QString> MenuBarBadgeView::appID(const QPointF& point) const
{
    return Layout::appID(m_items, point, intrinsicContentSize());
}

QColor MenuBarBadgeView::effectiveTintColor() const
{
    // The menu bar follows the desktop's scheme, not the program's own theme.
    QuaymarkColorEnvironment environment;
    environment.dark = QuaymarkAppearance::shared().systemIsDark();
    return QuaymarkSystemColors::label().resolve(environment);
}

void MenuBarBadgeView::drawMainIcon(QPainter& painter, double x, double midY, const QColor& tint) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = midY - Layout::mainIconSize / 2;
    QPen pen(tint, 1.215);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(x + 1.575, top + 2.25, 14.85, 13.5), 2.79, 2.79);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(x + 4.005, top + 4.725, 3.105, 8.55), 0.585, 0.585);
    painter.restore();
}

void MenuBarBadgeView::drawFallbackIcon(QPainter& painter, const QString& name, const QRectF& rect, const QColor& tint) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tile = tint;
    tile.setAlphaF(float(tint.alphaF() * 0.16));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(rect, 4, 4);
    if (!name.isEmpty()) {
        QColor letter = tint;
        letter.setAlphaF(float(tint.alphaF() * 0.88));
        painter.setPen(letter);
        painter.setFont(QuaymarkFont::system(10, QFont::DemiBold));
        painter.drawText(rect, Qt::AlignCenter, name.left(1).toUpper());
    }
    painter.restore();
}

const QImage& MenuBarBadgeView::preparedGlyph(qreal devicePixelRatio, const QColor& tint) const
{
    const QSize pixels = (QSizeF(Layout::mainIconSize, Layout::mainIconSize) * devicePixelRatio).toSize();
    const PreparedKey key{nullptr, QString(), pixels.width(), pixels.height(), tint.rgba()};
    if (const auto found = m_preparedIcons.constFind(key); found != m_preparedIcons.cend())
        return found->second;
    if (m_preparedIcons.size() >= kPreparedLimit)
        m_preparedIcons.clear();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawMainIcon(painter, 0, Layout::mainIconSize / 2, tint);
    painter.end();
    return m_preparedIcons.insert(key, {nullptr, image})->second;
}

const QImage& MenuBarBadgeView::preparedIcon(const MenuBarIconHandle& icon, const QRectF& rect, qreal devicePixelRatio,
                                             const QColor& tint) const
{
    const QSize pixels = (rect.size() * devicePixelRatio).toSize();
    const PreparedKey key{icon.get(), QString(), pixels.width(), pixels.height(), icon->isTemplate ? tint.rgba() : 0u};
    if (const auto found = m_preparedIcons.constFind(key); found != m_preparedIcons.cend())
        return found->second;
    if (m_preparedIcons.size() >= kPreparedLimit)
        m_preparedIcons.clear();
    QImage image = icon->image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (icon->isTemplate)
        image = QuaymarkIcons::tinted(image, tint);
    // The painter's own format: drawing then copies pixels without converting them.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    return m_preparedIcons.insert(key, {icon, image})->second;
}

const QStaticText& MenuBarBadgeView::preparedCount(const QString& text, qreal devicePixelRatio) const
{
    // Laid out for the painter's scale; another scale would lay it out again at every draw.
    const PreparedKey key{nullptr, text, int(devicePixelRatio * 100), 0, 0};
    if (const auto found = m_preparedCounts.constFind(key); found != m_preparedCounts.cend())
        return *found;
    if (m_preparedCounts.size() >= kPreparedLimit)
        m_preparedCounts.clear();
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform::fromScale(devicePixelRatio, devicePixelRatio), m_font);
    return *m_preparedCounts.insert(key, prepared);
}

void MenuBarBadgeView::draw(QPainter& painter, const QRectF& bounds) const
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(bounds, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(bounds.topLeft());

    const double midY = bounds.height() / 2;
    const QColor tint = effectiveTintColor();
    const double x0 = m_items.isEmpty() ? Layout::soloHorizontalPadding : 0;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(QPointF(x0, midY - Layout::mainIconSize / 2), preparedGlyph(dpr, tint));
    if (m_items.isEmpty()) {
        painter.restore();
        return;
    }

    painter.fillRect(QRectF(std::floor(x0 + Layout::mainIconSize + Layout::separatorGap),
                            std::floor(midY - Layout::separatorHeight / 2), Layout::separatorWidth, Layout::separatorHeight),
                     tint);

    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    double x = x0 + Layout::itemsStart;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const RunningAppInfo& app = m_apps[i];
        const auto& item = m_items[i];
        const QRectF iconRect = QRectF(x, midY - Layout::appIconSize / 2, Layout::appIconSize, Layout::appIconSize)
                                    .adjusted(Layout::appIconDrawInset, Layout::appIconDrawInset,
                                              -Layout::appIconDrawInset, -Layout::appIconDrawInset);
        const MenuBarIconHandle icon = m_icons(app);
        if (icon && !icon->image.isNull()) {
            // A template's opaque pixels take the tint, drawn on whole points; other icons keep
            // their colours.
            const QRectF target = icon->isTemplate ? QRectF(iconRect.toAlignedRect()) : iconRect;
            painter.drawImage(target, preparedIcon(icon, target, dpr, tint));
        } else {
            drawFallbackIcon(painter, app.name, iconRect, tint);
        }
        painter.setPen(tint);
        painter.drawStaticText(QPointF(x + Layout::appIconSize + Layout::contentGap, midY - metrics.height() / 2),
                               preparedCount(item.countText, dpr));
        x += item.textWidth + Layout::appIconSize + Layout::contentGap;
        if (i + 1 < m_items.size())
            x += Layout::contentGap;
    }
    painter.restore();
}

QImage MenuBarBadgeView::render(qreal devicePixelRatio) const
{
    const QSizeF size = intrinsicContentSize();
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), size)); // clears the whole image first
    painter.end();
    return image;
}

} // namespace quaymark
