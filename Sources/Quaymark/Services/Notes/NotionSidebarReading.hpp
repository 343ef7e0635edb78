#pragma once

#include "Foundation/FileStamp.hpp"
#include "Models/Notes/NotionSidebarModels.hpp"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// What a read of a process's notes looks at, as a reader tells it without reading: the process's
// launch and the stamps of the files it reads.
struct NotionSidebarReadInputs {
    std::optional<QDateTime> launched;
    QList<std::optional<FileStamp>> files;
    bool operator==(const NotionSidebarReadInputs&) const = default;
};

// A notes reader (the Notion cache, an Obsidian vault). Every outcome is a result case; nothing
// throws. Reads and opens run on the reader's own serial queue and resume the caller on its thread.
class NotionSidebarReading {
public:
    virtual ~NotionSidebarReading() = default;

    // Reads the notes of the process; the children of `expandedPages` too. Ends with Cancelled
    // once `cancellation` is set.
    virtual QCoro::Task<NotionSidebarReadResult> read(qint32 pid, QSet<QUuid> expandedPages,
                                                      std::shared_ptr<NotionSidebarCancellation> cancellation) = 0;
    // Hands the entry to its application; `prepare` runs on the main thread just before.
    virtual QCoro::Task<NotionSidebarOpenResult> open(NotionSidebarEntry entry, std::function<void()> prepare) = 0;
    // One read gives every level of the tree: unfolding needs no new read.
    virtual bool loadsFullTree() const = 0;
    // What to watch for changes of the source's notes; none when nothing can be watched.
    virtual std::optional<NotionSidebarChangeWatch> changeWatch(const NotionSidebarSource& source) const = 0;
    // While they stay equal, a read of the process with the same pages unfolded gives what the
    // last one gave. None where the reader cannot tell (the caller reads). Main thread, cheap.
    virtual std::optional<NotionSidebarReadInputs> readInputs(qint32 pid) const
    {
        Q_UNUSED(pid);
        return std::nullopt;
    }
};

} // namespace quaymark
