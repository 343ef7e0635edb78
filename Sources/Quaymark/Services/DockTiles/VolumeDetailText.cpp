#include "Services/DockTiles/VolumeDetailText.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Formatting.hpp"

namespace quaymark::VolumeDetailText {

std::optional<Detail> detail(const MountedVolumeInfo& volume)
{
    if (!volume.isMounted())
        return Text{QuaymarkL10n::string(QStringLiteral("volume.ejected.mount"), QStringLiteral("Ejected · Click to Mount"))};
    if (volume.isNetwork) {
        if (volume.serverHost)
            return Text{*volume.serverHost};
        return Text{QuaymarkL10n::string(QStringLiteral("volume.kind.network"), QStringLiteral("Network Volume"))};
    }
    if (volume.isDiskImage() && volume.isReadOnly) {
        if (!volume.sourceImageFileSize)
            return std::nullopt;
        return Text{Formatting::byteCount(*volume.sourceImageFileSize)};
    }
    if (!volume.totalCapacity || *volume.totalCapacity < 1)
        return std::nullopt;
    const qint64 total = *volume.totalCapacity;
    if (!volume.availableCapacity || *volume.availableCapacity < 0)
        return Text{QuaymarkL10n::format(QStringLiteral("volume.total"), QStringLiteral("%@ total"), Formatting::byteCount(total))};
    const qint64 available = *volume.availableCapacity;
    Capacity capacity;
    capacity.free = QuaymarkL10n::format(QStringLiteral("volume.free"), QStringLiteral("%@ free"), Formatting::byteCount(available));
    capacity.total = QuaymarkL10n::format(QStringLiteral("volume.totalShort"), QStringLiteral("of %@"), Formatting::byteCount(total));
    // Compared without overflow: available * 10 < total.
    capacity.isLow = available < total / 10 || (available == total / 10 && total % 10 != 0);
    return capacity;
}

} // namespace quaymark::VolumeDetailText
