#pragma once

#include "Platform/System/VolumeEjectCommand.hpp"
#include "Platform/System/Volumes.hpp"

#include <QList>

#include <memory>

namespace quaymark::platform {

// Several volume sources seen as one: their volumes in the order of the sources (a path listed
// by an earlier source is not listed again), their mount notifications, and one disk-event
// session that relays the sessions each source opens.
class MergedVolumes final : public Volumes, public EjectCommandSource {
    Q_OBJECT
public:
    explicit MergedVolumes(QList<std::shared_ptr<Volumes>> sources, QObject* parent = nullptr);

    QList<MountedVolume> mountedVolumes() const override;
    // None when no source opens a session.
    std::shared_ptr<DiskSession> openDiskSession() override;
    QList<MountedVolume> unmountedVolumes() const override;
    // Ask the first source that lists the path.
    EjectOutcome eject(const QString& path) override;
    std::optional<EjectCommand> ejectCommand(const QString& path) const override;
    // Asks the sources in order until one mounts the device.
    bool mount(const QString& deviceIdentifier) override;
    // Ask the sources in order until one attaches or detaches the image.
    bool attachDiskImage(const QString& imagePath) override;
    EjectOutcome detachDiskImage(const QString& wholeDeviceIdentifier) override;

private:
    Volumes* sourceListing(const QString& path) const;

    QList<std::shared_ptr<Volumes>> m_sources;
};

} // namespace quaymark::platform
