#include "Services/ChromeFaviconReaderLookup.hpp"

#include <QDir>

namespace quaymark {

QStringList ChromeFaviconReaderLookup::profileFolders(const GenericTabIconContext&)
{
    QStringList folders;
    for (const QString& dataFolder : m_reader.dataFolders()) {
        const QDir data(dataFolder);
        for (const QString& profile : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders.append(QDir::cleanPath(data.filePath(profile)));
    }
    return folders;
}

QHash<QString, QByteArray> ChromeFaviconReaderLookup::iconDataByURL(const QStringList& urls, const GenericTabIconContext&, bool)
{
    return m_reader.faviconDataByURL(urls);
}

} // namespace quaymark
