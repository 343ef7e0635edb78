#include "X11/LiveDesktopEntryIndex.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {
std::atomic<quint64> nextIndexInstance{1};
} // namespace

LiveDesktopEntryIndex::LiveDesktopEntryIndex(QStringList locales)
    : m_locales(std::move(locales)), m_instance(nextIndexInstance++), m_current(std::make_shared<const X11DesktopEntryIndex>()),
      m_read(std::make_shared<const ReadTable>())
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

bool LiveDesktopEntryIndex::readInto(const ApplicationCatalogueEntry& file, const ReadTable& before, Read& read)
{
    const Read* known = before.find(file.path);
    if (known && isSameFile(*known, file)) {
        read = *known;
        return true;
    }
    const std::optional<QByteArray> contents = readEntryFile(file.path);
    m_filesRead.fetch_add(1, std::memory_order_relaxed);
    if (!contents)
        return false;
    read = Read{file.entryID, file.modifiedAt, file.addedAt, nullptr};
    if (std::optional<X11DesktopEntry> entry = x11_desktop_entries::parse(file.entryID, file.path, *contents, m_locales))
        read.parsed = X11DesktopEntryIndex::keyed(std::move(*entry));
    return true;
}

bool LiveDesktopEntryIndex::sameEntries(const std::vector<const Parsed*>& a, const std::vector<const Parsed*>& b)
{
    auto left = a.begin();
    auto right = b.begin();
    for (;;) {
        left = std::find_if(left, a.end(), [](const Parsed* parsed) { return parsed != nullptr; });
        right = std::find_if(right, b.end(), [](const Parsed* parsed) { return parsed != nullptr; });
        if (left == a.end() || right == b.end())
            return left == a.end() && right == b.end();
        if (*left != *right && !((*left)->entry == (*right)->entry))
            return false;
        ++left;
        ++right;
    }
}

std::optional<LiveDesktopEntryIndex::Followed> LiveDesktopEntryIndex::followChanged(const QList<ApplicationCatalogueEntry>& found,
                                                                                   const ReadTable& before)
{
    // Only a walk that repeats no path, every file of which was read, is patched.
    if (!m_lastWalkWholeRead || m_lastWalkRepeats)
        return std::nullopt;
    const qsizetype common = std::min(found.size(), m_lastWalk.size());
    qsizetype head = 0;
    while (head < common && found.at(head) == m_lastWalk.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && found.at(found.size() - 1 - tail) == m_lastWalk.at(m_lastWalk.size() - 1 - tail))
        ++tail;
    const qsizetype oldEnd = m_lastWalk.size() - tail;
    const qsizetype newEnd = found.size() - tail;
    if ((oldEnd - head) + (newEnd - head) > maximumPatchedFiles)
        return std::nullopt;
    Followed made;
    made.replaced.emplace(head, oldEnd);
    made.newEnd = newEnd;
    made.read = before;
    for (qsizetype i = head; i < oldEnd; ++i)
        made.read.remove(m_lastWalk.at(i).path);
    std::vector<const Parsed*> middle;
    middle.reserve(size_t(newEnd - head));
    for (qsizetype i = head; i < newEnd; ++i) {
        const ApplicationCatalogueEntry& file = found.at(i);
        // A path the walk holds twice: the whole walk is followed.
        if (made.read.contains(file.path))
            return std::nullopt;
        Read read;
        if (!readInto(file, before, read)) {
            made.wholeRead = false;
            middle.push_back(nullptr);
            continue;
        }
        middle.push_back(read.parsed.get());
        made.read.insert(file.path, std::move(read));
    }
    const auto oldMiddle = m_walkParsed.begin() + head;
    made.same = sameEntries(std::vector<const Parsed*>(oldMiddle, m_walkParsed.begin() + oldEnd), middle);
    made.walkParsed.reserve(size_t(found.size()));
    made.walkParsed.insert(made.walkParsed.end(), m_walkParsed.begin(), oldMiddle);
    made.walkParsed.insert(made.walkParsed.end(), middle.begin(), middle.end());
    made.walkParsed.insert(made.walkParsed.end(), m_walkParsed.begin() + oldEnd, m_walkParsed.end());
    return made;
}

LiveDesktopEntryIndex::Followed LiveDesktopEntryIndex::followWhole(const QList<ApplicationCatalogueEntry>& found,
                                                                   const ReadTable& before)
{
    Followed made;
    made.walkParsed.reserve(size_t(found.size()));
    for (const ApplicationCatalogueEntry& file : found) {
        Read read;
        if (made.read.contains(file.path)) {
            made.repeats = true;
        } else if (!readInto(file, before, read)) {
            made.wholeRead = false; // unreadable now: read again by the next walk
        } else {
            made.walkParsed.push_back(read.parsed.get());
            made.read.insert(file.path, std::move(read));
            continue;
        }
        made.walkParsed.push_back(nullptr);
    }
    made.same = sameEntries(made.walkParsed, m_walkParsed);
    return made;
}

void LiveDesktopEntryIndex::follow(const QList<ApplicationCatalogueEntry>& found)
{
    const std::lock_guard walk(m_followLock);
    // The same walk as the last, every file of which was read: nothing to read or compare.
    if (m_lastWalkWholeRead && found == m_lastWalk)
        return;
    std::shared_ptr<const ReadTable> last;
    {
        const std::lock_guard lock(m_lock);
        last = m_read;
    }
    // Read outside the lock: the main thread's look-ups never wait on a file. The files between
    // what this walk and the last share at their start and end are read; the others are kept.
    std::optional<Followed> spliced = followChanged(found, *last);
    Followed made = spliced ? std::move(*spliced) : followWhole(found, *last);
    m_lastWalk = found;
    m_lastWalkWholeRead = made.wholeRead;
    m_lastWalkRepeats = made.repeats;
    // A file read again that says what it said before keeps the index.
    std::shared_ptr<const X11DesktopEntryIndex> index;
    if (!made.same)
        index = indexOf(made);
    m_walkParsed = std::move(made.walkParsed);
    {
        const std::lock_guard lock(m_lock);
        m_read = std::make_shared<const ReadTable>(std::move(made.read));
        m_readGeneration.fetch_add(1, std::memory_order_release);
        if (index)
            m_current = std::move(index);
    }
    if (!made.same)
        Q_EMIT this->changed();
}

std::shared_ptr<const X11DesktopEntryIndex> LiveDesktopEntryIndex::indexOf(const Followed& made) const
{
    std::vector<X11DesktopEntryIndex::SharedKeyed> entries;
    const auto take = [&](auto begin, auto end) {
        for (auto at = begin; at != end; ++at)
            if (const Parsed* parsed = *at)
                entries.push_back(parsed->shared_from_this());
    };
    if (made.replaced) {
        // The index's entries are the last walk's that have one, in its order.
        const auto [head, oldEnd] = *made.replaced;
        const auto counted = [](auto begin, auto end) {
            return qsizetype(std::count_if(begin, end, [](const Parsed* parsed) { return parsed != nullptr; }));
        };
        const qsizetype from = counted(m_walkParsed.begin(), m_walkParsed.begin() + head);
        const qsizetype to = from + counted(m_walkParsed.begin() + head, m_walkParsed.begin() + oldEnd);
        take(made.walkParsed.begin() + head, made.walkParsed.begin() + made.newEnd);
        std::shared_ptr<const X11DesktopEntryIndex> before;
        {
            const std::lock_guard lock(m_lock);
            before = m_current;
        }
        if (std::optional<X11DesktopEntryIndex> spliced = before->withEntriesReplaced(from, to, entries))
            return std::make_shared<const X11DesktopEntryIndex>(std::move(*spliced));
        entries.clear();
    }
    entries.reserve(made.walkParsed.size());
    take(made.walkParsed.begin(), made.walkParsed.end());
    return std::make_shared<const X11DesktopEntryIndex>(std::move(entries));
}

const X11DesktopEntry* LiveDesktopEntryIndex::entryHere(const ApplicationCatalogueEntry& found,
                                                        std::optional<X11DesktopEntry>& readNow) const
{
    // One hold per thread, of the last index it looked in: bounded by the threads.
    struct Hold {
        quint64 instance = 0;
        quint64 generation = 0;
        std::shared_ptr<const ReadTable> read;
    };
    thread_local Hold hold;
    const quint64 generation = m_readGeneration.load(std::memory_order_acquire);
    if (hold.instance != m_instance || hold.generation != generation || !hold.read) {
        const std::lock_guard lock(m_lock);
        hold = Hold{m_instance, m_readGeneration.load(std::memory_order_relaxed), m_read};
    }
    if (const Read* known = hold.read->find(found.path); known && isSameFile(*known, found))
        return known->parsed ? &known->parsed->entry : nullptr;
    readNow = readEntry(found);
    return readNow ? &*readNow : nullptr;
}

} // namespace quaymark::platform
