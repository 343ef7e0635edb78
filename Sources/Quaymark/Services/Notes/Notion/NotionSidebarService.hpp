#pragma once

#include "Services/Notes/Notion/NotionCacheDatabase.hpp"
#include "Services/Notes/Notion/NotionRecents.hpp"
#include "Services/Notes/NotionSidebarReading.hpp"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class SerialQueue;

// The notes of a running Notion: its recently visited, favourite and private pages, read from its
// local cache without writing to it, each with its icon and, for unfolded pages, its sub-pages.
// Every cache operation runs on the service's own serial queue, one at a time, inside one cache
// opening and a time budget; callers suspend until the answer comes back on their thread.
class NotionSidebarService final : public NotionSidebarReading {
public:
    // The launch date of a running Notion process, none for any other process. Any thread.
    using Session = std::function<std::optional<QDateTime>(qint32 pid)>;
    // Hands a page link to Notion; true when it was handed over. Main thread.
    using Opener = std::function<QCoro::Task<bool>(QUrl url)>;

    struct Options {
        QString directory; // Notion's own folder: "notion.db", "state.json", its Local Storage
        Session session;   // none: no process counts as Notion
        Opener opener;     // none: nothing opens
        double readBudget = NotionCacheDatabase::defaultBudgetSeconds;
        NotionRecents::Lookup localStorage; // none: the LevelDB folder is read directly
        std::function<void()> prepare;      // runs on the queue before each operation; none: nothing
    };

    static constexpr int maximumEntries = 200;
    static constexpr int maximumAncestors = 12;
    static constexpr int childRowLimit = 201;
    static constexpr int excerptBlockLimit = 12;
    static constexpr int excerptCharacterLimit = 200;

    explicit NotionSidebarService(Options options);
    ~NotionSidebarService() override;

    QCoro::Task<NotionSidebarReadResult> read(qint32 pid, QSet<QUuid> expandedPages,
                                              std::shared_ptr<NotionSidebarCancellation> cancellation) override;
    QCoro::Task<NotionSidebarOpenResult> open(NotionSidebarEntry entry, std::function<void()> prepare) override;
    bool loadsFullTree() const override { return false; }
    std::optional<NotionSidebarChangeWatch> changeWatch(const NotionSidebarSource& source) const override;
    // The launch date of the process with the stamps of "notion.db" and its side files,
    // "state.json", and the Local Storage folder and its files; none when the options give a
    // Local Storage lookup of their own.
    std::optional<NotionSidebarReadInputs> readInputs(qint32 pid) const override;

    // A few lines of the page's first text blocks; none when the entry is stale or has no text.
    QCoro::Task<std::optional<QString>> excerpt(NotionSidebarEntry entry);
    // The excerpt of a page of the account, read from the Notion process `pid` shows now (its
    // space as Notion names it). Blocks the calling thread (never the main thread, never the
    // service's queue).
    std::optional<QString> currentExcerptNow(qint32 pid, const QUuid& page, const QString& userID);

    // Whether a changed path is one of the files a read uses.
    static bool isWatchedChange(const QString& path);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quaymark
