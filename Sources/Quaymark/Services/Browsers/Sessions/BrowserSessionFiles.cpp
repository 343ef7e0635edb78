#include "Services/Browsers/Sessions/BrowserSessionFiles.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Browsers/Sessions/ChromiumSessionFileReader.hpp"
#include "Services/Browsers/Sessions/FirefoxSessionFileReader.hpp"

#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace {

QByteArray joined(const QByteArray& folder, QByteArrayView name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + name.toByteArray();
}

// At most `cap` bytes of a regular file (none past the cap: the file counts as unreadable).
QByteArray smallFile(const QByteArray& path, qint64 cap)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    bytes.resize(qsizetype(cap) + 1);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += qsizetype(got);
    }
    ::close(fd);
    bytes.resize(filled > cap ? 0 : filled);
    return bytes;
}

bool isDirectory(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The names in a folder, at most maximumFolderEntries of them, "." and ".." left out.
QList<QByteArray> folderEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    for (int seen = 0; seen < BrowserSessionFiles::maximumFolderEntries; ++seen) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QByteArray> linkTarget(const QByteArray& path)
{
    char buffer[256];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return std::nullopt;
    return QByteArray(buffer, qsizetype(length));
}

// The digits after "Session_", as a number; none for any other name.
std::optional<quint64> sessionFileNumber(const QByteArray& name)
{
    static constexpr QByteArrayView prefix("Session_");
    if (!name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 19)
        return std::nullopt;
    quint64 number = 0;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        number = number * 10 + quint64(name[i] - '0');
    }
    return number;
}

} // namespace

BrowserSessionFiles::BrowserSessionFiles(Folders folders) : m_folders(std::move(folders)) {}

QList<BrowserSessionFiles::Folder> BrowserSessionFiles::folders(const DesktopEntryBrowser& browser)
{
    using FolderList = QList<Folder>;
    // Firefox's folder: ".mozilla/firefox" of old, "mozilla/firefox" under the configuration home
    // since, in each place a Flatpak or Snap sandbox gives it for a home.
    const auto gecko = [](const QByteArray& flatpak, const QByteArray& snap) {
        FolderList found{{false, ".mozilla/firefox"}, {true, "mozilla/firefox"}};
        if (!flatpak.isEmpty())
            found << Folder{false, ".var/app/" + flatpak + "/.mozilla/firefox"}
                  << Folder{false, ".var/app/" + flatpak + "/config/mozilla/firefox"};
        if (!snap.isEmpty())
            found << Folder{false, "snap/" + snap + "/common/.mozilla/firefox"}
                  << Folder{false, "snap/" + snap + "/common/.config/mozilla/firefox"};
        return found;
    };
    // A Chromium-family browser's folders under the configuration home, and in its Flatpak's
    // and Snap's.
    const auto chromium = [](const QByteArray& flatpak, const QByteArray& snap, const QList<QByteArray>& names) {
        FolderList found;
        for (const QByteArray& name : names)
            found << Folder{true, name};
        for (const QByteArray& name : names)
            found << Folder{false, ".var/app/" + flatpak + "/config/" + name};
        if (!snap.isEmpty())
            found << Folder{false, "snap/" + snap + "/common/" + names.front()};
        return found;
    };
    static const QHash<QString, FolderList> all{
        {QStringLiteral("Firefox"), gecko("org.mozilla.firefox", "firefox")},
        {QStringLiteral("Firefox ESR"), gecko({}, {})},
        {QStringLiteral("LibreWolf"), {{false, ".librewolf"}, {false, ".var/app/io.gitlab.librewolf-community/.librewolf"}}},
        {QStringLiteral("Floorp"), {{false, ".floorp"}, {false, ".var/app/one.ablaze.floorp/.floorp"}}},
        {QStringLiteral("Waterfox"), {{false, ".waterfox"}}},
        {QStringLiteral("Chromium"), chromium("org.chromium.Chromium", "chromium", {"chromium"})},
        {QStringLiteral("Google Chrome"), chromium("com.google.Chrome", {}, {"google-chrome", "google-chrome-beta", "google-chrome-unstable"})},
        {QStringLiteral("Brave"), chromium("com.brave.Browser", {}, {"BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta", "BraveSoftware/Brave-Browser-Nightly"})},
        {QStringLiteral("Vivaldi"), chromium("com.vivaldi.Vivaldi", {}, {"vivaldi", "vivaldi-snapshot"})},
        {QStringLiteral("Microsoft Edge"), chromium("com.microsoft.Edge", {}, {"microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev"})},
        {QStringLiteral("Opera"), chromium("com.opera.Opera", {}, {"opera", "opera-beta", "opera-developer"})},
    };
    return all.value(browser.name);
}

std::optional<qint32> BrowserSessionFiles::lockProcess(QByteArrayView target, Format format)
{
    const qsizetype at = format == Format::chromium ? target.lastIndexOf('-') : target.lastIndexOf(":+");
    if (at < 0)
        return std::nullopt;
    const QByteArrayView digits = target.sliced(at + (format == Format::chromium ? 1 : 2));
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    qint64 pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return qint32(pid);
}

QList<QByteArray> BrowserSessionFiles::listedProfiles(QByteArrayView profileList)
{
    QList<QByteArray> profiles;
    if (qint64(profileList.size()) > maximumProfileListBytes)
        return profiles;
    BrowserProcessProfile::forEachRelativeProfile(profileList, [&](const QByteArray&, const QByteArray& path) {
        if (!profiles.contains(path))
            profiles.append(path);
        return profiles.size() < maximumProfiles;
    });
    return profiles;
}

void BrowserSessionFiles::chromiumLocations(const QByteArray& root, QList<Location>& into) const
{
    int profiles = 0;
    for (const QByteArray& name : folderEntries(root)) {
        if (profiles >= maximumProfiles)
            break;
        const QByteArray sessions = joined(joined(root, name), "Sessions");
        if (!isDirectory(sessions))
            continue;
        ++profiles;
        // The newest session file (the one the browser appends to) has the highest number.
        std::optional<std::pair<quint64, QByteArray>> newest;
        for (const QByteArray& file : folderEntries(sessions)) {
            const auto number = sessionFileNumber(file);
            if (number && (!newest || *number > newest->first))
                newest = std::pair(*number, file);
        }
        if (newest)
            into.append({joined(sessions, newest->second), Format::chromium});
    }
}

void BrowserSessionFiles::firefoxLocations(const QByteArray& root, QList<Location>& into) const
{
    QByteArray list;
    const int fd = ::open(joined(root, "profiles.ini").constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximumProfileListBytes) {
            list.resize(qsizetype(info.st_size));
            const ssize_t got = ::read(fd, list.data(), size_t(list.size()));
            list.resize(got > 0 ? qsizetype(got) : 0);
        }
        ::close(fd);
    }
    for (const QByteArray& profile : listedProfiles(list))
        into.append({joined(joined(root, profile), "sessionstore-backups/recovery.jsonlz4"), Format::firefox});
}

QByteArray BrowserSessionFiles::commandLine(qint32 pid) const
{
    if (m_folders.processes.isEmpty() || pid <= 0)
        return {};
    return smallFile(joined(joined(m_folders.processes, QByteArray::number(pid)), "cmdline"), BrowserProcessProfile::maximumCommandLineBytes);
}

bool BrowserSessionFiles::isRunning(qint32 pid) const
{
    return m_folders.processes.isEmpty() || isDirectory(joined(m_folders.processes, QByteArray::number(pid)));
}

QList<BrowserSessionFiles::Location> BrowserSessionFiles::locations(qint32 ownerPID, const DesktopEntryBrowser& browser) const
{
    const bool gecko = browser.engine == DesktopEntryBrowserEngine::gecko;
    // A profile of its own from the command line: that one, or none when it cannot be told.
    using OwnProfile = BrowserProcessProfile::OwnProfile;
    if (const auto own = BrowserProcessProfile::ownProfile(commandLine(ownerPID), gecko)) {
        QList<Location> found;
        // A value read from a joined title ends where a folder (or a listed name) is found: the
        // longest that holds the file a profile root holds first, else the longest folder.
        const QList<QByteArray> candidates = BrowserProcessProfile::spacedCandidates(*own);
        const auto existingFolder = [&](const char* rootFile) -> std::optional<QByteArray> {
            if (!own->spaced)
                return candidates.isEmpty() ? std::nullopt : std::optional(candidates.front());
            for (const QByteArray& candidate : candidates)
                if (rootFile && isRegularFile(joined(candidate, rootFile)))
                    return candidate;
            for (const QByteArray& candidate : candidates)
                if (isDirectory(candidate))
                    return candidate;
            return std::nullopt;
        };
        switch (own->kind) {
        case OwnProfile::Kind::chromiumDataFolder:
            if (const auto folder = existingFolder("Local State"))
                chromiumLocations(*folder, found);
            break;
        case OwnProfile::Kind::geckoFolder:
            if (const auto folder = existingFolder("prefs.js"))
                found.append({joined(*folder, "sessionstore-backups/recovery.jsonlz4"), Format::firefox});
            break;
        case OwnProfile::Kind::geckoName:
            for (const Folder& folder : folders(browser)) {
                const QByteArray& base = folder.underConfigHome ? m_folders.configHome : m_folders.home;
                if (base.isEmpty())
                    continue;
                const QByteArray root = joined(base, folder.path);
                const QByteArray list = smallFile(joined(root, "profiles.ini"), maximumProfileListBytes);
                for (const QByteArray& candidate : candidates) {
                    if (const auto path = BrowserProcessProfile::namedProfile(list, candidate)) {
                        found.append({joined(joined(root, *path), "sessionstore-backups/recovery.jsonlz4"), Format::firefox});
                        break;
                    }
                }
                if (!found.isEmpty())
                    break;
            }
            break;
        }
        return found;
    }
    QList<Location> all;
    QList<Location> held;
    QList<QByteArray> roots;
    for (const Folder& folder : folders(browser)) {
        const QByteArray& base = folder.underConfigHome ? m_folders.configHome : m_folders.home;
        if (base.isEmpty())
            continue;
        const QByteArray root = joined(base, folder.path);
        // A configuration home set to the home's ".config" names some folders twice.
        if (roots.contains(root))
            continue;
        roots.append(root);
        QList<Location> found;
        if (gecko)
            firefoxLocations(root, found);
        else
            chromiumLocations(root, found);
        for (const Location& location : std::as_const(found)) {
            // Chromium locks the whole folder, Gecko each profile.
            const QByteArray lock = gecko ? joined(location.path.left(location.path.lastIndexOf("/sessionstore-backups")), "lock")
                                          : joined(root, "SingletonLock");
            const auto target = linkTarget(lock);
            const auto holder = target ? lockProcess(*target, location.format) : std::nullopt;
            if (holder == ownerPID)
                held.append(location);
            // Another running browser's profile is never this process's.
            else if (!holder || !isRunning(*holder))
                all.append(location);
        }
    }
    return held.isEmpty() ? all : held;
}

std::expected<BrowserSessionTabs, BrowserSessionReadError> BrowserSessionFiles::read(const Location& location)
{
    const int fd = ::open(location.path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(BrowserSessionReadError::unreadable);
    const std::optional<FileStamp> stamp = FileStamp::ofOpenFile(fd);
    if (!stamp || !stamp->isRegularFile()) {
        ::close(fd);
        return std::unexpected(BrowserSessionReadError::unreadable);
    }
    const FileStamp& identity = *stamp;
    {
        QMutexLocker lock(&m_mutex);
        const auto cached = m_cache.constFind(location.path);
        if (cached != m_cache.cend() && cached->identity == identity) {
            ::close(fd);
            return cached->tabs;
        }
    }
    const qint64 cap = location.format == Format::chromium ? ChromiumSessionFileReader::maximumFileBytes
                                                           : FirefoxSessionFileReader::maximumFileBytes;
    std::expected<BrowserSessionTabs, BrowserSessionReadError> tabs = std::unexpected(BrowserSessionReadError::tooLarge);
    std::optional<size_t> digest;
    if (identity.size <= cap) {
        // At most the size seen, plus one byte to tell a file that grew meanwhile.
        QByteArray bytes(qsizetype(identity.size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        bool failed = false;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failed = true;
            if (got <= 0)
                break;
            filled += qsizetype(got);
        }
        bytes.resize(std::min(filled, qsizetype(identity.size)));
        if (failed)
            tabs = std::unexpected(BrowserSessionReadError::unreadable);
        else if (location.format == Format::chromium)
            tabs = ChromiumSessionFileReader::decode(bytes);
        else
            tabs = firefoxTabs(location.path, bytes, digest);
    }
    ::close(fd);
    if (!tabs)
        QuaymarkDiagnostics::debug(QStringLiteral("browser_session_file_unread reason=%1 format=%2")
                                       .arg(browserSessionReadErrorName(tabs.error()),
                                            location.format == Format::chromium ? QStringLiteral("chromium")
                                                                                : QStringLiteral("firefox")));
    QMutexLocker lock(&m_mutex);
    if (location.format == Format::chromium)
        ++m_decodes;
    if (!m_cache.contains(location.path)) {
        while (m_cacheOrder.size() >= maximumCachedFiles)
            m_cache.remove(m_cacheOrder.takeFirst());
        m_cacheOrder.append(location.path);
    }
    m_cache.insert(location.path, {identity, tabs, digest});
    return tabs;
}

std::expected<BrowserSessionTabs, BrowserSessionReadError>
BrowserSessionFiles::firefoxTabs(const QByteArray& path, QByteArrayView file, std::optional<size_t>& digest)
{
    const auto text = FirefoxSessionFileReader::decompress(file);
    if (!text)
        return std::unexpected(text.error());
    digest = FirefoxSessionFileReader::contentDigest(*text);
    {
        // A rewrite with new times alone: the windows decoded last time.
        QMutexLocker lock(&m_mutex);
        const auto cached = m_cache.constFind(path);
        if (cached != m_cache.cend() && cached->digest == digest && cached->tabs)
            return cached->tabs;
        ++m_decodes;
    }
    return FirefoxSessionFileReader::decodeText(*text);
}

QList<BrowserSessionWindow> BrowserSessionFiles::windows(qint32 ownerPID, const std::optional<QString>& bundleIdentifier)
{
    QList<BrowserSessionWindow> result;
    if (!bundleIdentifier)
        return result;
    const auto browser = DesktopEntryBrowsers::matchIdentifier(*bundleIdentifier);
    if (!browser)
        return result;
    const QList<Location> found = locations(ownerPID, *browser);
    QStringList folders;
    for (const Location& location : found) {
        const qsizetype slash = location.path.lastIndexOf('/');
        if (slash > 0)
            folders.append(QFile::decodeName(location.path.left(slash)));
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_foldersByPID.size() >= maximumCachedFiles && !m_foldersByPID.contains(ownerPID))
            m_foldersByPID.clear();
        m_foldersByPID.insert(ownerPID, folders);
    }
    for (const Location& location : found) {
        const auto tabs = read(location);
        if (!tabs)
            continue;
        for (const BrowserSessionWindow& window : tabs->windows) {
            if (result.size() >= maximumWindows)
                return result;
            result.append(window);
        }
    }
    return result;
}

QStringList BrowserSessionFiles::sessionFolders(qint32 ownerPID) const
{
    QMutexLocker lock(&m_mutex);
    return m_foldersByPID.value(ownerPID);
}

bool BrowserSessionFiles::isSessionFileName(const QString& name)
{
    return name == QLatin1String("recovery.jsonlz4") || sessionFileNumber(QFile::encodeName(name)).has_value();
}

int BrowserSessionFiles::decodeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

} // namespace quaymark
