#include "Files/WalkingFileNameSearch.hpp"

#include "Foundation/IdleThreadRetirement.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QElapsedTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quaymark::platform {

namespace {

bool walkerSkipsFolder(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) || name == QLatin1String("node_modules") || name.endsWith(QLatin1String(".app"));
}

} // namespace

void deliverFileNameBatch(QObject* context, const std::shared_ptr<FileNameSearchRun>& run, const FileNameSearch::Sink& sink,
                          QList<FileNameMatch> batch, bool finished)
{
    run->unlessStopped([&] {
        QMetaObject::invokeMethod(
            context,
            [run, sink, batch = std::move(batch), finished]() mutable {
                if (!run->isStopped())
                    sink(std::move(batch), finished);
            },
            Qt::QueuedConnection);
    });
}

WalkingFileNameSearch::WalkingFileNameSearch(Limits limits) : m_limits(limits)
{
    m_pool.setMaxThreadCount(workers);
    retireIdleThreads(m_pool);
}

std::shared_ptr<FileNameSearchRun> WalkingFileNameSearch::start(FileNameQuery query, QObject* context, Sink sink)
{
    auto run = std::make_shared<FileNameSearchRun>();
    m_pool.start([query = std::move(query), limits = m_limits, run, context, sink = std::move(sink)] {
        walk(query, limits, *run,
             [&](QList<FileNameMatch> batch, bool finished) { deliverFileNameBatch(context, run, sink, std::move(batch), finished); });
    });
    return run;
}

void WalkingFileNameSearch::walk(const FileNameQuery& query, const Limits& limits, const FileNameSearchRun& run,
                                 const std::function<void(QList<FileNameMatch>, bool)>& deliver)
{
    QElapsedTimer clock;
    clock.start();
    const QString wanted = folded(query.text);
    QStringList scopes;
    if (!query.home.isEmpty())
        scopes << query.home;
    if (query.moreScopes)
        scopes << query.moreScopes();

    struct Folder {
        QString path;
        int depth;
    };
    std::vector<Folder> pending;
    for (auto it = scopes.crbegin(); it != scopes.crend(); ++it)
        pending.push_back({QDir::cleanPath(*it), 0});

    QList<FileNameMatch> batch;
    qint64 lastDelivery = 0;
    int entries = 0;
    const auto withinBounds = [&] { return !run.isStopped() && entries < limits.entries && clock.elapsed() < limits.time.count(); };
    while (!pending.empty() && withinBounds()) {
        const Folder folder = std::move(pending.back());
        pending.pop_back();
        const QByteArray encoded = NativePath::toNative(folder.path);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (withinBounds()) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            const char* raw = entry->d_name;
            if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
                continue;
            ++entries;
            struct stat info {};
            if (::fstatat(fd, raw, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString name = NativePath::fromNative(raw);
            const QString path = folder.path == QLatin1String("/") ? QLatin1Char('/') + name : folder.path + QLatin1Char('/') + name;
            if (query.accepts ? query.accepts(path) : !wanted.isEmpty() && folded(name).contains(wanted)) {
                const qint64 usedMs = qint64(info.st_atim.tv_sec) * 1000 + info.st_atim.tv_nsec / 1'000'000;
                // A date in UTC as its own kind keeps its time inline: nothing allocated, or freed on
                // the main thread, per match.
                batch.append({path, QDateTime::fromMSecsSinceEpoch(usedMs, Qt::UTC)});
            }
            if (S_ISDIR(info.st_mode) && folder.depth + 1 < limits.depth && !walkerSkipsFolder(name))
                pending.push_back({path, folder.depth + 1});
            if (!batch.isEmpty() && clock.elapsed() - lastDelivery >= batchInterval.count()) {
                deliver(std::exchange(batch, {}), false);
                lastDelivery = clock.elapsed();
            }
        }
        ::closedir(dir);
    }
    deliver(std::move(batch), true);
}

} // namespace quaymark::platform
