#include "Platform/System/MergedVolumes.hpp"

#include <QSet>

#include <algorithm>

#include <vector>

namespace quaymark::platform {

namespace {

// Holds the sources' sessions for as long as it lives and repeats their events.
class RelayedDiskSession final : public DiskSession {
public:
    void relay(std::shared_ptr<DiskSession> session)
    {
        connect(session.get(), &DiskSession::diskAppeared, this, &DiskSession::diskAppeared);
        connect(session.get(), &DiskSession::diskDisappeared, this, &DiskSession::diskDisappeared);
        connect(session.get(), &DiskSession::volumePathChanged, this, &DiskSession::volumePathChanged);
        m_sessions.push_back(std::move(session));
    }
    bool isEmpty() const { return m_sessions.empty(); }

private:
    std::vector<std::shared_ptr<DiskSession>> m_sessions;
};

} // namespace

MergedVolumes::MergedVolumes(QList<std::shared_ptr<Volumes>> sources, QObject* parent)
    : Volumes(parent), m_sources(std::move(sources))
{
    m_sources.removeAll(nullptr);
    for (const auto& source : std::as_const(m_sources)) {
        connect(source.get(), &Volumes::didMount, this, &Volumes::didMount);
        connect(source.get(), &Volumes::didUnmount, this, &Volumes::didUnmount);
    }
}

QList<MountedVolume> MergedVolumes::mountedVolumes() const
{
    QList<MountedVolume> volumes;
    QSet<QString> paths;
    for (const auto& source : m_sources) {
        for (MountedVolume& volume : source->mountedVolumes()) {
            if (paths.contains(volume.path))
                continue;
            paths.insert(volume.path);
            volumes.append(std::move(volume));
        }
    }
    return volumes;
}

std::shared_ptr<DiskSession> MergedVolumes::openDiskSession()
{
    auto relayed = std::make_shared<RelayedDiskSession>();
    for (const auto& source : std::as_const(m_sources)) {
        if (auto session = source->openDiskSession())
            relayed->relay(std::move(session));
    }
    if (relayed->isEmpty())
        return nullptr;
    return relayed;
}

QList<MountedVolume> MergedVolumes::unmountedVolumes() const
{
    QList<MountedVolume> result;
    for (const auto& source : std::as_const(m_sources))
        result.append(source->unmountedVolumes());
    return result;
}

Volumes* MergedVolumes::sourceListing(const QString& path) const
{
    for (const auto& source : std::as_const(m_sources)) {
        const QList<MountedVolume> volumes = source->mountedVolumes();
        if (std::any_of(volumes.cbegin(), volumes.cend(), [&](const MountedVolume& v) { return v.path == path; }))
            return source.get();
    }
    return nullptr;
}

EjectOutcome MergedVolumes::eject(const QString& path)
{
    Volumes* source = sourceListing(path);
    return source ? source->eject(path) : EjectOutcome{};
}

std::optional<EjectCommand> MergedVolumes::ejectCommand(const QString& path) const
{
    const auto* commands = dynamic_cast<const EjectCommandSource*>(sourceListing(path));
    return commands ? commands->ejectCommand(path) : std::nullopt;
}

bool MergedVolumes::mount(const QString& deviceIdentifier)
{
    for (const auto& source : std::as_const(m_sources))
        if (source->mount(deviceIdentifier))
            return true;
    return false;
}

bool MergedVolumes::attachDiskImage(const QString& imagePath)
{
    for (const auto& source : std::as_const(m_sources))
        if (source->attachDiskImage(imagePath))
            return true;
    return false;
}

EjectOutcome MergedVolumes::detachDiskImage(const QString& wholeDeviceIdentifier)
{
    EjectOutcome last;
    for (const auto& source : std::as_const(m_sources)) {
        last = source->detachDiskImage(wholeDeviceIdentifier);
        if (last.didEject || !last.blockingApplicationName.isEmpty())
            return last;
    }
    return last;
}

} // namespace quaymark::platform
