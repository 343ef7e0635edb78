#pragma once

#include "Services/Notes/Notion/NotionSidebarService.hpp"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <memory>

namespace quaymark {

namespace platform {
class Workspace;
}

// The running Notion processes and their launch dates, kept from the workspace's notifications on
// the main thread so that the reader's queue can ask without touching the workspace.
class NotionAppSession final : public QObject {
public:
    // Main thread; follows `workspace` until either goes.
    explicit NotionAppSession(platform::Workspace& workspace, QObject* parent = nullptr);

    // The launch date of a running Notion of this pid; none otherwise. Any thread.
    std::optional<QDateTime> launchDate(qint32 pid) const;
    // A session function over the table; it stays valid after this object goes (then it
    // answers what it knew last). Any thread.
    NotionSidebarService::Session session() const;
    // The running Notion of the lowest pid, none when none runs. Any thread, also after this object goes.
    std::function<std::optional<qint32>()> runningProcess() const;
    // Opens a Notion page link with the installed Notion; refuses any other address.
    static NotionSidebarService::Opener openerOf(platform::Workspace& workspace);

private:
    struct Table {
        mutable QMutex lock;
        QHash<qint32, std::optional<QDateTime>> running;
    };
    void apply(qint32 pid, const std::optional<QDateTime>& launchedAt, bool running);

    std::shared_ptr<Table> m_table = std::make_shared<Table>();
};

} // namespace quaymark
