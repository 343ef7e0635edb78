#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"

#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <algorithm>

namespace quaymark {

FinderDrawerTagWriter::FinderDrawerTagWriter(FinderDrawerTagStore store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

FinderDrawerTagWriter& FinderDrawerTagWriter::shared()
{
    static FinderDrawerTagWriter* writer = new FinderDrawerTagWriter();
    return *writer;
}

void FinderDrawerTagWriter::editValues(const QString& path, FinderDrawerTagAttribute::Edit edit, std::function<void(WriteOutcome)> done)
{
    m_queue.submit([store = m_store, path, edit = std::move(edit)] { return FinderDrawerTagAttribute::editFinderTagValues(path, store, edit); })
        .then(this, [done = std::move(done)](WriteOutcome outcome) {
            if (done)
                done(outcome);
        });
}

void FinderDrawerTagWriter::toggleTag(const QString& path, const QString& tag, std::function<void(WriteOutcome)> done)
{
    const QString name = FinderDrawerSystemTags::cleanName(tag);
    editValues(path, [name](const QStringList& current) {
        return FinderDrawerSystemTags::toggled(name, FinderDrawerSystemTags::currentNames(current));
    }, std::move(done));
}

void FinderDrawerTagWriter::removeTag(const QString& name, const QList<QUrl>& urls, std::function<void(int)> done,
                                      std::function<bool()> stopped)
{
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl& url : urls)
        paths.append(FinderDrawerTagAttribute::localPath(url));
    removeTagFromPaths(name, std::move(paths), std::move(done), std::move(stopped));
}

void FinderDrawerTagWriter::removeTagFromPaths(const QString& name, QStringList paths, std::function<void(int)> done,
                                               std::function<bool()> stopped)
{
    // Repeated paths are dropped as each part runs, off the main thread; a file met again in a
    // later part no longer holds the tag and is not written again.
    removePart(name, std::make_shared<const QStringList>(std::move(paths)), 0, 0, std::move(done), std::move(stopped));
}

void FinderDrawerTagWriter::removePart(const QString& name, std::shared_ptr<const QStringList> paths, qsizetype offset, int written,
                                       std::function<void(int)> done, std::function<bool()> stopped)
{
    if (offset >= paths->size() || (stopped && stopped())) {
        if (done)
            done(written);
        return;
    }
    const qsizetype count = std::min<qsizetype>(paths->size() - offset, removalPartSize);
    m_queue
        .submit([store = m_store, name, paths, offset, count] {
            int changed = 0;
            // Errors of single files are passed over: the others still lose the tag.
            for (const QString& path : FinderDrawerTagAttribute::uniquePaths(paths->mid(offset, count)))
                changed += FinderDrawerTagAttribute::removeFinderTag(name, path, store).wrote ? 1 : 0;
            return changed;
        })
        .then(this, [this, name, paths, next = offset + count, written, done = std::move(done),
                     stopped = std::move(stopped)](int changed) mutable {
            removePart(name, std::move(paths), next, written + changed, std::move(done), std::move(stopped));
        });
}

} // namespace quaymark
