#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quaymark::platform {

// File-system events on single paths: a folder (an entry added, removed or renamed, and with
// watchFolderAndEntries() an entry written) or a file (written, extended, attributes changed,
// renamed or removed).
class FileEvents {
public:
    struct Event {
        QString path; // the watched path, as given to watch()
        // The path no longer leads to what was watched (removed, renamed, or replaced by another
        // file): the watch will report nothing more about the path.
        bool isGone = false;
        // The backend lost events (its kernel queue overflowed): anything below any watch may
        // have changed. Sent to every handler.
        bool isOverflow = false;
        // For a folder: the names of the entries the events were about. Empty when one was about
        // the folder itself, too many came, or the backend does not tell: anything in it may have changed.
        QStringList touchedNames;
    };
    using Handler = std::function<void(const Event&)>;

    // A live watch; destroying it ends it. Once the destructor has returned the handler is not
    // called again (a call under way is waited for, so a handler must not destroy its own watch).
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~FileEvents() = default;

    // Watches one existing path; none when it cannot be watched (missing, unreadable, or the
    // system's watch limit reached). The handler is called on a thread of the backend's own.
    virtual std::unique_ptr<Watch> watch(const QString& path, Handler handler) = 0;
    // Watches one folder as watch() does, and also hears when a file in it is written: one watch
    // follows every file of the folder. A backend that cannot tell writes apart reports what
    // watch() reports.
    virtual std::unique_ptr<Watch> watchFolderAndEntries(const QString& folder, Handler handler)
    {
        return watch(folder, std::move(handler));
    }
};

} // namespace quaymark::platform
