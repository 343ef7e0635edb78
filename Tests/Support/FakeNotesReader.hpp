#pragma once

#include "Services/Notes/NotionSidebarReading.hpp"

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace quaymark::testing {

// A notes reader whose reads and opens wait until the test answers them, or answer at once with
// the results set in `readAnswer` / `openAnswer`.
class FakeNotesReader final : public NotionSidebarReading {
public:
    struct Read {
        qint32 pid = 0;
        QSet<QUuid> pages;
        std::shared_ptr<NotionSidebarCancellation> token;
        std::optional<NotionSidebarReadResult> result;
        std::coroutine_handle<> handle;
    };
    struct Open {
        NotionSidebarEntry entry;
        std::function<void()> prepare;
        std::optional<NotionSidebarOpenResult> result;
        std::coroutine_handle<> handle;
    };

    QCoro::Task<NotionSidebarReadResult> read(qint32 pid, QSet<QUuid> expandedPages,
                                              std::shared_ptr<NotionSidebarCancellation> cancellation) override
    {
        auto read = std::make_shared<Read>(Read{pid, std::move(expandedPages), std::move(cancellation), readAnswer, {}});
        ++readCount;
        if (!read->result)
            pendingReads.push_back(read);
        Awaiter<Read> answered{read}; // named: no temporary in the awaited expression
        co_await answered;
        co_return *read->result;
    }

    QCoro::Task<NotionSidebarOpenResult> open(NotionSidebarEntry entry, std::function<void()> prepare) override
    {
        auto open = std::make_shared<Open>(Open{std::move(entry), std::move(prepare), openAnswer, {}});
        opened.append(open->entry);
        if (!open->result)
            pendingOpens.push_back(open);
        else if (open->prepare)
            open->prepare();
        Awaiter<Open> answered{open};
        co_await answered;
        co_return *open->result;
    }

    bool loadsFullTree() const override { return fullTree; }
    std::optional<NotionSidebarChangeWatch> changeWatch(const NotionSidebarSource&) const override { return watch; }
    std::optional<NotionSidebarReadInputs> readInputs(qint32) const override { return inputs; }

    // Answers the oldest waiting read (or open); false when none waits.
    bool finishRead(NotionSidebarReadResult result)
    {
        if (pendingReads.empty())
            return false;
        auto read = pendingReads.front();
        pendingReads.pop_front();
        read->result = std::move(result);
        if (read->handle)
            read->handle.resume();
        return true;
    }
    bool finishOpen(NotionSidebarOpenResult result)
    {
        if (pendingOpens.empty())
            return false;
        auto open = pendingOpens.front();
        pendingOpens.pop_front();
        if (open->prepare)
            open->prepare();
        open->result = result;
        if (open->handle)
            open->handle.resume();
        return true;
    }

    std::optional<NotionSidebarReadResult> readAnswer;
    std::optional<NotionSidebarOpenResult> openAnswer;
    bool fullTree = false;
    std::optional<NotionSidebarChangeWatch> watch;
    std::optional<NotionSidebarReadInputs> inputs; // none: the reader cannot tell, every read is made
    int readCount = 0;
    QList<NotionSidebarEntry> opened;
    std::deque<std::shared_ptr<Read>> pendingReads;
    std::deque<std::shared_ptr<Open>> pendingOpens;

private:
    template <typename T>
    struct Awaiter {
        std::shared_ptr<T> item;
        bool await_ready() const noexcept { return item->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { item->handle = handle; }
        void await_resume() const noexcept {}
    };
};

// A snapshot of one group of top-level entries titled by `titles`, for the process `pid`.
inline NotionSidebarSnapshot notesSnapshot(qint32 pid, QList<NotionSidebarGroup> groups, QString userID = QStringLiteral("user"))
{
    NotionSidebarSnapshot snapshot;
    snapshot.source = NotionSidebarSource{pid, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC), userID, QStringLiteral("space")};
    for (NotionSidebarGroup& group : groups)
        for (NotionSidebarEntry& entry : group.entries)
            entry.source = snapshot.source;
    snapshot.groups = std::move(groups);
    return snapshot;
}

inline NotionSidebarEntry noteEntry(const QString& title, QList<QUuid> ancestors = {}, bool hasChildren = false)
{
    NotionSidebarEntry entry;
    entry.id = QUuid::createUuidV5(QUuid(), title);
    entry.title = title;
    entry.ancestors = std::move(ancestors);
    entry.hasChildren = hasChildren;
    return entry;
}

} // namespace quaymark::testing
