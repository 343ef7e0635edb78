#include "Support/Style/QuickUtilityIcon.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

QImage utilityIconBackdrop()
{
    const QString directory = ResourceLocator::resourceDirectory();
    const QString path = directory.isEmpty() ? QString() : QDir(directory).filePath(QStringLiteral("TrashBackdrop.icns"));
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QImage image = QIcon(path).pixmap(QSize(QuickUtilityIcon::canvasSide, QuickUtilityIcon::canvasSide)).toImage();
        if (!image.isNull())
            return image;
    }
    // A plain application-style square: light, softly shaded, with the usual margin.
    QImage image(QuickUtilityIcon::canvasSide, QuickUtilityIcon::canvasSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(12, 12, 104, 104);
    QLinearGradient shade(square.topLeft(), square.bottomLeft());
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(1, QColor(232, 232, 237));
    QPainterPath path2;
    path2.addRoundedRect(square, 23, 23);
    p.fillPath(path2, shade);
    p.setPen(QPen(QColor(0, 0, 0, 30), 1));
    p.drawPath(path2);
    return image;
}

// The glyph as a mask at 64 points (2 pixels a point). The line icons draw outlines; the filled
// play symbol is drawn here as the solid, softly rounded triangle its name asks for.
std::optional<QImage> glyphMask(const QString& symbol)
{
    if (symbol != QStringLiteral("play.fill"))
        return QuaymarkIcons::tintedImage(symbol, 64, Qt::black, 2.0);
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(14, 8);
    triangle.lineTo(54, 32);
    triangle.lineTo(14, 56);
    triangle.closeSubpath();
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPath(triangle);
    return image;
}

} // namespace

namespace QuickUtilityIcon {

std::optional<QImage> make(const QString& symbol, const QColor& top, const QColor& bottom, double offsetX,
                           double glyphScale, double gradientAngle)
{
    const std::optional<QImage> glyph = glyphMask(symbol);
    if (!glyph || glyph->isNull())
        return std::nullopt;
    const QSizeF glyphSize = QSizeF(glyph->size()) / glyph->devicePixelRatio();

    // The glyph filled with the gradient, kept only where the glyph is.
    QImage tinted(glyph->size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(glyph->devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(QPointF(0, 0), *glyph);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const QRectF box(QPointF(0, 0), glyphSize);
        const double radians = gradientAngle * M_PI / 180.0;
        const QPointF half(std::cos(radians) * box.width() / 2, -std::sin(radians) * box.height() / 2);
        // An angle of -90 runs from the top edge down to the bottom one.
        QLinearGradient gradient(box.center() + half * -1, box.center() + half);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        p.fillRect(box, gradient);
    }

    QImage composite(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
    composite.fill(Qt::transparent);
    QPainter p(&composite);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The backdrop casts a faint shadow one point down; the glyph none.
    QImage shadow = utilityIconBackdrop();
    {
        QPainter s(&shadow);
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(shadow.rect(), QColor(0, 0, 0, int(255 * 0.16)));
    }
    p.drawImage(QRectF(0, 1, canvasSide, canvasSide), shadow);
    p.drawImage(QRectF(0, 0, canvasSide, canvasSide), utilityIconBackdrop());
    const double s = glyphScale * std::min(50 / glyphSize.height(), 72 / glyphSize.width());
    const QSizeF drawn(glyphSize.width() * s, glyphSize.height() * s);
    // The canvas has its origin at the top: the glyph is centred either way.
    p.drawImage(QRectF(QPointF(offsetX + 64 - drawn.width() / 2, 64 - drawn.height() / 2), drawn), tinted);
    p.end();
    return composite;
}

} // namespace QuickUtilityIcon

DrawerTitleIcon::DrawerTitleIcon(std::optional<QImage> image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
{
    setObjectName(QStringLiteral("drawerTitleIcon"));
    setFixedSize(26, 26);
    setAccessibleName({});
}

void DrawerTitleIcon::paintEvent(QPaintEvent*)
{
    if (!m_image || m_image->isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(2, 2, 22, 22);
    QPainterPath clip;
    clip.addRoundedRect(box, 4.84, 4.84);
    p.setClipPath(clip);
    p.drawImage(box, *m_image);
}

} // namespace quaymark
