#pragma once

#include "Foundation/FileStamp.hpp"
#include "Services/Conversations/DSH/DSHSessionFiles.hpp"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace quaymark::dsh {

// Session-file summaries kept between snapshots, keyed by path. A file is read and decoded again
// only when its size or modification time changed. Safe from any thread: the lock guards the map
// only, never a read or a decode.
class SessionFileCache {
public:
    // Past this many records a store first drops the records of files that no longer exist. The
    // records of existing files stay, so the map holds at most max(this + 1, session files).
    static constexpr qsizetype kPruneThreshold = 1000;

    // The summary of the file at `path`; none when its attributes or its bytes cannot be read or
    // it is not a valid session file. A failure stores nothing, so the next call tries again.
    std::optional<CachedEntry> read(const QString& path);

    static std::optional<QString> cleanLine(const std::optional<QString>& text) { return dsh::cleanLine(text); }

    qsizetype storedCount() const;

private:
    struct Record {
        FileStamp stamp; // links followed; compared by size and modification time alone
        CachedEntry entry;
    };

    mutable std::mutex m_lock;
    QHash<QString, Record> m_storage;
};

} // namespace quaymark::dsh
