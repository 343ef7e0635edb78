#pragma once

#include "Foundation/QuaymarkFolders.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quaymark {

// The one-time move of what an earlier version wrote ($XDG_DATA_HOME/Quaymark/Quaymark,
// $XDG_CACHE_HOME/Quaymark/Quaymark, $XDG_STATE_HOME/Quaymark) into the folders of
// QuaymarkFolders. Each file or folder goes by a no-replace rename; across file systems (or out
// of a folder that cannot be changed) by a copy that is synced, renamed into place, then the old
// one deleted. A file already at the new place wins, and the old one is kept beside it as
// "<name>.old" (the same content is only deleted). Every step leaves each file in one of its two
// places, so a start after a crash finishes the move. Empty old folders are removed. Runs while
// no earlier version holds its instance lock.
class QuaymarkFolderMove {
public:
    // At most this many "<name>.old", "<name>.old.2", ... kept beside one file.
    static constexpr int maximumKeptOldCopies = 9;

    struct Item {
        QString from;
        QString to;
    };

    struct Report {
        QStringList moved;      // new places that were filled
        QStringList keptAsOld;  // ".old" files written beside a file that won
        QStringList leftBehind; // old entries that could not be removed
        QStringList failures;
        bool earlierVersionRunning = false;
        bool interrupted = false; // stopped by Operations::afterStep
        int steps = 0;            // changes made on disk
        bool changedAnything() const { return steps > 0 || !failures.isEmpty(); }
    };

    // Seams for tests.
    struct Operations {
        // rename(2) that never replaces: 0, or the errno; empty: renameat2 with RENAME_NOREPLACE.
        std::function<int(const QString& from, const QString& to)> renameNoReplace;
        // unlink(2), or rmdir(2) for a folder: 0, or the errno.
        std::function<int(const QString& path, bool folder)> remove;
        // Called after each change on disk; false stops the move there, as a crash would.
        std::function<bool()> afterStep;
    };

    // The old places and their new ones, children of the old cache folders listed one by one.
    static QList<Item> earlierLayout(const QuaymarkFolders& folders);
    // The earlier version's folders, removed when empty, the deepest first.
    static QStringList earlierFolders(const QuaymarkFolders& folders);
    static Report run(const QuaymarkFolders& folders, const Operations& operations = {});
};

} // namespace quaymark
