#include "App/BackgroundReads.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/NetworkConfigurationTool.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/System/Volumes.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Volumes/MountedVolumeService.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Services/Trash/TrashService.hpp"

#include <QFileInfo>
#include <QPointer>

namespace quaymark {

BackgroundReads::BackgroundReads(Sources sources)
    : m_sources(std::move(sources))
    // Its own thread: a network share can keep a file-system query waiting.
    , m_volumeQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.volumes"), SerialQueue::Kind::dedicated))
    , m_trashQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.trashSummary")))
    , m_vpnQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.vpnState")))
{
    if (!m_sources.clock)
        m_sources.clock = &SystemClock::shared();
    m_fullDiskAccessGate = m_sources.fullDiskAccessGate;
    if (!m_fullDiskAccessGate) {
        m_ownFullDiskAccessGate = std::make_unique<FullDiskAccessGate>(
            FullDiskAccessGate::platformReaders(m_sources.permissions), *m_sources.clock);
        m_fullDiskAccessGate = m_ownFullDiskAccessGate.get();
    }
}

// The workers finish the read under way before the context goes; its answer is dropped.
BackgroundReads::~BackgroundReads() = default;

template <typename T>
void BackgroundReads::run(SerialQueue& queue, std::function<T()> read, std::function<void(T)> done)
{
    QObject* receiver = &m_context;
    queue.async([receiver, read = std::move(read), done = std::move(done)]() mutable {
        T result = read();
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
    });
}

void BackgroundReads::readMountedVolumes(bool canReadVolumeFiles, std::function<void(QList<MountedVolumeInfo>)> done)
{
    run<QList<MountedVolumeInfo>>(
        *m_volumeQueue,
        [volumes = m_sources.volumes, canReadVolumeFiles] { return MountedVolumeService(volumes).snapshot(canReadVolumeFiles); },
        std::move(done));
}

namespace {

// Whether a change of each folder read would have been reported: an existing "files" folder
// watched with its "info" sibling (or, while that is missing, the Trash folder it will appear in),
// a missing one through a watched folder above it.
bool allWatched(const QStringList& folders, const QList<bool>& exists, const QStringList& watchedDirectories,
                const QStringList& watchedPaths)
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString& files = folders[i];
        const QString trash = QFileInfo(files).path();
        if (exists[i]) {
            const QString info = trash + QStringLiteral("/info");
            const bool infoWatched = watchedPaths.contains(info) || (!QFileInfo(info).isDir() && watchedPaths.contains(trash));
            if (!watchedDirectories.contains(files) || !infoWatched)
                return false;
            continue;
        }
        bool above = false;
        for (QString stand = trash; !above && stand.size() > 1; stand = QFileInfo(stand).path())
            above = watchedPaths.contains(stand);
        if (!above)
            return false;
    }
    return true;
}

struct TrashReadResult {
    BackgroundReadsSeam::TrashRead read;
    bool watched = false; // every folder read was under a watch made before the read
};

} // namespace

BackgroundReads::TrashStamp BackgroundReads::trashStamp() const
{
    return {m_trashChanges, m_trashMonitor ? m_trashMonitor->appliedRequests() : 0};
}

void BackgroundReads::readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done)
{
    const bool includesVolumeTrashes = snapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    const bool asksFileManager = !includesVolumeTrashes && m_sources.fileManagerScripting;
    const TrashStamp stamp = trashStamp();
    if (m_keptTrashRead && !asksFileManager && m_keptTrashRead->includesVolumeTrashes == includesVolumeTrashes
        && m_keptTrashRead->stamp == stamp) {
        QMetaObject::invokeMethod(
            &m_context, [done = std::move(done), read = m_keptTrashRead->read] { done(read); }, Qt::QueuedConnection);
        return;
    }
    m_keptTrashRead.reset();
    ++m_trashReadsMade;
    // The watches as they stand before the read: a change after them is noted.
    QStringList watchedDirectories;
    QStringList watchedPaths;
    if (m_trashMonitor && !asksFileManager) {
        watchedDirectories = m_trashMonitor->watchedDirectories();
        watchedPaths = m_trashMonitor->watchedPaths();
    }
    run<TrashReadResult>(
        *m_trashQueue,
        [volumes = m_sources.volumes, userTrash = m_sources.userTrashDirectory, permissions = m_sources.permissions,
         finder = m_sources.fileManagerScripting, snapshot, includesVolumeTrashes, asksFileManager, watchedDirectories,
         watchedPaths] {
            TrashReadResult result;
            TrashRead& read = result.read;
            // Without Full Disk Access the file manager is asked, where there is one to script.
            if (asksFileManager) {
                TrashService::ReadSources sources{{}, userTrash, permissions.get(), finder.get(), nullptr};
                const auto asked = TrashService::finderInfo(snapshot, trashReadTimeout, sources);
                read.info = asked.info;
                read.failed = asked.result == TrashCommandResult::failed;
                return result;
            }
            QStringList roots;
            if (includesVolumeTrashes && volumes) {
                for (const platform::MountedVolume& volume : volumes->mountedVolumes())
                    roots.append(volume.path);
            }
            const QStringList all = TrashService::directories(includesVolumeTrashes, roots, userTrash);
            QList<bool> exists;
            QStringList folders;
            for (const QString& folder : all) {
                exists.append(QFileInfo::exists(folder));
                if (exists.back())
                    folders.append(folder);
            }
            result.watched = allWatched(all, exists, watchedDirectories, watchedPaths);
            // Nothing was ever put into a Trash whose folder does not exist.
            if (folders.isEmpty()) {
                read.info = TrashInfo{};
                return result;
            }
            // The walk is bounded in real time: what a slow disk costs.
            read.info = TrashFileSystemSnapshotReader::info(folders, trashReadTimeout, SystemClock::shared());
            read.failed = !read.info;
            return result;
        },
        [this, done = std::move(done), includesVolumeTrashes, stamp](TrashReadResult result) {
            // Kept only while nothing changed since the read began.
            if (result.watched && !result.read.failed && trashStamp() == stamp)
                m_keptTrashRead = KeptTrashRead{includesVolumeTrashes, stamp, result.read};
            done(std::move(result.read));
        });
}

void BackgroundReads::readVpnConnected(std::function<void(bool)> done)
{
    ++m_vpnReadsMade;
    run<bool>(
        *m_vpnQueue, [tool = m_sources.networkConfiguration] { return ShadowrocketService(tool).isConnected(); },
        std::move(done));
}

void BackgroundReads::toggleVpn(bool isConnected, std::function<void()> done)
{
    run<bool>(
        *m_vpnQueue,
        [tool = m_sources.networkConfiguration, isConnected] {
            ShadowrocketService(tool).toggle(isConnected);
            return true;
        },
        [done = std::move(done)](bool) { done(); });
}

void BackgroundReads::sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)> done)
{
    QPointer<QObject> alive(&m_context);
    m_fullDiskAccessGate->refresh(false, [alive, done = std::move(done)](FullDiskAccessSnapshot snapshot) {
        if (alive)
            done(std::move(snapshot));
    });
}

bool BackgroundReads::answersWithoutLooking() const
{
    if (readsVpn() || !m_keptTrashRead || m_keptTrashRead->stamp != trashStamp())
        return false;
    return !m_sources.permissions || m_sources.permissions->answersInPlace(platform::PrivacyPermission::FullDiskAccess);
}

void BackgroundReads::applyToSnapshotStore(const FullDiskAccessSnapshot& snapshot)
{
    if (m_sources.fullDiskAccessStore)
        m_sources.fullDiskAccessStore->apply(snapshot);
}

} // namespace quaymark
