#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

// Fetches one note icon's bytes; none for any failure (see NotionSidebarIconTransport).
class NotionSidebarIconDownloads {
public:
    virtual ~NotionSidebarIconDownloads() = default;
    virtual QCoro::Task<std::optional<QByteArray>> download(QUrl url) = 0;
};

// The remote icons of notes as 36 x 36 pixel PNG thumbnails, kept in memory: at most 200
// thumbnails, and at most 200 failed addresses, each left alone for 60 s. Callers asking for one
// address at the same time share its download. Nothing is fetched or answered while network
// access is off. Decoding runs on the shared pool. Main thread.
class NotionSidebarImageCache final {
public:
    static constexpr int thumbnailEdge = 36;
    static constexpr qint64 maximumDownloadBytes = 1'048'576;
    static constexpr Duration failureMemory = Duration(60'000);
    static constexpr int entryLimit = 200;

    struct Options {
        std::shared_ptr<NotionSidebarIconDownloads> downloads;
        const Clock* clock = nullptr;                // empty: the system clock
        std::function<bool()> networkAccessEnabled;  // empty: the configuration's switch
    };

    explicit NotionSidebarImageCache(Options options);
    ~NotionSidebarImageCache();
    NotionSidebarImageCache(const NotionSidebarImageCache&) = delete;
    NotionSidebarImageCache& operator=(const NotionSidebarImageCache&) = delete;

    // The installed cache, else one made on first use over the network.
    static NotionSidebarImageCache& shared();
    static void installShared(NotionSidebarImageCache* cache);

    // The thumbnail of the icon at `url`, or none.
    QCoro::Task<std::optional<QByteArray>> load(QUrl url);
    // The PNG of a 36 x 36 thumbnail of the image in `data` (see NotionSidebarIconThumbnail).
    static std::optional<QByteArray> thumbnail(const QByteArray& data);

    int thumbnailCount() const { return int(m_images.size()); }
    int failureCount() const { return int(m_failed.size()); }
    int pendingCount() const { return int(m_pending.size()); }

    struct Pending;

private:
    QCoro::Task<void> runDownload(QUrl url, std::shared_ptr<Pending> pending);
    void finish(const QUrl& url, const std::optional<QByteArray>& data);

    Options m_options;
    const Clock& m_clock;
    QHash<QUrl, QByteArray> m_images;
    QHash<QUrl, std::shared_ptr<Pending>> m_pending;
    QHash<QUrl, QDateTime> m_failed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quaymark
