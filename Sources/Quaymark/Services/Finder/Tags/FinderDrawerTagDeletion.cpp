#include "Services/Finder/Tags/FinderDrawerTagDeletion.hpp"

#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"

namespace quaymark {

namespace {
// Files one walk answers with at most: one beyond a search's.
constexpr qsizetype walkLimit = FinderTaggedFileSearch::maximumResults + 1;
} // namespace

struct FinderDrawerTagDeletion::Run {
    QString name;
    std::function<void(int)> done;
    int written = 0;
    int rounds = 0;
    quint64 search = 0;
    bool cancelled = false;
};

FinderDrawerTagDeletion::FinderDrawerTagDeletion(FinderTaggedFileSearch& search, FinderDrawerTagWriter& writer, QObject* parent)
    : QObject(parent), m_search(search), m_writer(writer)
{
}

FinderDrawerTagDeletion::~FinderDrawerTagDeletion()
{
    cancel();
}

FinderDrawerTagDeletion& FinderDrawerTagDeletion::shared()
{
    static FinderDrawerTagDeletion* deletion = new FinderDrawerTagDeletion(FinderTaggedFileSearch::shared(), FinderDrawerTagWriter::shared());
    return *deletion;
}

void FinderDrawerTagDeletion::remove(const QString& name, const QList<QUrl>& loaded, std::function<void(int)> done)
{
    const QString clean = FinderDrawerSystemTags::cleanName(name);
    if (clean.isEmpty()) {
        if (done)
            done(0);
        return;
    }
    auto run = std::make_shared<Run>();
    run->name = clean;
    run->done = std::move(done);
    m_running.append(run);
    const std::weak_ptr<Run> weak = run;
    const auto stopped = [weak] {
        const auto current = weak.lock();
        return !current || current->cancelled;
    };
    QPointer<FinderDrawerTagDeletion> self(this);
    m_writer.removeTag(clean, loaded, [self, weak](int written) {
        const auto current = weak.lock();
        if (!self || !current || current->cancelled)
            return;
        current->written += written;
        self->walk(current);
    }, stopped);
}

void FinderDrawerTagDeletion::walk(const std::shared_ptr<Run>& run)
{
    if (run->rounds >= maximumRounds) {
        finish(run);
        return;
    }
    ++run->rounds;
    const std::weak_ptr<Run> weak = run;
    QPointer<FinderDrawerTagDeletion> self(this);
    run->search = m_search.searchPaths(run->name, [self, weak](QStringList found) {
        const auto current = weak.lock();
        if (!self || !current || current->cancelled)
            return;
        current->search = 0;
        if (found.isEmpty()) {
            self->finish(current);
            return;
        }
        // A full answer may have left files unfound: walk again once these are written.
        const bool more = found.size() >= walkLimit;
        self->m_writer.removeTagFromPaths(current->name, std::move(found), [self, weak, more](int written) {
            const auto again = weak.lock();
            if (!self || !again || again->cancelled)
                return;
            again->written += written;
            if (more && written > 0)
                self->walk(again);
            else
                self->finish(again);
        }, [weak] {
            const auto again = weak.lock();
            return !again || again->cancelled;
        });
    }, walkLimit);
}

void FinderDrawerTagDeletion::finish(const std::shared_ptr<Run>& run)
{
    if (!m_running.removeOne(run))
        return;
    const auto done = std::move(run->done);
    if (done)
        done(run->written);
}

void FinderDrawerTagDeletion::cancel()
{
    const QList<std::shared_ptr<Run>> running = m_running;
    m_running.clear();
    for (const auto& run : running) {
        run->cancelled = true;
        if (run->search)
            m_search.cancel(run->search);
    }
}

} // namespace quaymark
