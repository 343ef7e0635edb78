#pragma once

#include "Platform/Workspace/ApplicationCatalogueSource.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quaymark::platform {

// The desktop entries of the application folders as their last walk found them. Every walk of the
// folders (the catalogue's scans and its checks after a folder event) hands its entries here, and
// only the files that are new or changed since the previous walk are read again. The catalogue's
// facts, launching, window matching and the app lock all read this one index, so an entry
// installed while the program runs is known to all of them at once.
// Any thread; changed() comes on the thread of the walk that changed the index.
class LiveDesktopEntryIndex final : public QObject {
    Q_OBJECT
public:
    explicit LiveDesktopEntryIndex(QStringList locales = {});

    // The index now; never null.
    std::shared_ptr<const X11DesktopEntryIndex> current() const;
    // Takes a walk's entries (root after root, the first of an id only): files new or changed since
    // the last walk are read, those no longer found are dropped. changed() when the index differs.
    void follow(const QList<ApplicationCatalogueEntry>& found);
    // The entry the file found by a walk holds, for a look at it now, on a thread that looks up
    // many: when the file is unchanged since it was read, from this thread's hold of the index's
    // entries (taken again only after a walk changed them, so threads looking up at once share no
    // lock or count), else read now into `readNow`. Good until this thread's next look-up; null
    // when it is no application entry or cannot be read.
    const X11DesktopEntry* entryHere(const ApplicationCatalogueEntry& found, std::optional<X11DesktopEntry>& readNow) const;

    // The file's bytes, read within X11DesktopEntryIndex::maximumEntryFileBytes; none when it
    // cannot be read or is larger.
    static std::optional<QByteArray> readEntryFile(const QString& path);
    // The entry files the walks followed so far read (any thread).
    quint64 filesRead() const { return m_filesRead.load(std::memory_order_relaxed); }

Q_SIGNALS:
    void changed();

private:
    // A file's entry as read, with its keys; shared by the walks that find the file unchanged and
    // by the indexes that hold it.
    using Parsed = X11DesktopEntryIndex::Keyed;
    struct Read {
        QString entryID;
        std::optional<QDateTime> modifiedAt;
        std::optional<QDateTime> addedAt;
        X11DesktopEntryIndex::SharedKeyed parsed; // null: the file is no application entry
    };
    // The reads by path, in shards a copy shares until one of the copies changes one of them: a
    // walk that changes a few files copies only their shards.
    using ReadTable = CopyOnWriteShards<Read, 64>;
    // What one walk makes of the files: by path, and in the walk's order (null: no entry, unreadable
    // or a path found before in the walk).
    struct Followed {
        ReadTable read;
        std::vector<const Parsed*> walkParsed;
        bool wholeRead = true;
        bool repeats = false;
        bool same = false; // the entries are those of the last walk
        // Patched: the last walk's files [head, oldEnd) became this walk's [head, newEnd).
        std::optional<std::pair<qsizetype, qsizetype>> replaced; // head, oldEnd
        qsizetype newEnd = 0;
    };
    // The index made of a walk's entries: the current one patched where the walk replaced files,
    // else made whole.
    std::shared_ptr<const X11DesktopEntryIndex> indexOf(const Followed& made) const;
    // Past this many files between the start and the end a walk shares with the last, the whole walk is followed.
    static constexpr qsizetype maximumPatchedFiles = 256;
    static bool isSameFile(const Read& read, const ApplicationCatalogueEntry& found);
    static bool sameEntries(const std::vector<const Parsed*>& a, const std::vector<const Parsed*>& b);
    std::optional<X11DesktopEntry> readEntry(const ApplicationCatalogueEntry& found) const;
    // The file's read: kept from `before` when unchanged, else read now; false when unreadable.
    bool readInto(const ApplicationCatalogueEntry& file, const ReadTable& before, Read& read);
    // The last walk's reads patched where the walk differs from it; none when it cannot be.
    std::optional<Followed> followChanged(const QList<ApplicationCatalogueEntry>& found, const ReadTable& before);
    Followed followWhole(const QList<ApplicationCatalogueEntry>& found, const ReadTable& before);

    const QStringList m_locales;
    std::mutex m_followLock; // one walk at a time is followed; guards the last walk
    QList<ApplicationCatalogueEntry> m_lastWalk; // at most what a walk finds
    bool m_lastWalkWholeRead = false;
    bool m_lastWalkRepeats = false; // the last walk found a path twice
    // The last walk's entries in its order (null where none); each held by m_read.
    std::vector<const Parsed*> m_walkParsed;
    const quint64 m_instance; // unique among the indexes of the process, for the threads' holds
    std::atomic<quint64> m_readGeneration{0}; // counts the replacements of m_read
    std::atomic<quint64> m_filesRead{0};
    mutable std::mutex m_lock; // guards what follows, held only to take or put a pointer
    std::shared_ptr<const X11DesktopEntryIndex> m_current;
    // By path: at most what a walk finds; never null. Replaced whole, so readers look up outside the lock.
    std::shared_ptr<const ReadTable> m_read;
};

} // namespace quaymark::platform
