#pragma once

#include "Foundation/Clock.hpp"
#include "Stores/AppStateSeams.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace quaymark {

class SerialQueue;

namespace platform {
class NetworkConfigurationTool;
class Permissions;
class Volumes;
} // namespace platform

// The central state's slow reads, each on a worker thread of its own so that a stuck one holds
// up no other: the mounted volumes from the platform's volume list, the Trash summary from the
// Trash folders, the VPN client's connection from the network-configuration tool, and Full Disk
// Access from the platform's stored permissions. Completions come back on the main thread, and
// not at all once this object is gone.
class BackgroundReads final : public BackgroundReadsSeam {
public:
    static constexpr Duration trashReadTimeout = seconds(1.5);

    struct Sources {
        std::shared_ptr<platform::Volumes> volumes;
        std::shared_ptr<platform::NetworkConfigurationTool> networkConfiguration;
        std::shared_ptr<platform::Permissions> permissions;
        QString userTrashDirectory; // the user's own Trash "files" folder
        const Clock* clock = nullptr; // stamps the samples, on the main thread; none: the system's
    };

    explicit BackgroundReads(Sources sources);
    ~BackgroundReads() override;

    void readMountedVolumes(bool canReadVolumeFiles, std::function<void(QList<MountedVolumeInfo>)> done) override;
    // The user's Trash, and with effective Full Disk Access the Trash folders of the mounted
    // volumes. This desktop guards no Trash folder of the user's: a missing one is an empty
    // Trash, and only a failed or overlong read leaves the summary as it was.
    void readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done) override;
    void readVpnConnected(std::function<void(bool)> done) override;
    // Each sample has a higher generation than the one before.
    void sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)> done) override;
    // No snapshot store of the permission pages exists yet: the central state's copy is the only one.
    void applyToSnapshotStore(const FullDiskAccessSnapshot& snapshot) override;

private:
    template <typename T>
    void run(SerialQueue& queue, std::function<T()> read, std::function<void(T)> done);

    Sources m_sources;
    // First, so that it outlives the workers that post to it.
    QObject m_context;
    std::atomic<quint64> m_fullDiskAccessGeneration{0};
    std::unique_ptr<SerialQueue> m_volumeQueue;
    std::unique_ptr<SerialQueue> m_trashQueue;
    std::unique_ptr<SerialQueue> m_vpnQueue;
    std::unique_ptr<SerialQueue> m_permissionQueue;
};

} // namespace quaymark
