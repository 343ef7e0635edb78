#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include "Models/StandardizedPath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace quaymark {

namespace {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

bool isImportableImage(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

} // namespace

ShortcutIconStore::ShortcutIconStore(QString iconDirectory) : m_iconDirectory(std::move(iconDirectory)) {}

bool ShortcutIconStore::isManagedPath(const QString& path) const
{
    if (m_iconDirectory.isEmpty() || path.isEmpty())
        return false;
    return standardizedPath(path).startsWith(standardizedPath(m_iconDirectory) + QLatin1Char('/'));
}

std::optional<QString> ShortcutIconStore::importIcon(const QString& sourcePath, const QUuid& shortcutID, bool custom) const
{
    if (m_iconDirectory.isEmpty() || !isImportableImage(sourcePath))
        return std::nullopt;
    QDir folder(m_iconDirectory);
    if (!folder.mkpath(QStringLiteral(".")))
        return std::nullopt;
    const QString baseName =
        shortcutID.toString(QUuid::WithoutBraces).toUpper() + (custom ? QStringLiteral("-custom") : QStringLiteral("-default"));
    // One file per base name, whatever its extension.
    for (const QFileInfo& earlier : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (earlier.completeBaseName() == baseName)
            QFile::remove(earlier.filePath());
    }
    const QString extension = QFileInfo(sourcePath).suffix();
    const QString destination =
        folder.filePath(baseName + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("png") : extension));
    // QFile::copy never replaces an existing file; the earlier one is gone already.
    if (!QFile::copy(sourcePath, destination))
        return std::nullopt;
    return destination;
}

std::optional<QString> ShortcutIconStore::importIconIfNeeded(const QString& path, const QUuid& shortcutID, bool custom) const
{
    const QString text = trimmed(path);
    if (text.isEmpty())
        return std::nullopt;
    if (isManagedPath(text))
        return text;
    return importIcon(text, shortcutID, custom);
}

AppSettings ShortcutIconStore::migrateExternalIconPaths(AppSettings settings) const
{
    for (ShortcutItem& shortcut : settings.shortcuts) {
        if (!shortcut.iconImagePath)
            continue;
        const QString path = trimmed(*shortcut.iconImagePath);
        if (path.isEmpty())
            continue;
        std::optional<QString> moved = isManagedPath(path) ? std::optional(path) : importIcon(path, shortcut.id, false);
        if (!moved)
            continue;
        if (shortcut.defaultIconImagePath && *shortcut.defaultIconImagePath == *shortcut.iconImagePath)
            shortcut.defaultIconImagePath = *moved;
        shortcut.iconImagePath = *moved;
    }
    return settings;
}

} // namespace quaymark
