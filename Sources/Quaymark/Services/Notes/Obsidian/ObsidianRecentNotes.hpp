#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"

#include <chrono>
#include <memory>

namespace quaymark {

// A vault's most recently changed notes (".md" files), newest first. The whole vault is walked
// (hidden items skipped, links not followed) while the newest notes are kept in a bounded heap;
// the walk stops at the item limit or the time budget and then says it is incomplete.
class ObsidianRecentNotes {
public:
    struct Limits {
        int entries = 200;
        int items = 200000;
        std::chrono::milliseconds budget{750};
    };
    struct Record {
        QString path;
        QDateTime date;
        bool operator==(const Record&) const = default;
    };
    struct Scan {
        QList<Record> records; // newest first; equal dates in walk order
        bool incomplete = false; // more notes than kept, or the walk was cut short
    };
    struct Groups {
        QList<NotionSidebarGroup> groups; // none or one "Recents" group
        bool incomplete = false;
    };

    static Scan scan(const QString& vault, const Limits& limits, const NotionSidebarCancellation* cancellation);
    static Groups recentGroups(const QString& vault, const NotionSidebarSource& source, const Limits& limits,
                               const NotionSidebarCancellation* cancellation);
};

} // namespace quaymark
