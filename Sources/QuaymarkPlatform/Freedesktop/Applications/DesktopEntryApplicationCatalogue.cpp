#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"

#include "Freedesktop/Applications/GnomeApplicationState.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace quaymark::platform {

namespace {

const QLatin1String desktopSuffix(".desktop");

QDateTime catalogueDate(const struct statx_timestamp& stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, Qt::UTC);
}

struct CatalogueFolderCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// The entry of a file the walk takes, from its facts.
ApplicationCatalogueEntry catalogueEntry(QString path, QString id, const struct statx& facts)
{
    ApplicationCatalogueEntry entry;
    entry.path = std::move(path);
    entry.entryID = std::move(id);
    if (facts.stx_mask & STATX_MTIME)
        entry.modifiedAt = catalogueDate(facts.stx_mtime);
    if ((facts.stx_mask & STATX_BTIME) && facts.stx_btime.tv_sec > 0)
        entry.addedAt = catalogueDate(facts.stx_btime);
    return entry;
}

struct CatalogueWalk {
    QList<ApplicationCatalogueEntry>& found;
    QSet<QString>& seenIDs;
    QSet<QString>& rootFolders;   // the folders right below a root
    QStringList& rootIDPrefixes;  // the id prefixes of their entries

    // One folder below a root; `prefix` is the id prefix of its subfolder ("kde-").
    void folder(const QByteArray& path, const QString& prefix, int depth)
    {
        std::unique_ptr<DIR, CatalogueFolderCloser> directory(opendir(path.constData()));
        if (!directory)
            return;
        // Names sorted, so the scan order does not hang on the file system's.
        QList<QByteArray> names;
        while (const dirent* item = readdir(directory.get())) {
            // Hidden files and folders (and "." and "..") are left out.
            if (item->d_name[0] != '.')
                names << QByteArray(item->d_name);
        }
        std::sort(names.begin(), names.end());
        found.reserve(std::min<qsizetype>(found.size() + names.size(), DesktopEntryApplicationCatalogue::maximumEntries));
        // '/' is never part of a longer UTF-8 sequence: the folder's text and a name's text make the item's.
        const QString folderText = NativePath::fromNative(path) + u'/';
        // Names are looked up in the open folder: no walk of the whole path for each.
        const int folderFd = dirfd(directory.get());
        for (const QByteArray& name : names) {
            if (found.size() >= DesktopEntryApplicationCatalogue::maximumEntries)
                return;
            struct statx facts {};
            // A link is followed to what it names; a dangling one has no facts and is skipped.
            if (statx(folderFd, name.constData(), 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &facts) != 0)
                continue;
            if (S_ISDIR(facts.stx_mode)) {
                if (depth == 0) {
                    rootFolders.insert(folderText + NativePath::fromNative(name));
                    rootIDPrefixes << NativePath::fromNative(name) + u'-';
                }
                struct stat own {};
                // Linked folders are not entered: a link could lead back up.
                if (depth < DesktopEntryApplicationCatalogue::maximumFolderDepth
                    && fstatat(folderFd, name.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(own.st_mode))
                    folder(path + '/' + name, prefix + NativePath::fromNative(name) + u'-', depth + 1);
                continue;
            }
            if (!S_ISREG(facts.stx_mode) || !name.endsWith(".desktop"))
                continue;
            QString fileName = NativePath::fromNative(name);
            QString id = prefix.isEmpty() ? fileName : prefix + fileName;
            if (seenIDs.contains(id))
                continue;
            seenIDs.insert(id);
            found.append(catalogueEntry(folderText + fileName, std::move(id), facts));
        }
    }
};

// The file directly in a root as a walk takes it; none when the walk would not (a folder, another
// kind of file, no desktop file, missing).
std::optional<ApplicationCatalogueEntry> catalogueRootEntry(const QString& root, const QString& name, bool* isFolder)
{
    QString path = root + u'/' + name;
    struct statx facts {};
    if (statx(AT_FDCWD, NativePath::toNative(path).constData(), 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &facts) != 0)
        return std::nullopt;
    if (S_ISDIR(facts.stx_mode))
        *isFolder = true;
    if (!S_ISREG(facts.stx_mode) || !name.endsWith(desktopSuffix))
        return std::nullopt;
    return catalogueEntry(std::move(path), name, facts);
}

// The walk's order within one root: the path's folders and name one after another, each by its bytes.
bool catalogueRelativeBefore(QStringView a, QStringView b)
{
    const QByteArray left = NativePath::toNative(a);
    const QByteArray right = NativePath::toNative(b);
    const QList<QByteArray> leftParts = left.split('/');
    const QList<QByteArray> rightParts = right.split('/');
    return std::lexicographical_compare(leftParts.begin(), leftParts.end(), rightParts.begin(), rightParts.end());
}

QStringList catalogueSplitEnvironment(const char* name, const QString& fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = fallback;
    return value.split(u':', Qt::SkipEmptyParts);
}

QString catalogueDataHome()
{
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    return home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home;
}

} // namespace

DesktopEntryApplicationCatalogue::DesktopEntryApplicationCatalogue(Options options)
    : m_options(std::move(options)), m_index(std::make_shared<LiveDesktopEntryIndex>(m_options.locales))
{
    for (QString& root : m_options.roots)
        root = QDir::cleanPath(root);
    m_options.roots.removeDuplicates();
    for (const QString& root : std::as_const(m_options.roots))
        for (const QString& other : std::as_const(m_options.roots))
            if (root != other && (other == u"/" || root.startsWith(other + u'/')))
                m_rootsNested = true;
}

int DesktopEntryApplicationCatalogue::rootIndexOf(const QString& path) const
{
    for (qsizetype i = 0; i < m_options.roots.size(); ++i) {
        const QString& root = m_options.roots.at(i);
        if (path.size() > root.size() && path.startsWith(root) && path.at(root.size()) == u'/')
            return int(i);
    }
    return -1;
}

QStringList DesktopEntryApplicationCatalogue::applicationFoldersFromEnvironment()
{
    QStringList folders{catalogueDataHome() + QStringLiteral("/applications")};
    for (const QString& data : catalogueSplitEnvironment("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << data + QStringLiteral("/applications");
    return folders;
}

DesktopEntryApplicationCatalogue::Options DesktopEntryApplicationCatalogue::optionsFromEnvironment(const QStringList& firstRoots)
{
    Options options;
    options.roots = firstRoots + applicationFoldersFromEnvironment();
    options.locales = x11_desktop_entries::localeCandidates(QLocale().name());
    options.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    options.searchFolders = x11_desktop_entries::searchFoldersFromEnvironment();
    options.applicationStatePath = gnome_application_state::pathIn(catalogueDataHome());
    return options;
}

QList<ApplicationCatalogueEntry> DesktopEntryApplicationCatalogue::entries() const
{
    QList<ApplicationCatalogueEntry> found;
    QSet<QString> seenIDs;
    RootFolders folders;
    CatalogueWalk walk{found, seenIDs, folders.paths, folders.idPrefixes};
    for (const QString& root : m_options.roots)
        walk.folder(NativePath::toNative(root), QString(), 0);
    folders.walked = true;
    {
        const std::lock_guard lock(m_rootFoldersLock);
        m_rootFolders = std::move(folders);
    }
    m_index->follow(found);
    addLastUse(found);
    return found;
}

void DesktopEntryApplicationCatalogue::addLastUse(QList<ApplicationCatalogueEntry>& found) const
{
    if (m_options.applicationStatePath.isEmpty())
        return;
    const QHash<QString, QDateTime> lastSeen = gnome_application_state::read(m_options.applicationStatePath);
    if (!lastSeen.isEmpty())
        for (ApplicationCatalogueEntry& entry : found)
            if (const auto date = lastSeen.constFind(entry.entryID); date != lastSeen.constEnd())
                entry.lastUsedAt = *date;
}

QList<ApplicationCatalogueEntry> DesktopEntryApplicationCatalogue::entriesAfterChanges(
    const QList<ApplicationCatalogueEntry>& before, const QStringList& changedPaths) const
{
    if (m_rootsNested || before.size() >= maximumEntries)
        return entries();
    RootFolders folders;
    {
        const std::lock_guard lock(m_rootFoldersLock);
        folders = m_rootFolders;
    }
    if (!folders.walked)
        return entries();
    // The ids whose files changed; each is decided again over the roots.
    QSet<QString> ids;
    for (const QString& path : changedPaths) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString name = path.mid(slash + 1);
        const int root = slash < 0 ? -1 : int(m_options.roots.indexOf(path.left(slash)));
        if (root < 0 || name.isEmpty() || folders.paths.contains(path))
            return entries();
        if (name.startsWith(u'.'))
            continue;
        bool isFolder = false;
        catalogueRootEntry(m_options.roots.at(root), name, &isFolder);
        if (isFolder)
            return entries();
        if (!name.endsWith(desktopSuffix))
            continue;
        for (const QString& prefix : std::as_const(folders.idPrefixes))
            if (name.startsWith(prefix))
                return entries();
        ids.insert(name);
    }
    QList<ApplicationCatalogueEntry> found;
    found.reserve(before.size() + ids.size());
    // Few ids: each entry's is compared with them in turn, not hashed.
    const QStringList changedIDs(ids.cbegin(), ids.cend());
    const auto changedID = [&](const QString& id) {
        if (changedIDs.size() > 8)
            return ids.contains(id);
        return std::any_of(changedIDs.cbegin(), changedIDs.cend(), [&](const QString& changed) { return changed == id; });
    };
    for (const ApplicationCatalogueEntry& entry : before)
        if (!changedID(entry.entryID)) {
            found.append(entry);
            found.back().lastUsedAt.reset();
        }
    // The first root that has the id's file wins; its place is the walk's.
    const auto walkBefore = [this](const ApplicationCatalogueEntry& a, int aRoot, const ApplicationCatalogueEntry& b, int bRoot) {
        if (aRoot != bRoot)
            return aRoot < bRoot;
        const qsizetype from = m_options.roots.at(aRoot).size() + 1;
        return catalogueRelativeBefore(QStringView(a.path).sliced(from), QStringView(b.path).sliced(from));
    };
    for (const QString& id : std::as_const(ids)) {
        for (int root = 0; root < int(m_options.roots.size()); ++root) {
            bool isFolder = false;
            std::optional<ApplicationCatalogueEntry> entry = catalogueRootEntry(m_options.roots.at(root), id, &isFolder);
            if (!entry)
                continue;
            const auto at = std::lower_bound(found.begin(), found.end(), *entry,
                                             [&](const ApplicationCatalogueEntry& listed, const ApplicationCatalogueEntry& made) {
                                                 return walkBefore(listed, rootIndexOf(listed.path), made, root);
                                             });
            found.insert(at, std::move(*entry));
            break;
        }
    }
    if (found.size() > maximumEntries)
        return entries();
    m_index->follow(found);
    addLastUse(found);
    return found;
}

std::optional<ApplicationCatalogueFacts> DesktopEntryApplicationCatalogue::facts(const ApplicationCatalogueEntry& entry) const
{
    std::optional<X11DesktopEntry> readNow;
    const X11DesktopEntry* parsed = m_index->entryHere(entry, readNow);
    if (!parsed || parsed->noDisplay || !x11_desktop_entries::isShownIn(*parsed, m_options.currentDesktops)
        || !x11_desktop_entries::tryExecIsPresent(parsed->tryExec, m_options.searchFolders))
        return std::nullopt;
    ApplicationCatalogueFacts facts;
    const QString stem = entry.entryID.endsWith(desktopSuffix) ? entry.entryID.chopped(desktopSuffix.size()) : entry.entryID;
    if (!stem.isEmpty())
        facts.identifier = stem;
    facts.displayName = parsed->name;
    facts.untranslatedName = parsed->untranslatedName;
    facts.genericName = parsed->genericName;
    facts.keywords = parsed->keywords;
    facts.categories = parsed->categories;
    facts.executableName = x11_desktop_entries::execProgram(parsed->exec);
    facts.icon = parsed->icon;
    return facts;
}

} // namespace quaymark::platform
