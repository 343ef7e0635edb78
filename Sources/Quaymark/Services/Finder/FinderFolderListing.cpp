#include "Services/Finder/FinderFolderListing.hpp"

#include "Files/DirectoryListing.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Freedesktop/XdgUserDirectories.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Finder/Tags/FinderUserTags.hpp"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <vector>
#include <unistd.h>

namespace quaymark {

namespace {

// The MIME comments of one listing. Names match by extension, so names with the same text after
// their first dot share one look-up (a folder of photos asks the database once); names without a
// dot (a "Makefile") are each looked up.
class ListingKinds {
public:
    QString kind(const QString& name, bool isDirectory)
    {
        if (isDirectory) {
            if (m_folderKind.isNull())
                m_folderKind = m_database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
            return m_folderKind;
        }
        const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
        const QString key = dot < 0 ? QString() : name.sliced(dot).toLower();
        if (!key.isEmpty())
            if (const auto found = m_bySuffix.constFind(key); found != m_bySuffix.cend())
                return *found;
        const QString comment = m_database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        if (!key.isEmpty() && m_bySuffix.size() < kMaximumCachedKinds)
            m_bySuffix.insert(key, comment);
        return comment;
    }

private:
    // Distinct extensions remembered during one listing.
    static constexpr qsizetype kMaximumCachedKinds = 512;
    QMimeDatabase m_database;
    QString m_folderKind;
    QHash<QString, QString> m_bySuffix;
};

QCollator listingCollator()
{
    // The C locale compares code points only; names still sort as people read numbers.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The item of one entry without the fields that cost a look-up (kind, tags).
FinderDrawerFileItem listedItem(const QString& folderPath, const platform::DirectoryEntry& entry, bool isHidden)
{
    FinderDrawerFileItem item;
    item.id = folderPath == QLatin1String("/") ? folderPath + entry.name : folderPath + QLatin1Char('/') + entry.name;
    item.name = entry.name;
    item.url = QUrl::fromLocalFile(item.id);
    item.isAlias = entry.isSymbolicLink;
    item.isHidden = isHidden;
    if (entry.linkTarget)
        item.targetURL = QUrl::fromLocalFile(*entry.linkTarget);
    item.iconURL = item.targetURL.value_or(item.url);
    item.isDirectory = entry.isDirectory
                       || (entry.linkTarget && entry.linkTargetIsDirectory && FinderFolderListing::isUsableDirectory(*entry.linkTarget));
    if (!item.isDirectory)
        item.fileSize = entry.size;
    item.createdAt = entry.createdAt;
    item.modifiedAt = entry.modifiedAt;
    item.lastOpenedAt = entry.accessedAt;
    return item;
}

void setListedTags(FinderDrawerFileItem& item, const QList<FinderUserTag>& tags)
{
    item.tagNames = FinderUserTags::names(tags);
    item.labelNumber = FinderUserTags::labelNumber(tags);
}

void completeItem(FinderDrawerFileItem& item, ListingKinds& kinds)
{
    setListedTags(item, FinderUserTags::read(item.id));
    item.kind = kinds.kind(item.name, item.isDirectory);
}

} // namespace

QList<FinderDrawerFileItem> FinderFolderListing::contents(const QString& folderPath, bool showHiddenFiles,
                                                         qsizetype maximumItems)
{
    const QString folder = standardizedPath(folderPath);
    // The tag attribute comes with each entry, read from the open folder.
    const std::optional<QList<platform::DirectoryEntry>> entries =
        platform::DirectoryListing::list(folder, platform::DirectoryListing::kMaximumEntries, platform::ExtendedAttributes::tagsName);
    if (!entries)
        return {};
    const QSet<QString> hidden = hiddenNames(folder);
    const QCollator collator = listingCollator();
    std::vector<FinderDrawerFileItem> listed;
    std::vector<QCollatorSortKey> keys;
    listed.reserve(size_t(entries->size()));
    keys.reserve(size_t(entries->size()));
    for (const platform::DirectoryEntry& entry : *entries) {
        if (isHousekeepingFile(entry.name))
            continue;
        const bool isHidden = entry.name.startsWith(QLatin1Char('.')) || hidden.contains(entry.name);
        if (isHidden && !showHiddenFiles)
            continue;
        listed.push_back(listedItem(folder, entry, isHidden));
        if (entry.attribute)
            setListedTags(listed.back(), FinderUserTags::parse(*entry.attribute));
        keys.push_back(collator.sortKey(listed.back().name));
    }
    // Sorted by index: the items themselves are large to move.
    std::vector<qsizetype> order(listed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), [&listed, &keys](qsizetype a, qsizetype b) {
        if (listed[size_t(a)].isDirectory != listed[size_t(b)].isDirectory)
            return listed[size_t(a)].isDirectory;
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });
    ListingKinds kinds;
    QList<FinderDrawerFileItem> items;
    items.reserve(std::min(qsizetype(order.size()), maximumItems));
    for (const qsizetype index : order) {
        if (items.size() >= maximumItems)
            break;
        FinderDrawerFileItem& item = listed[size_t(index)];
        item.kind = kinds.kind(item.name, item.isDirectory);
        items.append(std::move(item));
    }
    return items;
}

QList<FinderDrawerFileItem> FinderFolderListing::fileItems(const QList<QUrl>& urls)
{
    QHash<QString, QSet<QString>> hiddenByFolder;
    ListingKinds kinds;
    QList<FinderDrawerFileItem> items;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = standardizedPath(url.toLocalFile());
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || path == QLatin1String("/"))
            continue;
        const QString folder = slash == 0 ? QStringLiteral("/") : path.first(slash);
        const std::optional<platform::DirectoryEntry> entry = platform::DirectoryListing::entry(path);
        if (!entry || isHousekeepingFile(entry->name))
            continue;
        auto hidden = hiddenByFolder.constFind(folder);
        if (hidden == hiddenByFolder.cend())
            hidden = hiddenByFolder.insert(folder, hiddenNames(folder));
        if (entry->name.startsWith(QLatin1Char('.')) || hidden->contains(entry->name))
            continue;
        FinderDrawerFileItem item = listedItem(folder, *entry, false);
        completeItem(item, kinds);
        items.append(std::move(item));
    }
    return items;
}

QSet<QString> FinderFolderListing::parseHiddenNames(const QByteArray& contents)
{
    QSet<QString> names;
    for (const QByteArray& wholeLine : contents.left(kMaximumHiddenFileBytes).split('\n')) {
        QByteArrayView line(wholeLine);
        if (names.size() >= kMaximumHiddenNames)
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.contains('/'))
            continue;
        names.insert(QString::fromUtf8(line));
    }
    return names;
}

QSet<QString> FinderFolderListing::hiddenNames(const QString& folderPath)
{
    const std::optional<QByteArray> contents =
        platform::XdgUserDirectories::readSmallFile(folderPath + QStringLiteral("/.hidden"), kMaximumHiddenFileBytes);
    return contents ? parseHiddenNames(*contents) : QSet<QString>{};
}

bool FinderFolderListing::isUsableDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

bool FinderFolderListing::isHousekeepingFile(const QString& name)
{
    if (name == QLatin1String(".DS_Store") || name == QLatin1String(".localized"))
        return true;
    for (const QLatin1String extension : {QLatin1String(".photoslibrary"), QLatin1String(".photolibrary"),
                                          QLatin1String(".musiclibrary")})
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace quaymark
