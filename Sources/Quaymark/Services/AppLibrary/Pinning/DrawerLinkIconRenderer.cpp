#include "Services/AppLibrary/Pinning/DrawerLinkIconRenderer.hpp"

#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Support/GraphemeText.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

bool isLinkTitleLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0085) || c == QChar(0x000B) ||
           c == QChar(0x000C);
}

QString linkIconStyleText(ShortcutIconStyle style)
{
    switch (style) {
    case ShortcutIconStyle::automatic:
        return QStringLiteral("automatic");
    case ShortcutIconStyle::custom:
        return QStringLiteral("custom");
    case ShortcutIconStyle::text:
        return QStringLiteral("text");
    }
    return QString();
}

} // namespace

DrawerLinkIconRenderer::DrawerLinkIconRenderer(Sources sources) : m_sources(std::move(sources)), m_cache(kCacheLimit) {}

QString DrawerLinkIconRenderer::cacheKey(const ShortcutItem& shortcut, std::optional<bool> trashFull)
{
    const QStringList parts{
        DrawerLinkApp::uuidString(shortcut.id),
        shortcut.title,
        shortcut.value,
        linkIconStyleText(shortcut.resolvedIconStyle()),
        shortcut.iconImagePath.value_or(QString()),
        shortcut.defaultIconImagePath.value_or(QString()),
        shortcut.textIcon ? shortcut.textIcon->text + u'|' + shortcut.textIcon->color : QString(),
        trashFull ? (*trashFull ? QStringLiteral("full") : QStringLiteral("empty")) : QString(),
    };
    return parts.join(QChar(0x001F));
}

ShortcutTextIcon DrawerLinkIconRenderer::fallbackTextIcon(const ShortcutItem& shortcut)
{
    qsizetype start = 0;
    while (start < shortcut.title.size() && shortcut.title[start].isSpace() && !isLinkTitleLineBreak(shortcut.title[start]))
        ++start;
    return ShortcutTextIcon{firstGraphemes(shortcut.title.mid(start), 1), fallbackColor};
}

QImage DrawerLinkIconRenderer::drawTextIcon(const ShortcutTextIcon& icon, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = QColor(u'#' + icon.color);
    if (!color.isValid())
        color = QColor(u'#' + fallbackColor);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, side, side), side * kCornerFraction, side * kCornerFraction);
    painter.fillPath(square, color);
    QFont font;
    font.setPixelSize(int(side * 0.5));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, icon.text);
    return image;
}

QImage DrawerLinkIconRenderer::image(const ShortcutItem& shortcut)
{
    const bool trash = DrawerLinkApp::isTrashLink(shortcut);
    const std::optional<bool> full = trash ? std::optional<bool>(m_sources.trashIsFull && m_sources.trashIsFull()) : std::nullopt;
    const QString key = cacheKey(shortcut, full);
    if (const QImage* cached = m_cache.object(key))
        return *cached;

    std::optional<QImage> source;
    if (trash) {
        if (m_sources.trashImage)
            source = m_sources.trashImage(*full);
    } else if (m_sources.configuredImage) {
        source = m_sources.configuredImage(shortcut);
    }
    if (!source || source->isNull()) {
        const ShortcutTextIcon text = fallbackTextIcon(shortcut);
        source = m_sources.textIcon ? m_sources.textIcon(text) : drawTextIcon(text);
    }

    QImage image(kCanvasSide, kCanvasSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double side = kSquareFraction * kCanvasSide;
        const QRectF square((kCanvasSide - side) / 2, (kCanvasSide - side) / 2, side, side);
        QPainterPath clip;
        clip.addRoundedRect(square, kCornerFraction * side, kCornerFraction * side);
        painter.setClipPath(clip);
        painter.drawImage(square, *source);
    }
    ++m_renders;
    m_cache.insert(key, new QImage(image), 1);
    return image;
}

} // namespace quaymark
