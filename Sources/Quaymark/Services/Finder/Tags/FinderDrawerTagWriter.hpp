#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

// Every change of files' tags goes through this one queue, one at a time, so two edits of the same
// file never interleave; each re-reads the file before it writes. Entry points run on the main
// thread and answer there.
class FinderDrawerTagWriter final : public QObject {
    Q_OBJECT
public:
    using WriteOutcome = FinderDrawerTagAttribute::WriteOutcome;

    explicit FinderDrawerTagWriter(FinderDrawerTagStore store = FinderDrawerTagStore::real(), QObject* parent = nullptr);

    // The program's writer, over the real attributes.
    static FinderDrawerTagWriter& shared();

    // Files one queued job of a removal takes; the next part is queued when it is done, so other
    // edits wait at most one part.
    static constexpr int removalPartSize = 256;

    // Edits what the file holds when the job runs (`edit` runs on the queue's thread).
    void editValues(const QString& path, FinderDrawerTagAttribute::Edit edit, std::function<void(WriteOutcome)> done = {});
    // Toggles the tag (either spelling of a colour) in the file's tags as they are when the job
    // runs; the values are cleaned to their names.
    void toggleTag(const QString& path, const QString& tag, std::function<void(WriteOutcome)> done = {});
    // Removes the tag from each file (unique paths); `done` hears how many files were written.
    // `stopped`, asked on the main thread between parts, ends the removal early.
    void removeTag(const QString& name, const QList<QUrl>& urls, std::function<void(int written)> done = {},
                   std::function<bool()> stopped = {});
    // The same over the files' paths.
    void removeTagFromPaths(const QString& name, QStringList paths, std::function<void(int written)> done = {},
                            std::function<bool()> stopped = {});

    // Blocks until the queued changes have run (tests).
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    // The part of `paths` from `offset` on; the list is shared by every part, never copied.
    void removePart(const QString& name, std::shared_ptr<const QStringList> paths, qsizetype offset, int written,
                    std::function<void(int)> done, std::function<bool()> stopped);

    FinderDrawerTagStore m_store;
    SerialQueue m_queue{QStringLiteral("FinderDrawerTagWriter")};
};

} // namespace quaymark
