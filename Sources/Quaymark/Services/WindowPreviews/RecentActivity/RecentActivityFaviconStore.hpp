#pragma once

#include "Foundation/Scheduler.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace quaymark {

class SerialQueue;

// The icons of recent pages by application and page title, kept across restarts in one binary
// property list ("RecentActivityFavicons.plist" in the program's data folder): a dictionary from
// key to image bytes. At most `capacity` icons; a store that is full is emptied at once before
// the next new icon. Changes are saved together `saveDelay` after the first of them; reads and
// writes of the file run on a worker thread. Main thread.
//
// Titles of private tabs must never be handed in (see WindowPreviewRecentActivityFaviconResolver::
// privateTitleItemIDs); the store cannot tell them apart.
class RecentActivityFaviconStore : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 400;
    static constexpr Duration saveDelay = seconds(2);
    // Larger files are not read (the store then starts empty and the next save replaces them).
    static constexpr qint64 maximumFileBytes = 64 * 1024 * 1024;
    static inline const QString fileName = QStringLiteral("RecentActivityFavicons.plist");

    // An empty path keeps the icons in memory only, never reading or writing a file. Otherwise the
    // file is read at once, off the main thread; icons set meanwhile win over the file's.
    RecentActivityFaviconStore(Scheduler& scheduler, QString filePath, QObject* parent = nullptr);
    // A save still waiting is written before the store goes.
    ~RecentActivityFaviconStore() override;

    // The program's store, once start-up installed one (else null).
    static RecentActivityFaviconStore* shared();
    static void installShared(RecentActivityFaviconStore* store);
    // The file in the program's data folder.
    static QString defaultFilePath();

    // The application id, a line feed, then the title exactly as listed.
    static QString key(const QString& appID, const QString& title);

    const QString& filePath() const { return m_filePath; }
    bool persists() const { return !m_filePath.isEmpty(); }
    bool isLoaded() const { return m_loaded; }
    int count() const { return int(m_icons.size()); }
    bool hasPendingSave() const { return m_saveScheduled; }

    std::optional<QByteArray> icon(const QString& key) const;
    void set(const QByteArray& data, const QString& key);

    // A waiting save is written now; returns once it is on disk.
    void flush();
    // Returns once the file work already queued is done and its result applied.
    void waitForDisk();

    // The file form; encoding fails only when the property-list writer does.
    static std::optional<QByteArray> encode(const QHash<QString, QByteArray>& icons);
    // A dictionary whose every value is data, else none.
    static std::optional<QHash<QString, QByteArray>> decode(const QByteArray& bytes);

Q_SIGNALS:
    // The file's icons (if any) are in; icon() now answers for them.
    void loaded();

private:
    void insertBounded(const QString& key, const QByteArray& data);
    void applyLoaded(const QHash<QString, QByteArray>& icons);
    void scheduleSave();
    void save();

    Scheduler& m_scheduler;
    QString m_filePath;
    QHash<QString, QByteArray> m_icons;
    bool m_loaded = false;
    // Icons set before the file was read, replayed over its contents in order.
    QList<std::pair<QString, QByteArray>> m_setWhileLoading;
    bool m_saveScheduled = false;
    bool m_saveAfterLoad = false;
    ScheduledTask m_saveTask;
    std::unique_ptr<SerialQueue> m_disk;
};

} // namespace quaymark
