#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class FileManagerScripting;
class FileReveal;
class Permissions;
class Workspace;
} // namespace platform

// Which files and folders are open: the documents regular applications hold open and the folders
// the file manager's windows show, as keys (openItemKey). Scans on demand only, at most one at a
// time and one start per 3 seconds, off the main thread; a finished scan replaces the set when it
// differs. Main thread.
class OpenItemsService final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration minimumScanInterval = seconds(3);
    // Keys kept at most.
    static constexpr int maximumOpenPaths = 4096;

    struct Readers {
        // Main thread: the processes whose open files count (regular applications, not the file
        // manager); none: no documents.
        std::function<QList<qint32>()> documentProcesses;
        // Off the main thread: the keys of the files those processes hold open.
        std::function<QSet<QString>(const QList<qint32>& pids)> documentPaths;
        // Off the main thread: the keys of the file manager's window folders.
        std::function<QSet<QString>()> finderFolderPaths;
    };

    OpenItemsService(Readers readers, const Clock& clock, QObject* parent = nullptr);
    ~OpenItemsService() override;

    // The instance the program installed; none until then.
    static OpenItemsService* shared();
    static void installShared(OpenItemsService* service);

    const QSet<QString>& openPaths() const { return m_openPaths; }
    bool isScanning() const { return m_scanning; }
    int scanCount() const { return m_generation; }

    // Starts a scan when there are shortcuts with local paths, none is running and 3 seconds
    // passed since the last one started.
    void refreshIfNeeded(bool hasFileShortcuts);

    static QString key(const QUrl& fileURL);

    // The documents of the workspace's regular applications other than the file manager, from
    // "<procRoot>/<pid>/fd" of this user's processes.
    static Readers procReaders(std::shared_ptr<platform::Workspace> workspace, QString procRoot = QStringLiteral("/proc"));
    // The folders of the file manager's windows, while it may be scripted.
    static std::function<QSet<QString>()> finderReader(std::shared_ptr<platform::FileManagerScripting> scripting,
                                                       std::shared_ptr<platform::Permissions> permissions);
    // The folders of the desktop's file manager's windows, where it tells them (FileManager1).
    static std::function<QSet<QString>()> fileManagerReader(std::shared_ptr<platform::FileReveal> fileManager);

    // Blocks until the scan under way (if any) has run its readers; for tests and benchmarks.
    void waitForScan();

Q_SIGNALS:
    void openPathsChanged();

private:
    void apply(int generation, QSet<QString> paths);

    Readers m_readers;
    const Clock& m_clock;
    SerialQueue m_queue{QStringLiteral("com.quaymark.openItems")};
    QSet<QString> m_openPaths;
    std::optional<Duration> m_lastScanAt;
    bool m_scanning = false;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quaymark
