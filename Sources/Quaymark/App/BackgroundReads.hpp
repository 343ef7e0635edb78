#pragma once

#include "Foundation/Clock.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class SerialQueue;

namespace platform {
class FileManagerScripting;
class NetworkConfigurationTool;
class Permissions;
class Volumes;
} // namespace platform

// The central state's slow reads, each on a worker thread of its own so that a stuck one holds
// up no other: the mounted volumes from the platform's volume list, the Trash summary from the
// Trash folders and the VPN client's connection from the network-configuration tool. Full Disk
// Access is sampled by the program's one gate, and applied to its one snapshot store, so every
// sample of the process shares one generation count. Completions come back on the main thread,
// and not at all once this object is gone.
class BackgroundReads final : public BackgroundReadsSeam {
public:
    static constexpr Duration trashReadTimeout = seconds(1.5);

    struct Sources {
        std::shared_ptr<platform::Volumes> volumes;
        std::shared_ptr<platform::NetworkConfigurationTool> networkConfiguration;
        std::shared_ptr<platform::Permissions> permissions;
        QString userTrashDirectory; // the user's own Trash "files" folder
        const Clock* clock = nullptr; // stamps the samples, on the main thread; none: the system's
        // The program's gate and store; without a gate, one of our own over `permissions`.
        FullDiskAccessGate* fullDiskAccessGate = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr;
        // The file manager the Trash is asked of without Full Disk Access; none: the user's own
        // Trash folder is read.
        std::shared_ptr<platform::FileManagerScripting> fileManagerScripting;
    };

    explicit BackgroundReads(Sources sources);
    ~BackgroundReads() override;

    void readMountedVolumes(bool canReadVolumeFiles, std::function<void(QList<MountedVolumeInfo>)> done) override;
    // The user's Trash, and with effective Full Disk Access the Trash folders of the mounted
    // volumes. This desktop guards no Trash folder of the user's: a missing one is an empty
    // Trash, and only a failed or overlong read leaves the summary as it was.
    // With watches on every folder read (or on the parent a missing one will appear in), a read
    // that finds no change reported since the last one gives that answer again without reading.
    void readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done) override;
    void useTrashWatches(const TrashDirectoryMonitor* monitor) override { m_trashMonitor = monitor; }
    void noteTrashChanged() override { ++m_trashChanges; }
    // Trash reads that went to the worker.
    quint64 trashReadsMade() const { return m_trashReadsMade; }
    void readVpnConnected(std::function<void(bool)> done) override;
    // Only with a network-configuration tool to ask.
    bool readsVpn() const override { return m_sources.networkConfiguration != nullptr; }
    // VPN reads that went to the worker.
    quint64 vpnReadsMade() const { return m_vpnReadsMade; }
    void toggleVpn(bool isConnected, std::function<void()> done) override;
    // Each sample has a higher generation than the one before; a sampling under way is joined.
    void sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)> done) override;
    void applyToSnapshotStore(const FullDiskAccessSnapshot& snapshot) override;
    bool answersWithoutLooking() const override;

private:
    template <typename T>
    void run(SerialQueue& queue, std::function<T()> read, std::function<void(T)> done);

    Sources m_sources;
    // First, so that it outlives the workers that post to it.
    QObject m_context;
    std::unique_ptr<FullDiskAccessGate> m_ownFullDiskAccessGate;
    FullDiskAccessGate* m_fullDiskAccessGate = nullptr;
    std::unique_ptr<SerialQueue> m_volumeQueue;
    std::unique_ptr<SerialQueue> m_trashQueue;
    std::unique_ptr<SerialQueue> m_vpnQueue;

    // What a Trash read depends on: the changes noted and the monitor's applied starts and stops.
    struct TrashStamp {
        quint64 changes = 0;
        quint64 monitorRequests = 0;
        bool operator==(const TrashStamp&) const = default;
    };
    TrashStamp trashStamp() const;
    struct KeptTrashRead {
        bool includesVolumeTrashes = false;
        TrashStamp stamp;
        TrashRead read;
    };
    const TrashDirectoryMonitor* m_trashMonitor = nullptr;
    quint64 m_trashChanges = 0;
    quint64 m_trashReadsMade = 0;
    quint64 m_vpnReadsMade = 0;
    std::optional<KeptTrashRead> m_keptTrashRead;
};

} // namespace quaymark
