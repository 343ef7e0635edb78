#include "Support/Shortcuts/ShortcutTextIconRenderer.hpp"

#include <QCache>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace quaymark::ShortcutTextIconRenderer {

namespace {

QCache<QString, QImage>& imageCache()
{
    static QCache<QString, QImage> cache(kCacheLimit);
    return cache;
}

std::optional<quint32> hexValue(const QString& text)
{
    const qsizetype start = text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (start >= text.size())
        return std::nullopt;
    quint64 value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        int nibble = -1;
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            nibble = c - u'0';
        else if (c >= u'a' && c <= u'f')
            nibble = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            nibble = c - u'A' + 10;
        if (nibble < 0)
            return std::nullopt;
        value = value * 16 + quint64(nibble);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return quint32(value);
}

} // namespace

QColor color(const QString& text)
{
    const quint32 value = hexValue(text).value_or(0x3274DF);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QFont fittedFont(const QString& normalizedText)
{
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::DemiBold);
    int size = kLargestFontSize;
    font.setPixelSize(size);
    while (QFontMetricsF(font).horizontalAdvance(normalizedText) > kWidestText && size > kSmallestFontSize) {
        --size;
        font.setPixelSize(size);
    }
    return font;
}

QString cacheKey(const ShortcutTextIcon& icon)
{
    return icon.color + QLatin1Char(':') + ShortcutTextIcon::normalizedText(icon.text);
}

int cachedCount()
{
    return int(imageCache().count());
}

QImage image(const ShortcutTextIcon& icon)
{
    const QString text = ShortcutTextIcon::normalizedText(icon.text);
    const QString key = icon.color + QLatin1Char(':') + text;
    QCache<QString, QImage>& cache = imageCache();
    if (const QImage* cached = cache.object(key))
        return *cached;

    QImage rendered(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
        QPainter painter(&rendered);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(0, 0, kSide, kSide), kCornerRadius, kCornerRadius);
        painter.fillPath(square, color(icon.color));
        if (!text.isEmpty()) {
            const QFont font = fittedFont(text);
            const QFontMetricsF metrics(font);
            const double width = metrics.horizontalAdvance(text);
            const double height = metrics.height();
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QPointF((kSide - width) / 2, (kSide - height) / 2 + metrics.ascent()), text);
        }
    }
    cache.setMaxCost(kCacheLimit);
    cache.insert(key, new QImage(rendered), 1);
    return rendered;
}

} // namespace quaymark::ShortcutTextIconRenderer
