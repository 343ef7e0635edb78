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

void FinderDrawerTagWriter::setValues(const QString& path, const QStringList& values, std::function<void(WriteOutcome)> done)
{
    editValues(path, [values](const QStringList&) { return values; }, std::move(done));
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
    // Repeated paths are dropped as each part runs, off the main thread; a file met again in a
    // later part no longer holds the tag and is not written again.
    removePart(name, urls, 0, std::move(done), std::move(stopped));
}

void FinderDrawerTagWriter::removePart(const QString& name, QList<QUrl> remaining, int written, std::function<void(int)> done,
                                       std::function<bool()> stopped)
{
    if (remaining.isEmpty() || (stopped && stopped())) {
        if (done)
            done(written);
        return;
    }
    const qsizetype count = std::min<qsizetype>(remaining.size(), removalPartSize);
    QList<QUrl> part = remaining.first(count);
    remaining.remove(0, count);
    m_queue
        .submit([store = m_store, name, part = std::move(part)] {
            int changed = 0;
            // Errors of single files are passed over: the others still lose the tag.
            for (const QUrl& url : FinderDrawerTagAttribute::uniqueURLs(part))
                changed += FinderDrawerTagAttribute::removeFinderTag(name, url.toLocalFile(), store).wrote ? 1 : 0;
            return changed;
        })
        .then(this, [this, name, remaining = std::move(remaining), written, done = std::move(done),
                     stopped = std::move(stopped)](int changed) mutable {
            removePart(name, std::move(remaining), written + changed, std::move(done), std::move(stopped));
        });
}

} // namespace quaymark
