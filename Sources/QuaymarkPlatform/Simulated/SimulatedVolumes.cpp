#include "Simulated/SimulatedVolumes.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <algorithm>

namespace quaymark::platform {

QList<MountedVolume> SimulatedVolumes::mountedVolumes() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().volumes;
}

std::shared_ptr<DiskSession> SimulatedVolumes::openDiskSession()
{
    const auto guard = m_desktop.lock();
    if (!m_sessionsAvailable)
        return nullptr;
    auto session = std::make_shared<DiskSession>();
    m_sessions.push_back(session);
    return session;
}

int SimulatedVolumes::openSessionCount() const
{
    const auto guard = m_desktop.lock();
    return int(liveSessions().size());
}

std::vector<std::shared_ptr<DiskSession>> SimulatedVolumes::liveSessions() const
{
    std::erase_if(m_sessions, [](const std::weak_ptr<DiskSession>& s) { return s.expired(); });
    std::vector<std::shared_ptr<DiskSession>> live;
    for (const auto& weak : m_sessions) {
        if (auto session = weak.lock())
            live.push_back(std::move(session));
    }
    return live;
}

void SimulatedVolumes::announceMount(const MountedVolume& volume)
{
    if (!volume.deviceIdentifier.isEmpty()) {
        for (const auto& session : liveSessions()) {
            Q_EMIT session->diskAppeared(volume.deviceIdentifier);
            Q_EMIT session->volumePathChanged(volume.deviceIdentifier);
        }
    }
    Q_EMIT didMount(volume.path);
}

void SimulatedVolumes::announceUnmount(const MountedVolume& volume)
{
    if (!volume.deviceIdentifier.isEmpty()) {
        for (const auto& session : liveSessions())
            Q_EMIT session->diskDisappeared(volume.deviceIdentifier);
    }
    Q_EMIT didUnmount(volume.path);
}

EjectOutcome SimulatedVolumes::eject(const QString& path)
{
    const auto guard = m_desktop.lock();
    if (const auto it = m_busy.constFind(path); it != m_busy.cend())
        return {false, *it};
    const QList<MountedVolume>& volumes = m_desktop.state().volumes;
    const auto it = std::find_if(volumes.cbegin(), volumes.cend(), [&](const MountedVolume& v) { return v.path == path; });
    if (it == volumes.cend())
        return {};
    const MountedVolume volume = *it;
    if (!m_desktop.unmountVolume(path))
        return {};
    // A device stays attached after its volume is unmounted: mounting it again brings it back.
    if (!volume.deviceIdentifier.isEmpty())
        m_ejected.insert(volume.deviceIdentifier, volume);
    return {true, {}};
}

QList<MountedVolume> SimulatedVolumes::unmountedVolumes() const
{
    const auto guard = m_desktop.lock();
    return m_ejected.values();
}

bool SimulatedVolumes::mount(const QString& deviceIdentifier)
{
    const auto guard = m_desktop.lock();
    const auto it = m_ejected.constFind(deviceIdentifier);
    if (it == m_ejected.cend())
        return false;
    const MountedVolume volume = *it;
    m_ejected.erase(it);
    return m_desktop.mountVolume(volume);
}

void SimulatedVolumes::setBusyApplication(const QString& path, std::optional<QString> applicationName)
{
    const auto guard = m_desktop.lock();
    if (applicationName)
        m_busy.insert(path, *applicationName);
    else
        m_busy.remove(path);
}

} // namespace quaymark::platform
