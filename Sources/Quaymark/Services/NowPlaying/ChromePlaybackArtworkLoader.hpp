#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace quaymark {

class ChromePlaybackArtworkNetwork;

// Where a browser source's artwork comes from and where its copy is kept.
struct ChromePlaybackArtworkTarget {
    QUrl remoteURL;
    QString cachePath;
    bool operator==(const ChromePlaybackArtworkTarget&) const = default;
};

// The artwork of media playing in browser tabs: a video page's standard thumbnail, else the
// page's own artwork address, copied once into "quaymark-<key>.<jpg|img>" in the user's private
// runtime folder. `prefetch` never waits for the network; readers look for the file.
//
// Downloads run only while network access is allowed (asked at every call), never to hosts that
// resolve to loopback, link-local or private addresses, follow no redirects, and stop at a size
// cap and a time-out.
class ChromePlaybackArtworkLoader final {
public:
    // A file counts as present only when it holds more than this many bytes.
    static constexpr qint64 minimumBytes = 500;
    // Bodies larger than this are dropped.
    static constexpr qint64 maximumBytes = 8 * 1024 * 1024;
    static constexpr int maximumKeyLength = 180;

    struct Options {
        std::function<bool()> networkAccessAllowed; // empty: never
        RemoteFaviconLoader::AddressPolicy addressAllowed; // empty: public addresses only
        QString folder;                             // empty: defaultFolder()
        qint64 maximumBytes = ChromePlaybackArtworkLoader::maximumBytes;
        // Called on the network thread when a download ended (written or not).
        std::function<void(const ChromePlaybackArtworkTarget& target, bool written)> finished;
    };

    explicit ChromePlaybackArtworkLoader(Options options);
    ~ChromePlaybackArtworkLoader();
    ChromePlaybackArtworkLoader(const ChromePlaybackArtworkLoader&) = delete;
    ChromePlaybackArtworkLoader& operator=(const ChromePlaybackArtworkLoader&) = delete;

    std::optional<ChromePlaybackArtworkTarget> target(const std::optional<QUrl>& artworkURL, const QUrl& pageURL) const
    {
        return target(artworkURL, pageURL, m_folder);
    }
    // Starts at most one download and returns at once; nothing when network access is off, there
    // is no target, or the copy is already there. Any thread.
    void prefetch(const std::optional<QUrl>& artworkURL, const QUrl& pageURL, Duration timeout);

    const QString& folder() const { return m_folder; }

    static std::optional<ChromePlaybackArtworkTarget> target(const std::optional<QUrl>& artworkURL, const QUrl& pageURL,
                                                             const QString& folder);
    // The video id of a video-site page ("v" query item, or the short link's first path piece).
    static std::optional<QString> youtubeVideoID(const QUrl& pageURL);
    // Every character but A-Z, a-z, 0-9, "_" and "-" as "_", cut to 180 characters.
    static QString sanitizedKey(const QString& key);
    // The file holds more than the minimum.
    static bool isCached(const QString& path);
    // The program's private runtime folder, else its cache folder.
    static QString defaultFolder();

private:
    std::function<bool()> m_networkAccessAllowed;
    QString m_folder;
    std::unique_ptr<QThread> m_thread;
    std::once_flag m_threadStarted; // prefetches may come from the player's queue
    ChromePlaybackArtworkNetwork* m_network = nullptr; // lives on m_thread
};

} // namespace quaymark
