#include "Services/Notes/Obsidian/ObsidianRecentNotes.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"
#include "Foundation/NativePath.hpp"

#include <QElapsedTimer>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <memory>
#include <queue>
#include <vector>

namespace quaymark {

namespace {

struct ObsidianHeapItem {
    qint64 msecs = 0;
    qint64 order = 0; // walk position: among equal dates the earlier is kept first
    QString path;
};

// Newer first; among equal dates the earlier in the walk.
bool obsidianNewerThan(const ObsidianHeapItem& a, const ObsidianHeapItem& b)
{
    return a.msecs != b.msecs ? a.msecs > b.msecs : a.order < b.order;
}

bool obsidianIsNote(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && dot != name && ::strcasecmp(dot + 1, "md") == 0;
}

} // namespace

ObsidianRecentNotes::Scan ObsidianRecentNotes::scan(const QString& vault, const Limits& limits,
                                                    const NotionSidebarCancellation* cancellation)
{
    Scan result;
    QElapsedTimer elapsed;
    elapsed.start();
    // The heap's top is the oldest kept note, the first to go.
    auto olderOnTop = [](const ObsidianHeapItem& a, const ObsidianHeapItem& b) { return obsidianNewerThan(a, b); };
    std::priority_queue<ObsidianHeapItem, std::vector<ObsidianHeapItem>, decltype(olderOnTop)> kept(olderOnTop);
    qint64 notes = 0;
    qint64 items = 0;
    std::vector<QByteArray> folders{NativePath::toNative(vault)};
    bool stopped = false;
    while (!folders.empty() && !stopped) {
        const QByteArray folder = std::move(folders.back());
        folders.pop_back();
        const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(descriptor), &::closedir);
        if (!directory) {
            ::close(descriptor);
            continue;
        }
        std::vector<QByteArray> below;
        while (const dirent* item = ::readdir(directory.get())) {
            if (item->d_name[0] == '.')
                continue;
            if (++items > limits.items || elapsed.elapsed() > limits.budget.count()) {
                result.incomplete = true;
                stopped = true;
                break;
            }
            if (cancellation && cancellation->isCancelled()) {
                stopped = true;
                break;
            }
            const bool note = obsidianIsNote(item->d_name);
            if (!note && item->d_type != DT_DIR && item->d_type != DT_UNKNOWN)
                continue;
            struct statx values {};
            if (::statx(descriptor, item->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME, &values) != 0)
                continue;
            if (S_ISDIR(values.stx_mode)) {
                below.push_back(folder + '/' + item->d_name);
                continue;
            }
            if (!note || !S_ISREG(values.stx_mode))
                continue;
            ObsidianHeapItem found{qint64(values.stx_mtime.tv_sec) * 1000 + values.stx_mtime.tv_nsec / 1000000, notes++, {}};
            const bool room = int(kept.size()) < limits.entries;
            if (!room && (limits.entries <= 0 || !obsidianNewerThan(found, kept.top())))
                continue;
            // The path is made only for a note that is kept.
            found.path = NativePath::fromNative(folder + '/' + item->d_name);
            if (!room)
                kept.pop();
            kept.push(std::move(found));
        }
        // Subfolders in listing order: the first listed is walked first.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            folders.push_back(std::move(*it));
    }
    if (notes > limits.entries)
        result.incomplete = true;
    std::vector<ObsidianHeapItem> newest;
    newest.reserve(kept.size());
    while (!kept.empty()) {
        newest.push_back(kept.top());
        kept.pop();
    }
    std::reverse(newest.begin(), newest.end());
    for (ObsidianHeapItem& item : newest)
        result.records.append({std::move(item.path), QDateTime::fromMSecsSinceEpoch(item.msecs, Qt::UTC)});
    return result;
}

ObsidianRecentNotes::Groups ObsidianRecentNotes::recentGroups(const QString& vault, const NotionSidebarSource& source,
                                                              const Limits& limits, const NotionSidebarCancellation* cancellation)
{
    const Scan scanned = scan(vault, limits, cancellation);
    Groups result;
    result.incomplete = scanned.incomplete;
    if (scanned.records.isEmpty())
        return result;
    NotionSidebarGroup group;
    group.id = NotionSidebarGroupKind::Recents;
    group.title = QuaymarkL10n::text(QStringLiteral("notion.recents"), QStringLiteral("Recents"));
    for (const Record& record : scanned.records) {
        NotionSidebarEntry entry;
        entry.id = ObsidianVaultTree::id(record.path);
        entry.source = source;
        const QString name = record.path.mid(record.path.lastIndexOf(u'/') + 1);
        entry.title = name.left(name.lastIndexOf(u'.'));
        entry.editedAt = record.date;
        entry.filePath = record.path;
        group.entries.append(std::move(entry));
    }
    result.groups.append(std::move(group));
    return result;
}

} // namespace quaymark
