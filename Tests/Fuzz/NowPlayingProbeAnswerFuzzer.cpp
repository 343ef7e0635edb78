// libFuzzer target of the client side of the media probe: its answer line decoded into the
// playing items, each filtered and turned into what the panel shows (artwork decoded too).

#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::NowPlayingProbeRoutes;
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto snapshots = NowPlayingProbeRoutes::decodeSnapshots(line);
    if (!snapshots)
        return 0;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (const auto& snapshot : *snapshots) {
        if (NowPlayingProbeRoutes::keeps(snapshot, {}))
            (void)NowPlayingProbeRoutes::info(snapshot, QStringLiteral("system"), now);
    }
    return 0;
}
