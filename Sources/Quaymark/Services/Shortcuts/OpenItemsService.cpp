#include "Services/Shortcuts/OpenItemsService.hpp"

#include "Files/ProcOpenFiles.hpp"
#include "Models/Shortcuts/OpenItemKey.hpp"
#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/FileReveal.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Shortcuts/FinderWindowFolders.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

namespace {
OpenItemsService* g_openItemsService = nullptr;
}

OpenItemsService::OpenItemsService(Readers readers, const Clock& clock, QObject* parent)
    : QObject(parent), m_readers(std::move(readers)), m_clock(clock)
{
}

OpenItemsService::~OpenItemsService()
{
    *m_alive = false;
    if (g_openItemsService == this)
        g_openItemsService = nullptr;
}

OpenItemsService* OpenItemsService::shared()
{
    return g_openItemsService;
}

void OpenItemsService::installShared(OpenItemsService* service)
{
    g_openItemsService = service;
}

QString OpenItemsService::key(const QUrl& fileURL)
{
    return openItemKey(fileURL);
}

void OpenItemsService::refreshIfNeeded(bool hasFileShortcuts)
{
    if (!hasFileShortcuts || m_scanning)
        return;
    const Duration now = m_clock.monotonic();
    if (m_lastScanAt && now - *m_lastScanAt < minimumScanInterval)
        return;
    m_lastScanAt = now;
    m_scanning = true;
    const int generation = ++m_generation;
    const QList<qint32> pids = m_readers.documentProcesses ? m_readers.documentProcesses() : QList<qint32>();
    m_queue.async([readers = m_readers, pids, generation, weak = QPointer<OpenItemsService>(this), alive = m_alive] {
        QSet<QString> paths;
        if (readers.documentPaths && !pids.isEmpty())
            paths = readers.documentPaths(pids);
        if (readers.finderFolderPaths)
            paths.unite(readers.finderFolderPaths());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, alive, generation, paths = std::move(paths)]() mutable {
                if (*alive && weak)
                    weak->apply(generation, std::move(paths));
            },
            Qt::QueuedConnection);
    });
}

void OpenItemsService::waitForScan()
{
    m_queue.waitUntilIdle();
}

void OpenItemsService::apply(int generation, QSet<QString> paths)
{
    if (generation != m_generation)
        return;
    m_scanning = false;
    if (paths.size() > maximumOpenPaths) {
        QSet<QString> kept;
        for (const QString& path : paths) {
            if (kept.size() >= maximumOpenPaths)
                break;
            kept.insert(path);
        }
        paths = std::move(kept);
    }
    if (paths == m_openPaths)
        return;
    m_openPaths = std::move(paths);
    Q_EMIT openPathsChanged();
}

OpenItemsService::Readers OpenItemsService::procReaders(std::shared_ptr<platform::Workspace> workspace, QString procRoot)
{
    Readers readers;
    readers.documentProcesses = [workspace] {
        QList<qint32> pids;
        if (!workspace)
            return pids;
        for (const platform::RunningApplication& app : workspace->runningApplications()) {
            if (app.activationPolicy == platform::ActivationPolicy::Regular
                && app.bundleIdentifier != platform::fileManagerBundleIdentifier && app.pid > 0)
                pids.append(app.pid);
        }
        return pids;
    };
    readers.documentPaths = [procRoot](const QList<qint32>& pids) {
        QSet<QString> keys;
        for (const QString& path : platform::ProcOpenFiles(procRoot).openFiles(pids))
            keys.insert(openItemKey(path));
        return keys;
    };
    return readers;
}

std::function<QSet<QString>()> OpenItemsService::finderReader(std::shared_ptr<platform::FileManagerScripting> scripting,
                                                              std::shared_ptr<platform::Permissions> permissions)
{
    if (!scripting)
        return {};
    return [scripting, permissions] { return FinderWindowFolders::read(*scripting, permissions.get()); };
}

std::function<QSet<QString>()> OpenItemsService::fileManagerReader(std::shared_ptr<platform::FileReveal> fileManager)
{
    if (!fileManager)
        return {};
    return [fileManager] {
        QSet<QString> keys;
        const std::optional<platform::FileManagerWindows> windows = fileManager->openWindows(FinderWindowFolders::timeout);
        if (!windows)
            return keys;
        for (const platform::FileManagerWindow& window : windows->windows)
            for (const QUrl& location : window.locations)
                if (keys.size() < FinderWindowFolders::maximumFolders)
                    keys.insert(openItemKey(location.toLocalFile()));
        return keys;
    };
}

} // namespace quaymark
