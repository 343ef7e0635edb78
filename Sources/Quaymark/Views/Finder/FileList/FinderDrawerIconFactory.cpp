#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Views/Finder/FileList/FinderDrawerMimeTypeIcon.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace quaymark {

namespace {

FinderDrawerIconFactory*& installedIconFactory()
{
    static FinderDrawerIconFactory* factory = nullptr;
    return factory;
}

constexpr double kTintAlpha = 0.85;
constexpr double kBadgeFraction = 0.34;
constexpr double kBadgeMinimumDiameter = 10;
constexpr double kBadgeAlpha = 0.96;
constexpr double kBadgeInsetFraction = 0.16;
constexpr double kBadgeProbePointSize = 16;
const QString kBadgeSymbol = QStringLiteral("arrow.up.forward");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QIcon themeIcon(const FinderDrawerFileItem& item)
{
    const QIcon icon = FinderDrawerMimeTypeIcon::iconForName(item.iconURL.toLocalFile(), item.isDirectory);
    if (!icon.isNull())
        return icon;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return {};
    // The style reads its standard icons from files on every call: kept once per style and kind.
    static QPointer<QStyle> heldStyle;
    static QIcon heldIcons[2];
    if (heldStyle != application->style()) {
        heldStyle = application->style();
        heldIcons[0] = heldStyle->standardIcon(QStyle::SP_FileIcon);
        heldIcons[1] = heldStyle->standardIcon(QStyle::SP_DirIcon);
    }
    return heldIcons[item.isDirectory ? 1 : 0];
}

// A plain page (or folder tab) when neither the theme nor the style has an icon.
void drawNeutralIcon(QPainter& painter, const QRectF& square, bool folder)
{
    const QRectF body = square.adjusted(square.width() * 0.15, square.height() * 0.1, -square.width() * 0.15, -square.height() * 0.1);
    painter.setPen(QPen(QColor(0x8E, 0x8E, 0x93), std::max(1.0, square.width() / 36)));
    painter.setBrush(folder ? QColor(0x7F, 0xB2, 0xE5) : QColor(0xF2, 0xF2, 0xF7));
    painter.drawRoundedRect(body, square.width() * 0.06, square.width() * 0.06);
}

} // namespace

FinderDrawerIconFactory::FinderDrawerIconFactory() : m_cache(kCacheLimit) {}

FinderDrawerIconFactory* FinderDrawerIconFactory::shared()
{
    return installedIconFactory();
}

void FinderDrawerIconFactory::installShared(FinderDrawerIconFactory* factory)
{
    installedIconFactory() = factory;
}

QString FinderDrawerIconFactory::key(const FinderDrawerFileItem& item, int pixelSize)
{
    return item.url.path() + QLatin1Char('|') + item.iconURL.path() + QLatin1Char('|') + flag(item.isDirectory) + QLatin1Char('|')
           + flag(item.isAlias) + QLatin1Char('|') + QString::number(item.labelNumber) + QLatin1Char('|')
           + QString::number(std::clamp(pixelSize, kMinimumPixelSize, kMaximumPixelSize));
}

std::optional<QColor> FinderDrawerIconFactory::labelColor(int labelNumber)
{
    const QColor color = FinderDrawerColorTags::labelColor(labelNumber);
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

QImage FinderDrawerIconFactory::icon(const FinderDrawerFileItem& item, int pixelSize)
{
    const int size = std::clamp(pixelSize, kMinimumPixelSize, kMaximumPixelSize);
    const QString itemKey = key(item, size);
    if (const QImage* cachedIcon = m_cache.object(itemKey))
        return *cachedIcon;
    QImage image = draw(item, size);
    ++m_drawn;
    m_cache.insert(itemKey, new QImage(image));
    return image;
}

QImage FinderDrawerIconFactory::draw(const FinderDrawerFileItem& item, int pixelSize) const
{
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, pixelSize, pixelSize);
    const QIcon icon = themeIcon(item);
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(QSize(pixelSize, pixelSize));
    if (pixmap.isNull())
        drawNeutralIcon(painter, square, item.isDirectory);
    else
        painter.drawPixmap(square, pixmap, QRectF(pixmap.rect()));
    if (item.isDirectory) {
        if (const auto color = labelColor(item.labelNumber)) {
            QColor tint = *color;
            tint.setAlphaF(kTintAlpha);
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(square, tint);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (item.isAlias)
        drawAliasBadge(painter, square);
    return image;
}

void FinderDrawerIconFactory::drawAliasBadge(QPainter& painter, const QRectF& rect)
{
    const double diameter = std::max(std::floor(std::min(rect.width(), rect.height()) * kBadgeFraction), kBadgeMinimumDiameter);
    const QRectF disc(rect.left(), rect.bottom() - diameter, diameter, diameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor white(Qt::white);
    white.setAlphaF(kBadgeAlpha);
    painter.setBrush(white);
    painter.drawEllipse(disc);
    if (QuaymarkIcons::image(kBadgeSymbol, kBadgeProbePointSize)) {
        const double inset = diameter * kBadgeInsetFraction;
        const auto arrow = QuaymarkIcons::tintedImage(kBadgeSymbol, diameter, Qt::black);
        const auto drawn = arrow ? arrow : QuaymarkIcons::image(kBadgeSymbol, diameter);
        if (drawn) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(disc.adjusted(inset, inset, -inset, -inset), *drawn);
        }
    }
    painter.restore();
}

} // namespace quaymark
