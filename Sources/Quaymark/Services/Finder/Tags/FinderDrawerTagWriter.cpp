#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"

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
    m_queue.submit([store = m_store, path, values] { return FinderDrawerTagAttribute::replaceFinderTagValues(values, path, store); })
        .then(this, [done = std::move(done)](WriteOutcome outcome) {
            if (done)
                done(outcome);
        });
}

void FinderDrawerTagWriter::removeTag(const QString& name, const QList<QUrl>& urls, std::function<void(int)> done)
{
    const QList<QUrl> unique = FinderDrawerTagAttribute::uniqueURLs(urls);
    m_queue
        .submit([store = m_store, name, unique] {
            int written = 0;
            // Errors of single files are passed over: the others still lose the tag.
            for (const QUrl& url : unique)
                written += FinderDrawerTagAttribute::removeFinderTag(name, url.toLocalFile(), store).wrote ? 1 : 0;
            return written;
        })
        .then(this, [done = std::move(done)](int written) {
            if (done)
                done(written);
        });
}

} // namespace quaymark
