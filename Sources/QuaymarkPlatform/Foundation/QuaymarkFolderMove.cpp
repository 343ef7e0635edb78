#include "Foundation/QuaymarkFolderMove.hpp"
#include "Foundation/NativePath.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace {

const QLatin1String partialSuffix(".quaymark-partial");
const QLatin1String oldSuffix(".old");

QString earlierDataFolder(const QuaymarkFolders& folders)
{
    return QDir(folders.bases().dataHome).filePath(QStringLiteral("Quaymark/Quaymark"));
}

QString earlierCacheFolder(const QuaymarkFolders& folders)
{
    return QDir(folders.bases().cacheHome).filePath(QStringLiteral("Quaymark/Quaymark"));
}

QString earlierStateFolder(const QuaymarkFolders& folders)
{
    return QDir(folders.bases().stateHome).filePath(QStringLiteral("Quaymark"));
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

bool lstatPath(const QString& path, struct stat& info)
{
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0;
}

int systemRenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = NativePath::toNative(from);
    const QByteArray target = NativePath::toNative(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

int systemRemove(const QString& path, bool folder)
{
    const QByteArray name = NativePath::toNative(path);
    return (folder ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0 ? 0 : errno;
}

void syncFolder(const QString& path)
{
    const int fd = ::open(NativePath::toNative(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool sameFileContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 chunk = 64 * 1024;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return true;
}

// Copies a regular file or a link to a new name (never over an existing one) and syncs it.
bool copyEntryExclusively(const QString& from, const struct stat& info, const QString& to)
{
    const QByteArray target = NativePath::toNative(to);
    if (S_ISLNK(info.st_mode)) {
        char link[4096];
        const ssize_t length = ::readlink(NativePath::toNative(from).constData(), link, sizeof link - 1);
        if (length <= 0)
            return false;
        link[length] = '\0';
        return ::symlink(link, target.constData()) == 0;
    }
    const int in = ::open(NativePath::toNative(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t n = ::write(out, buffer + written, static_cast<size_t>(count - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            written += n;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(target.constData());
    return ok;
}

class Mover {
public:
    Mover(const QuaymarkFolderMove::Operations& operations, QuaymarkFolderMove::Report& report)
        : m_rename(operations.renameNoReplace ? operations.renameNoReplace : systemRenameNoReplace)
        , m_remove(operations.remove ? operations.remove : systemRemove)
        , m_afterStep(operations.afterStep)
        , m_report(report)
    {
    }

    bool stopped() const { return m_report.interrupted; }

    void step()
    {
        ++m_report.steps;
        if (m_afterStep && !m_afterStep())
            m_report.interrupted = true;
    }

    // Moves `from` to `to`, or merges it there when `to` exists.
    void move(const QString& from, const QString& to)
    {
        if (stopped())
            return;
        struct stat source {};
        if (!lstatPath(from, source))
            return;
        removeStalePartial(to);
        if (stopped())
            return;
        struct stat target {};
        if (!lstatPath(to, target)) {
            if (!QDir().mkpath(parentOf(to))) {
                m_report.failures << to;
                return;
            }
            const int error = m_rename(from, to);
            if (error == 0) {
                syncFolder(parentOf(to));
                m_report.moved << to;
                step();
                return;
            }
            if (error != EEXIST) {
                if (error == EXDEV || error == EACCES || error == EPERM || error == EROFS || error == EBUSY)
                    copyInto(from, source, to);
                else
                    m_report.failures << from;
                return;
            }
            if (!lstatPath(to, target))
                return;
        }
        merge(from, source, to, target);
    }

    // Removes an old file, or an old folder once it is empty.
    void remove(const QString& path, bool folder = false)
    {
        if (stopped())
            return;
        const int error = m_remove(path, folder);
        if (error == 0)
            step();
        else if (error != ENOENT)
            m_report.leftBehind << path;
    }

    void removeEmptyFolder(const QString& path) { remove(path, true); }

private:
    void removeStalePartial(const QString& to)
    {
        struct stat partial {};
        const QString path = to + partialSuffix;
        if (lstatPath(path, partial) && !S_ISDIR(partial.st_mode))
            remove(path);
    }

    // A copy where a rename cannot go: a folder entry by entry, a file through a synced partial
    // copy renamed into place; the old one is deleted last.
    void copyInto(const QString& from, const struct stat& source, const QString& to)
    {
        if (S_ISDIR(source.st_mode)) {
            if (::mkdir(NativePath::toNative(to).constData(), source.st_mode & 0777) != 0 && errno != EEXIST) {
                m_report.failures << to;
                return;
            }
            step();
            moveChildren(from, to);
            removeEmptyFolder(from);
            return;
        }
        if (!S_ISREG(source.st_mode) && !S_ISLNK(source.st_mode)) {
            m_report.leftBehind << from;
            return;
        }
        const QString partial = to + partialSuffix;
        if (!copyEntryExclusively(from, source, partial)) {
            m_report.failures << from;
            return;
        }
        step();
        if (stopped())
            return;
        const int error = m_rename(partial, to);
        if (error != 0) {
            // Something took the name meanwhile (EEXIST): that one wins, as any file at the new place.
            ::unlink(NativePath::toNative(partial).constData());
            if (error == EEXIST)
                move(from, to);
            else
                m_report.failures << from;
            return;
        }
        syncFolder(parentOf(to));
        m_report.moved << to;
        step();
        remove(from);
    }

    void moveChildren(const QString& from, const QString& to)
    {
        const QStringList names =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (stopped())
                return;
            move(QDir(from).filePath(name), QDir(to).filePath(name));
        }
    }

    // Both places hold something: folders are merged, the new place's file wins.
    void merge(const QString& from, const struct stat& source, const QString& to, const struct stat& target)
    {
        if (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)) {
            moveChildren(from, to);
            removeEmptyFolder(from);
            return;
        }
        if (S_ISREG(source.st_mode) && S_ISREG(target.st_mode) && sameFileContent(from, to)) {
            remove(from);
            return;
        }
        keepAsOld(from, source, to);
    }

    void keepAsOld(const QString& from, const struct stat& source, const QString& to)
    {
        for (int i = 1; i <= QuaymarkFolderMove::maximumKeptOldCopies; ++i) {
            const QString old = to + oldSuffix + (i == 1 ? QString() : QStringLiteral(".%1").arg(i));
            struct stat existing {};
            if (!lstatPath(old, existing)) {
                const int before = m_report.moved.size();
                move(from, old);
                // A ".old" copy is no new place of its own.
                while (m_report.moved.size() > before)
                    m_report.keptAsOld << m_report.moved.takeLast();
                return;
            }
            if (S_ISREG(source.st_mode) && S_ISREG(existing.st_mode) && sameFileContent(from, old)) {
                remove(from);
                return;
            }
        }
        m_report.leftBehind << from;
    }

    std::function<int(const QString&, const QString&)> m_rename;
    std::function<int(const QString&, bool)> m_remove;
    std::function<bool()> m_afterStep;
    QuaymarkFolderMove::Report& m_report;
};

QStringList childrenOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QList<QuaymarkFolderMove::Item> QuaymarkFolderMove::earlierLayout(const QuaymarkFolders& folders)
{
    const QDir data(earlierDataFolder(folders));
    const QDir state(earlierStateFolder(folders));
    const QDir cache(folders.cache());
    QList<Item> items{
        {data.filePath(QStringLiteral("configuration.json")), folders.configurationFile()},
        {data.filePath(QStringLiteral("ShortcutIcons")), folders.shortcutIconsFolder()},
        {data.filePath(QStringLiteral("runtime.json")), folders.runtimeStateFile()},
        {data.filePath(QStringLiteral("diagnostics.log")), folders.diagnosticLogFile()},
        {data.filePath(QStringLiteral("RecentActivityFavicons.plist")), folders.recentActivityFaviconsFile()},
        {data.filePath(QStringLiteral("DemoHome")), folders.demoHomeFolder()},
        {state.filePath(QStringLiteral("hover-diag.log")), folders.hoverLogFile()},
        {state.filePath(QStringLiteral("hover-diag.log.1")), folders.hoverLogFile() + QStringLiteral(".1")},
    };
    // Everything in the two earlier cache folders is a cache now; the data folder's held the demo
    // browsers' profiles and the demo assistants' caches.
    const QDir demoCaches(data.filePath(QStringLiteral("Caches")));
    for (const QString& name : childrenOf(demoCaches.path())) {
        if (name == QLatin1String("DemoBrowserProfile") || name == QLatin1String("DemoBrowserHome"))
            items.append({demoCaches.filePath(name), cache.filePath(name)});
        else
            items.append({demoCaches.filePath(name), QDir(folders.demoCachesFolder()).filePath(name)});
    }
    const QDir earlierCache(earlierCacheFolder(folders));
    for (const QString& name : childrenOf(earlierCache.path()))
        items.append({earlierCache.filePath(name), cache.filePath(name)});
    return items;
}

QStringList QuaymarkFolderMove::earlierFolders(const QuaymarkFolders& folders)
{
    const QString data = earlierDataFolder(folders);
    const QString cache = earlierCacheFolder(folders);
    return {QDir(data).filePath(QStringLiteral("Caches")), data, parentOf(data), cache, parentOf(cache),
            earlierStateFolder(folders)};
}

QuaymarkFolderMove::Report QuaymarkFolderMove::run(const QuaymarkFolders& folders, const Operations& operations)
{
    Report report;
    Mover mover(operations, report);
    const QString data = earlierDataFolder(folders);

    // An earlier version still running keeps its files until it ends; one that crashed left its
    // lock and socket, which go.
    const QString lockPath = QDir(data).filePath(QStringLiteral("instance.lock"));
    if (QFileInfo::exists(lockPath)) {
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            mover.step();
        } else if (lock.error() == QLockFile::LockFailedError) {
            report.earlierVersionRunning = true;
            return report;
        } else {
            report.leftBehind << lockPath; // a stale lock in a folder that cannot be changed
        }
        const QString runtime = folders.bases().runtimeHome.isEmpty() ? folders.bases().temporary : folders.bases().runtimeHome;
        const QByteArray hash =
            QCryptographicHash::hash(QDir::cleanPath(data).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        const QString socket = QDir(runtime).filePath(QStringLiteral("quaymark-%1-%2.sock").arg(::getuid()).arg(QString::fromLatin1(hash)));
        struct stat info {};
        if (lstatPath(socket, info) && S_ISSOCK(info.st_mode))
            mover.remove(socket);
    }

    for (const Item& item : earlierLayout(folders))
        mover.move(item.from, item.to);
    for (const QString& folder : earlierFolders(folders)) {
        struct stat info {};
        if (lstatPath(folder, info))
            mover.removeEmptyFolder(folder);
    }
    // A folder kept for an entry that stays is no failure of the move.
    report.leftBehind.removeIf([&](const QString& path) { return earlierFolders(folders).contains(path); });
    return report;
}

} // namespace quaymark
