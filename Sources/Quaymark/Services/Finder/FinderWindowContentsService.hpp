#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

namespace platform {
class FileReveal;
class ScriptRunner;
struct FileManagerWindows;
} // namespace platform

// A Finder window by its number, title and frame edges rounded to whole points.
struct FinderWindowCacheKey {
    quint32 windowID = 0;
    QString title;
    QString roundedFrame; // "minX,minY,maxX,maxY"

    explicit FinderWindowCacheKey(const WindowInfo& window);
    bool operator==(const FinderWindowCacheKey&) const = default;
};

size_t qHash(const FinderWindowCacheKey& key, size_t seed = 0);

struct FinderWindowCacheEntry {
    QUrl url;
    Duration updatedAt{0};
};

// The folder a Finder window shows, asked of Finder by a script that finds the window by its
// title and edges; on the user's own desktop the folder a file manager window shows, from the
// file manager's list of its windows' locations (FileManager1), for a window of the process that
// answers for them. Answers are kept for a short while per window. Blocking (up to the script's
// or the bus's time-out); any thread, never the main one.
class FinderWindowContentsService {
public:
    static inline const QString finderBundleIdentifier = QStringLiteral("com.apple.finder");
    static constexpr Duration scriptTimeout = seconds(1);
    static constexpr Duration folderCacheDuration = seconds(3);
    // A store removes the entries at least this old.
    static constexpr Duration pruneAge = seconds(9);
    // Past this many windows a store removes the oldest entries too.
    static constexpr qsizetype maximumCachedWindows = 256;

    static constexpr Duration fileManagerTimeout = seconds(1);

    explicit FinderWindowContentsService(std::shared_ptr<platform::ScriptRunner> runner, const Clock* clock = nullptr,
                                         std::shared_ptr<platform::FileReveal> fileManager = nullptr);

    // The folder's file URL; none for a window of another application, when the window is not
    // found, shows no folder, or the script failed or ran past its time-out.
    std::optional<QUrl> folderURL(const WindowInfo& window);

    // The script; its arguments are the title and the left, top, right and bottom edges.
    static const QString& folderScript();
    // The script's arguments for the window.
    static QStringList scriptArguments(const WindowInfo& window);
    // A file URL's path for such an answer, without a trailing "/" (a lone "/" stays).
    static QString cleanPath(const QString& answer);
    // The folder of the file manager's window that `window` is: none for a window of another
    // process; the only window's, else the one window whose folder is named as the title.
    static std::optional<QUrl> fileManagerFolder(const platform::FileManagerWindows& windows, const WindowInfo& window);

    qsizetype cachedWindowCount();

private:
    std::optional<QUrl> cachedFolderURL(const FinderWindowCacheKey& key);
    void cacheFolderURL(const QUrl& url, const FinderWindowCacheKey& key);
    void pruneCache();

    std::shared_ptr<platform::ScriptRunner> m_runner;
    std::shared_ptr<platform::FileReveal> m_fileManager;
    const Clock* m_clock;
    std::mutex m_lock;
    QHash<FinderWindowCacheKey, FinderWindowCacheEntry> m_folderCache;
};

} // namespace quaymark
