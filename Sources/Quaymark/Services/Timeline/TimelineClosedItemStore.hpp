#pragma once

#include "Foundation/Scheduler.hpp"
#include "Services/RuntimeValueSaver.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// The conversation threads and notes the user removed from the time list, by timeline id
// ("thread:…", "notion:…"): when each was closed, its activity time then, and when it was reopened.
// An item counts as closed until it is reopened or shows newer activity. Kept in the runtime store,
// saved one second after the last change of a burst, at most the 500 most recently closed.
// Main thread.
class TimelineClosedItemStore : public QObject {
    Q_OBJECT
public:
    static inline const QString runtimeKey = QStringLiteral("Quaymark.timelineClosedItems.v1");
    static constexpr int capacity = 500;
    static constexpr Duration saveDelay = seconds(1);

    struct Entry {
        QDateTime activityAt; // the item's own activity time when it was closed
        QDateTime closedAt;
        std::optional<QDateTime> restoredAt; // set once, by the first reopening after a close

        bool operator==(const Entry&) const = default;
    };
    using Entries = QHash<QString, Entry>;

    struct Dependencies {
        Scheduler* scheduler = nullptr;
        QuaymarkRuntimeStore* runtime = nullptr;
    };

    explicit TimelineClosedItemStore(Dependencies dependencies, QObject* parent = nullptr);
    ~TimelineClosedItemStore() override;

    // The program's store, once start-up installed one (else null).
    static TimelineClosedItemStore* shared();
    static void installShared(TimelineClosedItemStore* store);

    const Entries& entries() const { return m_entries; }

    // Closed now; replaces any earlier record of the item, a reopening included.
    void markClosed(const QString& id, const QDateTime& activityAt);
    // When the item was closed, while it still counts as closed for its current activity time.
    std::optional<QDateTime> closedAt(const QString& id, const QDateTime& activityAt) const;
    std::optional<QDateTime> restoredAt(const QString& id) const;
    // Reopened now; an item never closed, or already reopened, is left as it is.
    void restore(const QString& id);

    // One JSON object from id to {"activityAt", "closedAt", "restoredAt"?}, dates in seconds since
    // 2001-01-01 UTC.
    static QByteArray encode(const Entries& entries);
    // All or nothing: one record without both dates, or with a date that is not a number, fails.
    static std::optional<Entries> decode(const QByteArray& bytes);
    // The `limit` most recently closed; ties keep the smaller id.
    static Entries newest(const Entries& entries, int limit);

    // A pending save is written now (at the program's end); returns when it is on disk.
    void flush();
    bool hasPendingSave() const { return m_saver.isPending(); }
    // Returns once the writes already started are on disk.
    void waitForSaves() { m_saver.waitUntilWritten(); }

Q_SIGNALS:
    void entriesChanged();

private:
    QDateTime now() const;
    void changed();
    std::optional<QByteArray> pruneAndEncode();

    Dependencies m_deps;
    Entries m_entries;
    RuntimeValueSaver m_saver;
};

} // namespace quaymark
