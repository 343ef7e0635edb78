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

void BackgroundReads::readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done)
{
    const bool includesVolumeTrashes = snapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    run<TrashRead>(
        *m_trashQueue,
        [volumes = m_sources.volumes, userTrash = m_sources.userTrashDirectory, permissions = m_sources.permissions,
         finder = m_sources.fileManagerScripting, snapshot, includesVolumeTrashes] {
            TrashRead read;
            // Without Full Disk Access the file manager is asked, where there is one to script.
            if (!includesVolumeTrashes && finder) {
                TrashService::ReadSources sources{{}, userTrash, permissions.get(), finder.get(), nullptr};
                const auto asked = TrashService::finderInfo(snapshot, trashReadTimeout, sources);
                read.info = asked.info;
                read.failed = asked.result == TrashCommandResult::failed;
                return read;
            }
            QStringList roots;
            if (includesVolumeTrashes && volumes) {
                for (const platform::MountedVolume& volume : volumes->mountedVolumes())
                    roots.append(volume.path);
            }
            // Nothing was ever put into a Trash whose folder does not exist.
            QStringList folders = TrashService::directories(includesVolumeTrashes, roots, userTrash);
            folders.removeIf([](const QString& folder) { return !QFileInfo::exists(folder); });
            if (folders.isEmpty()) {
                read.info = TrashInfo{};
                return read;
            }
            // The walk is bounded in real time: what a slow disk costs.
            read.info = TrashFileSystemSnapshotReader::info(folders, trashReadTimeout, SystemClock::shared());
            read.failed = !read.info;
            return read;
        },
        std::move(done));
}

void BackgroundReads::readVpnConnected(std::function<void(bool)> done)
{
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

void BackgroundReads::applyToSnapshotStore(const FullDiskAccessSnapshot& snapshot)
{
    if (m_sources.fullDiskAccessStore)
        m_sources.fullDiskAccessStore->apply(snapshot);
}

} // namespace quaymark
