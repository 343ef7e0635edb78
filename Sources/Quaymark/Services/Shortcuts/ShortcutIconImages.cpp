#include "Services/Shortcuts/ShortcutIconImages.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Shortcuts/ShortcutDragAppearance.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QUrl>

namespace quaymark {

namespace {

QString trimmedText(const QString& text)
{
    return text.trimmed();
}

qint64 kibibytesOf(const QImage& image)
{
    return std::max<qint64>(1, image.sizeInBytes() / 1024);
}

// The image with its size in points set to points × points.
QImage sized(QImage image, int points)
{
    if (points > 0 && !image.isNull())
        image.setDevicePixelRatio(static_cast<qreal>(image.width()) / points);
    return image;
}

std::optional<QImage> readIconFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int side = ShortcutIconImages::kDecodedIconSide;
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

ShortcutIconImages::ShortcutIconImages(std::shared_ptr<const ShortcutTargetIcons> targets) : m_targets(std::move(targets)) {}

QString ShortcutIconImages::pathKey(const QString& path)
{
    return standardizedPath(QUrl::fromLocalFile(path));
}

std::optional<QImage> ShortcutIconImages::image(const QString& path)
{
    if (trimmedText(path).isEmpty())
        return std::nullopt;
    const QString key = pathKey(path);
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_files.object(key))
            return *cached;
    }
    std::optional<QImage> loaded = readIconFile(key);
    if (!loaded)
        return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    m_files.insert(key, new QImage(*loaded), kibibytesOf(*loaded));
    return loaded;
}

bool ShortcutIconImages::hasImage(const QString& path) const
{
    const QMutexLocker lock(&m_mutex);
    return m_files.contains(pathKey(path));
}

void ShortcutIconImages::dropImage(const QString& path)
{
    const QMutexLocker lock(&m_mutex);
    m_files.remove(pathKey(path));
}

QImage ShortcutIconImages::normalizedIcon(const QString& path) const
{
    QImage source;
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("icns"))
        source = readIconFile(path).value_or(QImage());
    if (source.isNull() && m_targets)
        source = m_targets->iconForFile(path, ShortcutDragAppearance::kApplicationCanvas);
    if (source.isNull()) {
        source = QImage(kApplicationIconPixels, kApplicationIconPixels, QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
    }
    return ShortcutDragAppearance::of(source, ShortcutDragAppearance::kApplicationCanvas,
                                      ShortcutDragAppearance::kApplicationAlphaThreshold, kApplicationIconPixels)
        .image;
}

QImage ShortcutIconImages::appIcon(const QString& path, int points)
{
    const QString key = pathKey(path);
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_applications.object(key))
            return sized(*cached, points);
    }
    const QImage icon = normalizedIcon(key);
    const QMutexLocker lock(&m_mutex);
    m_applications.insert(key, new QImage(icon));
    return sized(icon, points);
}

bool ShortcutIconImages::hasDefaultImage(const QString& target) const
{
    const QMutexLocker lock(&m_mutex);
    return m_targetImages.contains(trimmedText(target));
}

std::optional<QImage> ShortcutIconImages::defaultImage(const QString& target)
{
    const QString text = trimmedText(target);
    if (text.isEmpty())
        return std::nullopt;
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_targetImages.object(text))
            return *cached;
    }
    const QString expanded = expandingLeadingTilde(text, QDir::homePath());
    QUrl url;
    if (expanded.startsWith(u'/'))
        url = QUrl::fromLocalFile(expanded);
    else if (const std::optional<QUrl> web = ShortcutKinds::webURL(text))
        url = *web;
    else
        url = QUrl(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;

    std::optional<QImage> image;
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
    if (url.isLocalFile()) {
        image = appIcon(url.toLocalFile(), kTargetIconPoints);
    } else if (!web && !scheme.isEmpty() && m_targets) {
        if (const std::optional<QString> handler = m_targets->applicationForScheme(scheme))
            image = appIcon(*handler, kTargetIconPoints);
    }
    if (!image)
        image = QuaymarkIcons::image(web ? QStringLiteral("globe") : QStringLiteral("link"), kGlyphPoints);
    if (!image)
        return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    m_targetImages.insert(text, new QImage(*image));
    return image;
}

std::optional<QImage> ShortcutIconImages::configuredImage(const ShortcutItem& shortcut)
{
    switch (shortcut.resolvedIconStyle()) {
    case ShortcutIconStyle::custom:
        if (!shortcut.iconImagePath)
            return std::nullopt;
        return image(*shortcut.iconImagePath);
    case ShortcutIconStyle::text:
        return std::nullopt;
    case ShortcutIconStyle::automatic:
        if (shortcut.defaultIconImagePath)
            if (std::optional<QImage> supplied = image(*shortcut.defaultIconImagePath))
                return supplied;
        return defaultImage(shortcut.value);
    }
    return std::nullopt;
}

} // namespace quaymark
