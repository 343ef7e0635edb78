#pragma once

#include "Platform/System/Volumes.hpp"

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace quaymark::platform {

class SimulatedDesktop;

// The volumes of the simulated desktop. A mount or unmount made through SimulatedDesktop sends
// what the system sends: the disk events to every open session (appeared and volume path changed
// on a mount, disappeared on an unmount), then the workspace notification.
class SimulatedVolumes final : public Volumes {
    Q_OBJECT
public:
    explicit SimulatedVolumes(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    QList<MountedVolume> mountedVolumes() const override;
    std::shared_ptr<DiskSession> openDiskSession() override;
    // Unmounts the volume unless a busy mark holds it (see setBusyApplication).
    EjectOutcome eject(const QString& path) override;
    // The devices whose volume this backend unmounted.
    QList<MountedVolume> unmountedVolumes() const override;
    // Mounts again a device whose volume this backend unmounted.
    bool mount(const QString& deviceIdentifier) override;

    // While set, ejecting the volume at the path fails, naming this application (empty: none
    // named). An empty optional clears the mark.
    void setBusyApplication(const QString& path, std::optional<QString> applicationName);

    // While false, opening a disk session fails (as when the system refuses one).
    void setDiskSessionsAvailable(bool available) { m_sessionsAvailable = available; }
    int openSessionCount() const;

private:
    friend class SimulatedDesktop;
    void announceMount(const MountedVolume& volume);
    void announceUnmount(const MountedVolume& volume);
    std::vector<std::shared_ptr<DiskSession>> liveSessions() const;

    SimulatedDesktop& m_desktop;
    bool m_sessionsAvailable = true;
    QHash<QString, QString> m_busy;            // under the desktop's lock
    QHash<QString, MountedVolume> m_ejected;   // by device identifier, under the desktop's lock
    mutable std::vector<std::weak_ptr<DiskSession>> m_sessions;
};

} // namespace quaymark::platform
