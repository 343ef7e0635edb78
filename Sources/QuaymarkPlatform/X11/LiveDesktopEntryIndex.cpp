#include "X11/LiveDesktopEntryIndex.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {
std::atomic<quint64> nextIndexInstance{1};
} // namespace

LiveDesktopEntryIndex::LiveDesktopEntryIndex(QStringList locales)
    : m_locales(std::move(locales)), m_instance(nextIndexInstance++), m_current(std::make_shared<const X11DesktopEntryIndex>()),
      m_read(std::make_shared<const QHash<QString, Read>>())
{
}

std::shared_ptr<const X11DesktopEntryIndex> LiveDesktopEntryIndex::current() const
{
    const std::lock_guard lock(m_lock);
    return m_current;
}

bool LiveDesktopEntryIndex::isSameFile(const Read& read, const ApplicationCatalogueEntry& found)
{
    return read.entryID == found.entryID && read.modifiedAt == found.modifiedAt && read.addedAt == found.addedAt;
}

std::optional<QByteArray> LiveDesktopEntryIndex::readEntryFile(const QString& path)
{
    const int fd = ::open(NativePath::toNative(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray contents;
    char buffer[16 * 1024];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        if (qint64(contents.size()) + got > X11DesktopEntryIndex::maximumEntryFileBytes) {
            failed = true;
            break;
        }
        contents.append(buffer, got);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return contents;
}

std::optional<X11DesktopEntry> LiveDesktopEntryIndex::readEntry(const ApplicationCatalogueEntry& found) const
{
    const std::optional<QByteArray> contents = readEntryFile(found.path);
    if (!contents)
        return std::nullopt;
    return x11_desktop_entries::parse(found.entryID, found.path, *contents, m_locales);
}

void LiveDesktopEntryIndex::follow(const QList<ApplicationCatalogueEntry>& found)
{
    const std::lock_guard walk(m_followLock);
    // The same walk as the last, every file of which was read: nothing to read or compare.
    if (m_lastWalkWholeRead && found == m_lastWalk)
        return;
    std::shared_ptr<const QHash<QString, Read>> last;
    {
        const std::lock_guard lock(m_lock);
        last = m_read;
    }
    const QHash<QString, Read>& before = *last;
    // Read outside the lock: the main thread's look-ups never wait on a file.
    QHash<QString, Read> now;
    now.reserve(found.size());
    std::vector<const Parsed*> listed;
    listed.reserve(size_t(found.size()));
    bool wholeRead = true;
    for (const ApplicationCatalogueEntry& file : found) {
        if (now.contains(file.path))
            continue;
        const auto known = before.constFind(file.path);
        Read read;
        if (known != before.constEnd() && isSameFile(*known, file)) {
            read = *known;
        } else {
            const std::optional<QByteArray> contents = readEntryFile(file.path);
            m_filesRead.fetch_add(1, std::memory_order_relaxed);
            if (!contents) {
                wholeRead = false;
                continue; // unreadable now: read again by the next walk
            }
            read = Read{file.entryID, file.modifiedAt, file.addedAt, nullptr};
            if (std::optional<X11DesktopEntry> entry = x11_desktop_entries::parse(file.entryID, file.path, *contents, m_locales)) {
                X11DesktopEntryIndex::Keys keys = X11DesktopEntryIndex::keysOf(*entry);
                read.parsed = std::make_shared<const Parsed>(Parsed{std::move(*entry), std::move(keys)});
            }
        }
        if (read.parsed)
            listed.push_back(read.parsed.get());
        now.insert(file.path, std::move(read));
    }
    m_lastWalk = found;
    m_lastWalkWholeRead = wholeRead;
    // A file read again that says what it said before keeps the index.
    bool same = listed.size() == m_currentParsed.size();
    for (size_t i = 0; same && i < listed.size(); ++i)
        same = listed[i] == m_currentParsed[i] || listed[i]->entry == m_currentParsed[i]->entry;
    std::shared_ptr<const X11DesktopEntryIndex> made;
    if (!same) {
        QList<X11DesktopEntry> entries;
        QList<X11DesktopEntryIndex::Keys> keys;
        entries.reserve(qsizetype(listed.size()));
        keys.reserve(qsizetype(listed.size()));
        for (const Parsed* parsed : listed) {
            entries.append(parsed->entry);
            keys.append(parsed->keys);
        }
        made = std::make_shared<const X11DesktopEntryIndex>(std::move(entries), keys);
    }
    m_currentParsed = std::move(listed);
    bool changed = false;
    {
        const std::lock_guard lock(m_lock);
        m_read = std::make_shared<const QHash<QString, Read>>(std::move(now));
        m_readGeneration.fetch_add(1, std::memory_order_release);
        if (made) {
            m_current = std::move(made);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT this->changed();
}

const X11DesktopEntry* LiveDesktopEntryIndex::entryHere(const ApplicationCatalogueEntry& found,
                                                        std::optional<X11DesktopEntry>& readNow) const
{
    // One hold per thread, of the last index it looked in: bounded by the threads.
    struct Hold {
        quint64 instance = 0;
        quint64 generation = 0;
        std::shared_ptr<const QHash<QString, Read>> read;
    };
    thread_local Hold hold;
    const quint64 generation = m_readGeneration.load(std::memory_order_acquire);
    if (hold.instance != m_instance || hold.generation != generation || !hold.read) {
        const std::lock_guard lock(m_lock);
        hold = Hold{m_instance, m_readGeneration.load(std::memory_order_relaxed), m_read};
    }
    if (const auto known = hold.read->constFind(found.path); known != hold.read->constEnd() && isSameFile(*known, found))
        return known->parsed ? &known->parsed->entry : nullptr;
    readNow = readEntry(found);
    return readNow ? &*readNow : nullptr;
}

} // namespace quaymark::platform
