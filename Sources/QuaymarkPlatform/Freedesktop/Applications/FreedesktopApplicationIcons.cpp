#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"

#include "X11/X11DesktopEntries.hpp"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>

namespace quaymark::platform {

namespace {

// The rectangle of a picture of the given size fitted, proportions kept, into a square, centred.
QRectF fittedIconRect(QSizeF size, int pixelSize)
{
    if (size.isEmpty())
        return QRectF(0, 0, pixelSize, pixelSize);
    size.scale(pixelSize, pixelSize, Qt::KeepAspectRatio);
    return QRectF((pixelSize - size.width()) / 2.0, (pixelSize - size.height()) / 2.0, size.width(), size.height());
}

QImage blankIconImage(int pixelSize)
{
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool isSvgIconFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) || path.endsWith(QStringLiteral(".svgz"), Qt::CaseInsensitive);
}

} // namespace

FreedesktopApplicationIcons::FreedesktopApplicationIcons(QProcessEnvironment environment, FreedesktopIconThemeName::SettingReader reader,
                                                         const Clock& clock)
    : m_environment(std::move(environment))
    , m_reader(std::move(reader))
    , m_clock(&clock)
{
}

FreedesktopApplicationIcons::FreedesktopApplicationIcons(std::shared_ptr<FreedesktopIconTheme> theme)
    : m_theme(std::move(theme))
{
    std::call_once(m_themeOnce, [] {});
}

std::shared_ptr<FreedesktopApplicationIcons> FreedesktopApplicationIcons::fromEnvironment()
{
    return std::make_shared<FreedesktopApplicationIcons>(QProcessEnvironment::systemEnvironment(),
                                                         FreedesktopIconThemeName::readWithGsettings);
}

const FreedesktopIconTheme& FreedesktopApplicationIcons::theme() const
{
    std::call_once(m_themeOnce, [this] {
        m_theme = std::make_shared<FreedesktopIconTheme>(IconThemeSearchPaths::of(m_environment),
                                                         FreedesktopIconThemeName::current(m_environment, m_reader), *m_clock);
    });
    return *m_theme;
}

std::optional<QString> FreedesktopApplicationIcons::entryIconName(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > X11DesktopEntryIndex::maximumEntryFileBytes)
        return std::nullopt;
    const QByteArray contents = file.read(X11DesktopEntryIndex::maximumEntryFileBytes);
    const std::optional<X11DesktopEntry> entry = x11_desktop_entries::parse(QFileInfo(entryPath).fileName(), entryPath, contents, {});
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    return entry->icon;
}

std::optional<QString> FreedesktopApplicationIcons::iconFile(const QString& applicationPath, int pointSize, int scale) const
{
    const std::optional<QString> name = entryIconName(applicationPath);
    if (!name)
        return std::nullopt;
    return theme().lookup(*name, pointSize, scale);
}

std::optional<QString> FreedesktopApplicationIcons::themeIconFile(const QString& iconName, int pointSize, int scale) const
{
    if (iconName.isEmpty())
        return std::nullopt;
    return theme().lookup(iconName, pointSize, scale);
}

QImage FreedesktopApplicationIcons::render(const QString& iconFile, int pixelSize) const
{
    if (pixelSize <= 0 || pixelSize > kMaximumPixelSize)
        return {};
    const QFileInfo info(iconFile);
    if (!info.isFile() || info.size() > kMaximumIconFileBytes)
        return {};
    if (isSvgIconFile(iconFile)) {
        QSvgRenderer renderer(iconFile);
        if (!renderer.isValid())
            return {};
        QImage image = blankIconImage(pixelSize);
        QPainter painter(&image);
        renderer.render(&painter, fittedIconRect(renderer.defaultSize(), pixelSize));
        return image;
    }
    QImageReader reader(iconFile);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaximumPixelSize || size.height() > kMaximumPixelSize))
        reader.setScaledSize(size.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QImage image = blankIconImage(pixelSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedIconRect(picture.size(), pixelSize), picture);
    return image;
}

QImage FreedesktopApplicationIcons::genericIcon(int pixelSize) const
{
    const int points = std::max(1, pixelSize / 2);
    if (const std::optional<QString> file = theme().lookup(QString::fromLatin1(kGenericIconName), points, 2)) {
        QImage image = render(*file, pixelSize);
        if (!image.isNull())
            return image;
    }
    return placeholderIcon(pixelSize);
}

QImage FreedesktopApplicationIcons::placeholderIcon(int pixelSize)
{
    QImage image = blankIconImage(std::max(1, pixelSize));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = image.width() * 0.1;
    const QRectF square = QRectF(image.rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(square, square.width() * 0.22, square.width() * 0.22);
    painter.fillPath(path, QColor(0x9a, 0xa0, 0xa6));
    return image;
}

} // namespace quaymark::platform
