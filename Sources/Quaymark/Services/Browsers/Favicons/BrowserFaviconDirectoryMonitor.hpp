#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quaymark {

// Watches browsers' profile folders and the favicon database files in them. All its state lives
// on a serial queue of its own; update and stop return at once. The change handler runs on that
// queue, once per event, with the folder in which something changed.
class BrowserFaviconDirectoryMonitor {
public:
    using ChangeHandler = std::function<void(const QString& folder)>;

    explicit BrowserFaviconDirectoryMonitor(std::shared_ptr<platform::FileEvents> events);
    ~BrowserFaviconDirectoryMonitor();
    BrowserFaviconDirectoryMonitor(const BrowserFaviconDirectoryMonitor&) = delete;
    BrowserFaviconDirectoryMonitor& operator=(const BrowserFaviconDirectoryMonitor&) = delete;

    // The favicon database files looked for in each folder.
    static const QStringList& observedFileNames();

    // Watches each folder and those of its favicon files that exist, and replaces the handler.
    // The folders are cleaned and de-duplicated; the same set in another order keeps the watches.
    // A folder event rebuilds every watch, so files created later are picked up; a file event
    // rebuilds only when the file was removed, renamed or replaced.
    void update(const QStringList& folders, ChangeHandler onChange);
    // Ends every watch and forgets the folders and the handler.
    void stop();

    // For tests: the paths watched once every request made so far has been applied.
    QStringList watchedPaths();
    // For tests: how many times the watches were rebuilt, after the queue ran what it had.
    int rebuildCount();

private:
    void rebuildSources();
    void addSource(const QString& path, const QString& notificationPath, bool rebuildAfterEvent);
    void cancelSources();
    void handleEvent(quint64 generation, const QString& notificationPath, bool rebuild);

    std::shared_ptr<platform::FileEvents> m_events;
    // On the queue only.
    QHash<QString, std::shared_ptr<platform::FileEvents::Watch>> m_sources;
    QStringList m_folders;
    ChangeHandler m_onChange;
    quint64 m_sourceGeneration = 0; // events of cancelled watches carry an older one
    int m_rebuilds = 0;
    bool m_isClosing = false;
    // Last: destroyed first, running what is queued while the rest still exists.
    SerialQueue m_queue;
};

} // namespace quaymark
