#include "Support/Apps/AppIconView.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

namespace AppIconGeometry {

QString badgeText(int badgeCount)
{
    if (badgeCount < 1)
        return {};
    return badgeCount < 100 ? QString::number(badgeCount) : QStringLiteral("99+");
}

std::optional<AppIconBadgeLayout> badge(int badgeCount, double iconSize, double textWidth)
{
    if (badgeCount < 1)
        return std::nullopt;
    AppIconBadgeLayout layout;
    layout.text = badgeText(badgeCount);
    const double d = std::max(iconSize * 0.48, 17.0);
    layout.diameter = d;
    layout.fontSize = layout.text.size() < 3 ? std::max(d * 0.55, 10.0) : std::max(d * 0.45, 8.0);
    layout.horizontalPadding = layout.text.size() == 1 ? 0.0 : 4.0;
    layout.offset = std::max(iconSize * 0.15, 5.0);
    const double width = std::max(d, textWidth + 2 * layout.horizontalPadding);
    layout.frame = QRectF(iconSize + layout.offset - width, -layout.offset, width, d);
    return layout;
}

AppLockBadgeLayout lockBadge(double iconSize, double visibleScale)
{
    AppLockBadgeLayout layout;
    layout.visibleSide = iconSize * 0.82 * visibleScale;
    layout.diameter = std::max(static_cast<int>(std::round(layout.visibleSide * 0.42)), 15);
    layout.shift = 0.12 * layout.diameter - (iconSize - layout.visibleSide) / 2.0;
    const double d = layout.diameter;
    layout.frame = QRectF(iconSize - d + layout.shift, iconSize - d + layout.shift, d, d);
    return layout;
}

QRectF artwork(const QRectF& iconFrame, double visibleScale)
{
    const double side = iconFrame.width() * visibleScale;
    return QRectF(iconFrame.center().x() - side / 2, iconFrame.center().y() - side / 2, side, side);
}

} // namespace AppIconGeometry

namespace AppLockBadge {

const QImage& image(double diameter)
{
    static QHash<int, QImage> cache;
    const int key = static_cast<int>(diameter);
    auto it = cache.find(key);
    if (it != cache.end())
        return it.value();
    const double d = key;
    const qreal ratio = 2.0;
    QImage image(std::max(1, static_cast<int>(std::ceil(d * ratio))), std::max(1, static_cast<int>(std::ceil(d * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(r);
        const double inset = std::max(d * 0.06, 1.0);
        QColor disc;
        disc.setRgbF(0.16f, 0.16f, 0.16f, 1.0f);
        painter.setBrush(disc);
        painter.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
        const double symbol = d * 0.6;
        if (const auto lock = QuaymarkIcons::tintedImage(QStringLiteral("lock.fill"), symbol, Qt::white, ratio)) {
            const QSizeF size = lock->deviceIndependentSize();
            painter.drawImage(QPointF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2), *lock);
        }
    }
    return cache.insert(key, image).value();
}

} // namespace AppLockBadge

namespace AppIconPainter {

QFont badgeFont(double fontSize)
{
    return QuaymarkFont::system(fontSize, QFont::Bold);
}

// Where a picture made for the target's size in device pixels is drawn unscaled: a drawing scaled
// by a fraction of a pixel resamples each time, and the painting engine then splits it over threads.
std::optional<QPointF> exactPixmapTarget(const QPainter& painter, const QRectF& target, const QPixmap& image)
{
    // Logical to device pixels: the device's own ratio and a translation keep the grids in step.
    const QTransform transform = painter.combinedTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (transform.type() > QTransform::TxScale || !qFuzzyCompare(transform.m11(), ratio) || !qFuzzyCompare(transform.m22(), ratio)
        || !qFuzzyCompare(image.devicePixelRatio(), ratio))
        return std::nullopt;
    const QSizeF own = image.deviceIndependentSize();
    const qreal pixel = 1.0 / ratio;
    if (std::abs(own.width() - target.width()) > pixel || std::abs(own.height() - target.height()) > pixel)
        return std::nullopt;
    // The top left on the device's pixel grid, the picture's centre where the target's is.
    const auto snapped = [ratio](qreal logical, qreal offset) { return (std::round(logical * ratio + offset) - offset) / ratio; };
    return QPointF(snapped(target.center().x() - own.width() / 2, transform.dx()),
                   snapped(target.center().y() - own.height() / 2, transform.dy()));
}

void paintIcon(QPainter& painter, const QRectF& iconFrame, const std::optional<QPixmap>& image, double visibleScale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image && !image->isNull()) {
        // Fit, keeping the aspect ratio, into the artwork square.
        const QRectF square = AppIconGeometry::artwork(iconFrame, visibleScale);
        QSizeF size = image->deviceIndependentSize();
        size.scale(square.size(), Qt::KeepAspectRatio);
        const QRectF target(square.center().x() - size.width() / 2, square.center().y() - size.height() / 2, size.width(),
                            size.height());
        if (const auto exact = exactPixmapTarget(painter, target, *image))
            painter.drawPixmap(*exact, *image);
        else
            painter.drawPixmap(target, *image, QRectF(QPointF(0, 0), image->size()));
    } else {
        QPainterPath path;
        path.addRoundedRect(iconFrame, 7, 7);
        painter.fillPath(path, QuaymarkSystemColors::quaternaryLabel().resolve());
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // No "app" icon leaves the rounded square empty.
        if (const auto symbol = QuaymarkIcons::tintedImage(QStringLiteral("app"), 16, QuaymarkSystemColors::secondaryLabel().resolve(), ratio)) {
            const QSizeF size = symbol->deviceIndependentSize();
            painter.drawImage(QPointF(iconFrame.center().x() - size.width() / 2, iconFrame.center().y() - size.height() / 2), *symbol);
        }
    }
    painter.restore();
}

void paintBadge(QPainter& painter, const QRectF& iconFrame, int badgeCount)
{
    // The font size follows from the count alone; the width then from the text in that font.
    const auto sized = AppIconGeometry::badge(badgeCount, iconFrame.width(), 0);
    if (!sized)
        return;
    const QString text = sized->text;
    const double fontSize = sized->fontSize;
    const QFont font = badgeFont(fontSize);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const auto layout = AppIconGeometry::badge(badgeCount, iconFrame.width(), textWidth);
    const QRectF frame = layout->frame.translated(iconFrame.topLeft());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * 0.93);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    QColor red;
    red.setRgbF(1.0f, 59 / 255.0f, 48 / 255.0f, 1.0f);
    painter.fillPath(capsule, red);
    // The text may shrink to 0.7 of its size to fit the capsule.
    QFont drawn = font;
    const double room = frame.width() - 2 * layout->horizontalPadding;
    if (textWidth > room && textWidth > 0)
        drawn.setPointSizeF(QuaymarkFont::pointSizeFor(fontSize * std::max(0.7, room / textWidth)));
    painter.setFont(drawn);
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, text);
    painter.restore();
}

void paintLockBadge(QPainter& painter, const QRectF& iconFrame, double visibleScale)
{
    const auto layout = AppIconGeometry::lockBadge(iconFrame.width(), visibleScale);
    const QImage& image = AppLockBadge::image(layout.diameter);
    painter.drawImage(layout.frame.translated(iconFrame.topLeft()), image);
}

} // namespace AppIconPainter

AppIconView::AppIconView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppIconView::setImage(std::optional<QPixmap> image)
{
    m_image = std::move(image);
    update();
}

void AppIconView::setBadgeCount(int count)
{
    if (count == m_badgeCount)
        return;
    m_badgeCount = count;
    setAccessibleDescription(badgeAccessibilityLabel());
    update();
}

void AppIconView::setIconSize(double iconSize)
{
    m_iconSize = iconSize;
    changed();
}

void AppIconView::setVisibleScale(double scale)
{
    m_visibleScale = scale;
    changed();
}

void AppIconView::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    changed();
}

void AppIconView::changed()
{
    updateGeometry();
    update();
}

QMarginsF AppIconView::overhang() const
{
    // The badge's reach (the widest one, "99+"), the enlarged artwork and the lock badge.
    const double badgeReach = std::max(m_iconSize * 0.15, 5.0);
    const double artworkReach = std::max(0.0, (m_iconSize * m_visibleScale - m_iconSize) / 2);
    double lockReach = 0;
    if (m_locked)
        lockReach = std::max(0.0, AppIconGeometry::lockBadge(m_iconSize, m_visibleScale).shift);
    const double top = std::max(badgeReach, artworkReach);
    const double right = std::max({badgeReach, artworkReach, lockReach});
    const double bottom = std::max(artworkReach, lockReach);
    return QMarginsF(artworkReach, top, right, bottom);
}

QRectF AppIconView::iconFrame() const
{
    const QMarginsF m = overhang();
    return QRectF(std::ceil(m.left()), std::ceil(m.top()), m_iconSize, m_iconSize);
}

QSize AppIconView::sizeHint() const
{
    const QMarginsF m = overhang();
    return QSize(static_cast<int>(std::ceil(m.left()) + std::ceil(m_iconSize + m.right())),
                 static_cast<int>(std::ceil(m.top()) + std::ceil(m_iconSize + m.bottom())));
}

QString AppIconView::badgeAccessibilityLabel() const
{
    const QString text = AppIconGeometry::badgeText(m_badgeCount);
    if (text.isEmpty())
        return {};
    return QuaymarkL10n::format(QStringLiteral("accessibility.notificationCount"), QStringLiteral("Notification count: %@"), text);
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = iconFrame();
    AppIconPainter::paintIcon(painter, frame, m_image, m_visibleScale);
    AppIconPainter::paintBadge(painter, frame, m_badgeCount);
    if (m_locked)
        AppIconPainter::paintLockBadge(painter, frame, m_visibleScale);
}

} // namespace quaymark
