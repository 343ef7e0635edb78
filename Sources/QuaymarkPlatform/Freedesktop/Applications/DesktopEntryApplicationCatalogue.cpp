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

struct CatalogueWalk {
    QList<ApplicationCatalogueEntry>& found;
    QSet<QString>& seenIDs;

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
            ApplicationCatalogueEntry entry;
            entry.path = folderText + fileName;
            entry.entryID = std::move(id);
            if (facts.stx_mask & STATX_MTIME)
                entry.modifiedAt = catalogueDate(facts.stx_mtime);
            if ((facts.stx_mask & STATX_BTIME) && facts.stx_btime.tv_sec > 0)
                entry.addedAt = catalogueDate(facts.stx_btime);
            found.append(std::move(entry));
        }
    }
};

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
    CatalogueWalk walk{found, seenIDs};
    for (const QString& root : m_options.roots)
        walk.folder(NativePath::toNative(root), QString(), 0);
    m_index->follow(found);
    if (!m_options.applicationStatePath.isEmpty()) {
        const QHash<QString, QDateTime> lastSeen = gnome_application_state::read(m_options.applicationStatePath);
        if (!lastSeen.isEmpty())
            for (ApplicationCatalogueEntry& entry : found)
                if (const auto date = lastSeen.constFind(entry.entryID); date != lastSeen.constEnd())
                    entry.lastUsedAt = *date;
    }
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
