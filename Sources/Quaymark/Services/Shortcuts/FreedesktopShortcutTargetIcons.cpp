#include "Services/Shortcuts/FreedesktopShortcutTargetIcons.hpp"

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/System/Thumbnails.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quaymark {

FreedesktopShortcutTargetIcons::FreedesktopShortcutTargetIcons(Sources sources) : m_sources(std::move(sources)) {}

QStringList FreedesktopShortcutTargetIcons::themeNamesFor(const QString& path)
{
    const QFileInfo info(path);
    QStringList names;
    if (info.isDir()) {
        if (QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath()))
            names.append(QStringLiteral("user-home"));
        names << QStringLiteral("folder") << QStringLiteral("inode-directory");
        return names;
    }
    const QMimeDatabase database;
    const QMimeType type = info.exists() ? database.mimeTypeForFile(info) : database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        names << type.iconName() << type.genericIconName();
    names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

QImage FreedesktopShortcutTargetIcons::themed(const QStringList& names, int pixelSize) const
{
    if (!m_sources.icons)
        return {};
    const int points = std::max(1, pixelSize / 2);
    for (const QString& name : names)
        if (const std::optional<QString> file = m_sources.icons->themeIconFile(name, points, 2)) {
            QImage image = m_sources.icons->render(*file, pixelSize);
            if (!image.isNull())
                return image;
        }
    return {};
}

QImage FreedesktopShortcutTargetIcons::iconForFile(const QString& path, int pixelSize) const
{
    const QFileInfo info(path);
    if (info.isFile() && info.suffix() == QStringLiteral("desktop")) {
        if (m_sources.icons) {
            if (const std::optional<QString> file = m_sources.icons->iconFile(path, std::max(1, pixelSize / 2), 2)) {
                QImage image = m_sources.icons->render(*file, pixelSize);
                if (!image.isNull())
                    return image;
            }
            return m_sources.icons->genericIcon(pixelSize);
        }
        return platform::FreedesktopApplicationIcons::placeholderIcon(pixelSize);
    }
    if (!info.exists() && m_sources.bundleIcon) {
        QImage image = m_sources.bundleIcon(path);
        if (!image.isNull())
            return image;
    }
    if (info.isFile() && m_sources.thumbnails) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        if (type.name().startsWith(QStringLiteral("image/")))
            if (std::optional<QImage> thumbnail = m_sources.thumbnails->thumbnail(path, QSize(pixelSize, pixelSize)))
                if (!thumbnail->isNull())
                    return *thumbnail;
    }
    QImage image = themed(themeNamesFor(path), pixelSize);
    if (image.isNull())
        image = platform::FreedesktopApplicationIcons::placeholderIcon(pixelSize);
    return image;
}

std::optional<QString> FreedesktopShortcutTargetIcons::applicationForScheme(const QString& scheme) const
{
    if (!m_sources.bindings)
        return std::nullopt;
    return m_sources.bindings->defaultApplicationForScheme(scheme);
}

} // namespace quaymark
