#pragma once

#include "Foundation/FileStamp.hpp"
#include "Models/Browsers/DesktopEntryBrowsers.hpp"
#include "Services/Browsers/Sessions/BrowserProcessProfile.hpp"
#include "Services/Browsers/Sessions/BrowserSessionTabLookup.hpp"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <expected>

namespace quaymark {

// The session files of the user's browsers, read-only, as the browsers left them: a Chromium-family
// browser's newest "Sessions/Session_<n>" in each profile of its folders (under the configuration
// home, Flatpak's and Snap's), a Gecko browser's "sessionstore-backups/recovery.jsonlz4" in each
// profile its "profiles.ini" lists (in the home's or the configuration home's folder, Flatpak's
// and Snap's). A process started on a profile of its own (Chromium's "--user-data-dir", Gecko's
// "-profile" or "-P") is read from that profile alone; else, where a profile's lock names the
// process, only that profile's files are read, and never a profile another running process locks. A file is decoded again only when its identity, size or time changed (a Gecko file's text only when more than its times did); decoded files are
// kept in a bounded cache. Paths are bytes throughout. Thread-safe; blocks on file reads, so it is
// called off the main thread.
class BrowserSessionFiles final : public BrowserSessionTabLookup {
public:
    enum class Format { chromium, firefox };
    struct Location {
        QByteArray path;
        Format format = Format::chromium;
        bool operator==(const Location&) const = default;
    };

    struct Folders {
        QByteArray home;       // the user's home
        QByteArray configHome; // $XDG_CONFIG_HOME, where the browsers' own packages keep their folders
        // The processes' folder ("/proc"): each process's command line and whether a process runs.
        // Empty: no command line is read and every lock's process counts as running.
        QByteArray processes;
    };

    static constexpr int maximumProfiles = 32;       // per browser folder
    static constexpr int maximumFolderEntries = 512; // entries looked at in one folder
    static constexpr qsizetype maximumCachedFiles = 16;
    static constexpr qint64 maximumProfileListBytes = 64 * 1024;
    static constexpr int maximumWindows = 512; // of every file together

    explicit BrowserSessionFiles(Folders folders);

    QList<BrowserSessionWindow> windows(qint32 ownerPID, const std::optional<QString>& bundleIdentifier) override;
    QStringList sessionFolders(qint32 ownerPID) const override;

    // The files of the browser; those of the profiles whose lock names the process, when any does.
    QList<Location> locations(qint32 ownerPID, const DesktopEntryBrowser& browser) const;
    // A folder a browser keeps its profiles in, relative to the home or the configuration home.
    struct Folder {
        bool underConfigHome = false;
        QByteArray path;
        bool operator==(const Folder&) const = default;
    };
    // Every folder the browser keeps profiles in on Linux: its own package's, Flatpak's and Snap's.
    static QList<Folder> folders(const DesktopEntryBrowser& browser);
    // The process a lock link names: "host-<pid>" (Chromium's SingletonLock) or "<address>:+<pid>"
    // (Gecko's lock); none for any other text.
    static std::optional<qint32> lockProcess(QByteArrayView target, Format format);
    // The profile folders a "profiles.ini" lists, relative ones only, each a plain path inside.
    static QList<QByteArray> listedProfiles(QByteArrayView profileList);

    // Whether a file of that name in a session folder is one the browsers' tabs are read from
    // (Gecko's "recovery.jsonlz4", Chromium's "Session_<n>"), not a copy on its way or a backup.
    static bool isSessionFileName(const QString& name);

    // Files decoded so far (a Gecko file's text decoded), for tests of the cache.
    int decodeCount() const;

private:
    struct Cached {
        FileStamp identity; // of the open file
        std::expected<BrowserSessionTabs, BrowserSessionReadError> tabs;
        std::optional<size_t> digest; // of a Gecko file's text
    };

    std::expected<BrowserSessionTabs, BrowserSessionReadError> read(const Location& location);
    // A Gecko file's windows; its text's digest into `digest`. A text that differs from the cached
    // one of the path only in its times is not decoded again.
    std::expected<BrowserSessionTabs, BrowserSessionReadError> firefoxTabs(const QByteArray& path, QByteArrayView file,
                                                                           std::optional<size_t>& digest);
    void chromiumLocations(const QByteArray& root, QList<Location>& into) const;
    void firefoxLocations(const QByteArray& root, QList<Location>& into) const;
    QByteArray commandLine(qint32 pid) const;
    bool isRunning(qint32 pid) const;

    Folders m_folders;
    mutable QMutex m_mutex;
    QHash<QByteArray, Cached> m_cache;
    QList<QByteArray> m_cacheOrder; // oldest first
    int m_decodes = 0;
    QHash<qint32, QStringList> m_foldersByPID; // at most maximumCachedFiles processes
};

} // namespace quaymark
