#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include <QObject>

#include <functional>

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

    void setValues(const QString& path, const QStringList& values, std::function<void(WriteOutcome)> done = {});
    // Removes the tag from each file (unique paths); `done` hears how many files were written.
    void removeTag(const QString& name, const QList<QUrl>& urls, std::function<void(int written)> done = {});

    // Blocks until the queued changes have run (tests).
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    FinderDrawerTagStore m_store;
    SerialQueue m_queue{QStringLiteral("FinderDrawerTagWriter")};
};

} // namespace quaymark
