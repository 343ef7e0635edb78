#include "Support/Settings/SettingsMenuBarBadgePreview.hpp"

#include "Support/Apps/MenuBarBadgeLayout.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

constexpr double kHeight = 34;
constexpr double kPadding = 10;
constexpr double kGroupSpacing = 6;
constexpr double kItemSpacing = 4;
constexpr double kIconFrame = 17;
constexpr double kSeparatorWidth = 1 + 2; // 1 point with 1 point either side

QFont countFont(const QFont&)
{
    return QuaymarkFont::system(13);
}

} // namespace

SettingsMenuBarBadgePreview::SettingsMenuBarBadgePreview(QList<RunningAppInfo> apps, bool showsAppBadges,
                                                         IconResolver resolver, QWidget* parent)
    : QWidget(parent), m_apps(std::move(apps)), m_showsAppBadges(showsAppBadges), m_resolver(std::move(resolver))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QuaymarkL10n::string("settings.badges.preview.accessibility", "Combined app badge preview"));
    rebuild();
}

void SettingsMenuBarBadgePreview::setApps(QList<RunningAppInfo> apps)
{
    m_apps = std::move(apps);
    rebuild();
}

void SettingsMenuBarBadgePreview::setShowsAppBadges(bool shows)
{
    m_showsAppBadges = shows;
    rebuild();
}

QList<RunningAppInfo> SettingsMenuBarBadgePreview::badgeApps(const QList<RunningAppInfo>& apps)
{
    return MenuBarBadgeLayout::shownApps(apps);
}

QString SettingsMenuBarBadgePreview::countText(int count)
{
    return MenuBarBadgeLayout::countText(count);
}

void SettingsMenuBarBadgePreview::rebuild()
{
    m_items.clear();
    if (m_showsAppBadges) {
        const auto apps = badgeApps(m_apps);
        if (apps.isEmpty()) {
            const QLocale locale = QuaymarkL10n::table().locale();
            m_items.append({QString(), std::nullopt, QStringLiteral("message.fill"), locale.toString(1)});
            m_items.append({QString(), std::nullopt, QStringLiteral("sparkles"), locale.toString(1)});
        } else {
            for (const auto& app : apps) {
                std::optional<QIcon> icon = m_resolver ? m_resolver(app) : std::nullopt;
                if (icon && icon->isNull())
                    icon.reset();
                m_items.append({app.id, icon, QStringLiteral("app"), countText(app.notificationBadgeCount)});
            }
        }
    }
    updateGeometry();
    adjustSize();
    update();
}

QSize SettingsMenuBarBadgePreview::sizeHint() const
{
    const QFontMetricsF metrics(countFont(font()));
    double width = kPadding * 2 + 17; // the leading symbol
    if (m_showsAppBadges) {
        width += kGroupSpacing + kSeparatorWidth;
        for (const auto& item : m_items)
            width += kGroupSpacing + kIconFrame + kItemSpacing + metrics.horizontalAdvance(item.countText);
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void SettingsMenuBarBadgePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, 7, 7);
    p.setClipPath(clip);
    p.fillRect(bounds, Qt::black);

    const qreal dpr = devicePixelRatioF();
    const double midY = bounds.height() / 2;
    double x = kPadding;
    auto drawSymbol = [&](const QString& name, double pointSize, double frame) {
        const QPixmap icon = QuaymarkIcons::pixmap(name, pointSize, Qt::white, dpr);
        QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        size.scale(QSizeF(frame, frame), Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(QPointF(x + (frame - size.width()) / 2, midY - size.height() / 2), size), icon,
                     QRectF(icon.rect()));
        x += frame;
    };

    drawSymbol(QStringLiteral("rectangle.leftthird.inset.filled"), 17, 17);
    if (!m_showsAppBadges)
        return;
    x += kGroupSpacing + 1;
    QColor separator(Qt::white);
    separator.setAlphaF(0.72f);
    p.fillRect(QRectF(x, midY - 7.5, 1, 15), separator);
    x += 2;

    const QFont font = countFont(this->font());
    const QFontMetricsF metrics(font);
    p.setFont(font);
    for (const auto& item : m_items) {
        x += kGroupSpacing;
        if (item.icon) {
            // Template icons take the white foreground; colour icons keep their own.
            QPixmap pixmap = item.icon->pixmap(QSize(17, 17), dpr);
            if (item.icon->isMask()) {
                QImage image = pixmap.toImage();
                pixmap = QPixmap::fromImage(QuaymarkIcons::tinted(image, Qt::white));
                pixmap.setDevicePixelRatio(image.devicePixelRatio());
            }
            QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
            size.scale(QSizeF(kIconFrame, kIconFrame), Qt::KeepAspectRatio);
            p.drawPixmap(QRectF(QPointF(x + (kIconFrame - size.width()) / 2, midY - size.height() / 2), size), pixmap,
                         QRectF(pixmap.rect()));
            x += kIconFrame;
        } else {
            drawSymbol(item.symbolName, item.id.isEmpty() ? 16 : 17, kIconFrame);
        }
        x += kItemSpacing;
        p.setPen(Qt::white);
        const double w = metrics.horizontalAdvance(item.countText);
        p.drawText(QRectF(x, 0, w + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, item.countText);
        x += w;
    }
}

} // namespace quaymark
