#include "Services/Finder/Operations/FinderDrawerSelectionSizeCalculator.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Foundation/NativePath.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quaymark::FinderDrawerSelectionSizeCalculator {

namespace {

bool sizeWalkCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// Sums one folder tree; every entry costs one unit of the budget.
void walkFolder(const std::string& top, const std::atomic<bool>* cancelled, qint64& budget,
                FinderDrawerSelectionSizeResult& result)
{
    std::vector<std::string> pending{top};
    qint64 visited = 0;
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* directory = ::opendir(folder.c_str());
        if (!directory) {
            result.hasUnreadableItems = true;
            continue;
        }
        const int descriptor = ::dirfd(directory);
        while (true) {
            if (sizeWalkCancelled(cancelled)) {
                ::closedir(directory);
                return;
            }
            errno = 0;
            const dirent* entry = ::readdir(directory);
            if (!entry) {
                if (errno != 0)
                    result.hasUnreadableItems = true;
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (budget <= 0) {
                result.hasUnreadableItems = true;
                ::closedir(directory);
                return;
            }
            --budget;
            if (++visited % kEntriesPerYield == 0)
                QThread::yieldCurrentThread();
            struct stat status {};
            if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                result.hasUnreadableItems = true;
                continue;
            }
            if (S_ISDIR(status.st_mode))
                pending.push_back(folder + '/' + entry->d_name);
            else
                result.byteCount += status.st_size;
        }
        ::closedir(directory);
    }
}

} // namespace

FinderDrawerSelectionSizeResult size(const QUrl& url, const std::atomic<bool>* cancelled, qint64& budget)
{
    FinderDrawerSelectionSizeResult result;
    const QByteArray path = NativePath::toNative(url.toLocalFile());
    struct stat status {};
    if (path.isEmpty() || ::lstat(path.constData(), &status) != 0) {
        result.hasUnreadableItems = true;
        return result;
    }
    if (!S_ISDIR(status.st_mode)) {
        result.byteCount = status.st_size; // a symbolic link counts its own size
        return result;
    }
    walkFolder(path.toStdString(), cancelled, budget, result);
    return result;
}

FinderDrawerSelectionSizeResult totalSize(const QList<QUrl>& urls, const std::atomic<bool>* cancelled)
{
    FinderDrawerSelectionSizeResult total;
    qint64 budget = kMaximumEntries;
    for (const QUrl& url : urls) {
        if (sizeWalkCancelled(cancelled))
            break;
        const FinderDrawerSelectionSizeResult one = size(url, cancelled, budget);
        total.byteCount += one.byteCount;
        total.hasUnreadableItems = total.hasUnreadableItems || one.hasUnreadableItems;
    }
    return total;
}

Cancellation start(const QList<QUrl>& urls, QObject* context, std::function<void(FinderDrawerSelectionSizeResult)> deliver,
                   QThreadPool* pool)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> receiver(context);
    auto job = [urls, cancelled, receiver, deliver = std::move(deliver)]() mutable {
        const FinderDrawerSelectionSizeResult result = totalSize(urls, cancelled.get());
        if (cancelled->load())
            return;
        // Posted to the application object, which outlives the receiver; the receiver is checked there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver = std::move(receiver), cancelled, result, deliver = std::move(deliver)] {
                if (receiver && !cancelled->load())
                    deliver(result);
            },
            Qt::QueuedConnection);
    };
    if (pool)
        pool->start(std::move(job));
    else
        SerialQueue::runConcurrently(std::move(job));
    return cancelled;
}

} // namespace quaymark::FinderDrawerSelectionSizeCalculator
