#include "Services/Finder/FinderFolderListing.hpp"

#include "Files/DirectoryListing.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Foundation/ConcurrentWork.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Finder/Tags/FinderUserTags.hpp"
#include "Foundation/NativePath.hpp"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <vector>
#include <sys/stat.h>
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

// Entries read as one run, and the pool threads that read runs beside the caller.
constexpr qsizetype kEntriesPerChunk = 512;
constexpr int kListingHelpers = 3;

// One run of a folder's entries as items, with their names' sort keys.
struct ListedChunk {
    std::vector<FinderDrawerFileItem> items;
    std::vector<QCollatorSortKey> keys;
    // The items' indices in listing order.
    std::vector<int> order;
};

// Folders first, then by name.
bool listedBefore(const FinderDrawerFileItem& a, const QCollatorSortKey& aKey, const FinderDrawerFileItem& b,
                  const QCollatorSortKey& bKey)
{
    if (a.isDirectory != b.isDirectory)
        return a.isDirectory;
    return aKey.compare(bKey) < 0;
}

struct ListedPosition {
    int chunk = 0;
    int index = 0;
};

ListedChunk listChunk(const platform::OpenFolder& source, const QString& folder, const platform::FolderNames& names,
                      qsizetype first, qsizetype end, const QSet<QString>& hidden, bool showHiddenFiles)
{
    const QCollator collator = listingCollator();
    ListingKinds kinds;
    ListedChunk chunk;
    chunk.items.reserve(size_t(end - first));
    chunk.keys.reserve(size_t(end - first));
    for (qsizetype i = first; i < end; ++i) {
        const char* native = names.name(i);
        const QString name = NativePath::fromNative(native);
        if (FinderFolderListing::isHousekeepingFile(name))
            continue;
        const bool isHidden = native[0] == '.' || (!hidden.isEmpty() && hidden.contains(name));
        if (isHidden && !showHiddenFiles)
            continue;
        // The tag attribute comes with each entry, read from the open folder.
        std::optional<platform::DirectoryEntry> entry = source.entry(native, platform::ExtendedAttributes::tagsName);
        if (!entry)
            continue;
        entry->name = name;
        FinderDrawerFileItem& item = chunk.items.emplace_back(listedItem(folder, *entry, isHidden));
        if (entry->attribute)
            setListedTags(item, FinderUserTags::parse(*entry->attribute));
        item.kind = kinds.kind(item.name, item.isDirectory);
        chunk.keys.push_back(collator.sortKey(item.name));
    }
    chunk.order.resize(chunk.items.size());
    for (size_t i = 0; i < chunk.order.size(); ++i)
        chunk.order[i] = int(i);
    std::stable_sort(chunk.order.begin(), chunk.order.end(), [&chunk](int a, int b) {
        return listedBefore(chunk.items[size_t(a)], chunk.keys[size_t(a)], chunk.items[size_t(b)], chunk.keys[size_t(b)]);
    });
    return chunk;
}

} // namespace

QList<FinderDrawerFileItem> FinderFolderListing::contents(const QString& folderPath, bool showHiddenFiles,
                                                         qsizetype maximumItems)
{
    const QString folder = standardizedPath(folderPath);
    std::optional<platform::OpenFolder> opened = platform::OpenFolder::open(folder);
    if (!opened)
        return {};
    const platform::FolderNames names = opened->names(platform::DirectoryListing::kMaximumEntries);
    const QSet<QString> hidden = hiddenNames(folder);
    // The entries in runs of the kernel's order; a large folder's runs are read on pool threads
    // beside this one.
    const int chunkCount = int((names.size() + kEntriesPerChunk - 1) / kEntriesPerChunk);
    std::vector<ListedChunk> chunks(static_cast<size_t>(chunkCount));
    const platform::OpenFolder& source = *opened;
    forEachConcurrently(
        chunkCount,
        [&](int chunk) {
            const qsizetype first = qsizetype(chunk) * kEntriesPerChunk;
            chunks[size_t(chunk)] = listChunk(source, folder, names, first, std::min(names.size(), first + kEntriesPerChunk),
                                              hidden, showHiddenFiles);
        },
        kListingHelpers);
    // Each run came sorted (by position: the items themselves are large to move); merged here, the
    // earlier run first, so equal names keep the kernel's order.
    std::vector<ListedPosition> order;
    std::vector<size_t> bounds;
    order.reserve(size_t(names.size()));
    for (int chunk = 0; chunk < chunkCount; ++chunk) {
        bounds.push_back(order.size());
        for (const int index : chunks[size_t(chunk)].order)
            order.push_back(ListedPosition{chunk, index});
    }
    bounds.push_back(order.size());
    const auto item = [&chunks](ListedPosition at) -> FinderDrawerFileItem& { return chunks[size_t(at.chunk)].items[size_t(at.index)]; };
    const auto key = [&chunks](ListedPosition at) -> const QCollatorSortKey& { return chunks[size_t(at.chunk)].keys[size_t(at.index)]; };
    // On this thread: short merges are not worth waiting for pool threads.
    mergeSortedParts(order, std::move(bounds), [&](ListedPosition a, ListedPosition b) { return listedBefore(item(a), key(a), item(b), key(b)); },
                     0);
    QList<FinderDrawerFileItem> items;
    items.reserve(std::min(qsizetype(order.size()), maximumItems));
    for (const ListedPosition at : order) {
        if (items.size() >= maximumItems)
            break;
        items.append(std::move(item(at)));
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
        names.insert(NativePath::fromNative(line));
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
    if (path.isEmpty())
        return false;
    const QByteArray native = NativePath::toNative(path);
    struct stat status {};
    return ::stat(native.constData(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(native.constData(), R_OK) == 0;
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
