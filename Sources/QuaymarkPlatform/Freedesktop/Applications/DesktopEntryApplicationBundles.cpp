#include "Freedesktop/Applications/DesktopEntryApplicationBundles.hpp"

#include "X11/X11DesktopEntries.hpp"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace quaymark::platform {

DesktopEntryApplicationBundles::DesktopEntryApplicationBundles(QStringList locales)
    : m_locales(std::move(locales))
{
}

QStringList DesktopEntryApplicationBundles::localesFromEnvironment()
{
    return x11_desktop_entries::localeCandidates(QLocale().name());
}

std::optional<BundleMetadata> DesktopEntryApplicationBundles::metadataOfEntry(const QString& path,
                                                                              const QByteArray& contents,
                                                                              const QStringList& locales)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString id = info.fileName();
    const std::optional<X11DesktopEntry> entry = x11_desktop_entries::parse(id, path, contents, locales);
    if (!entry)
        return std::nullopt;
    BundleMetadata metadata;
    metadata.bundleIdentifier = info.completeBaseName();
    if (!entry->name.isEmpty())
        metadata.displayName = entry->name;
    if (!entry->untranslatedName.isEmpty())
        metadata.bundleName = entry->untranslatedName;
    return metadata;
}

std::optional<BundleMetadata> DesktopEntryApplicationBundles::metadata(const QString& bundlePath) const
{
    const QFileInfo info(bundlePath);
    if (!info.isAbsolute() || info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QFile file(bundlePath);
    const QFileInfo target(info.canonicalFilePath());
    if (!target.isFile() || target.size() > X11DesktopEntryIndex::maximumEntryFileBytes ||
        !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray contents = file.read(X11DesktopEntryIndex::maximumEntryFileBytes + 1);
    if (contents.size() > X11DesktopEntryIndex::maximumEntryFileBytes)
        return std::nullopt;
    return metadataOfEntry(bundlePath, contents, m_locales);
}

} // namespace quaymark::platform
