#include "Models/NowPlaying/PlayerPlaybackMode.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString title(PlayerPlaybackMode mode)
{
    switch (mode) {
    case PlayerPlaybackMode::off: return QuaymarkL10n::string(QStringLiteral("player.loop.off"), QStringLiteral("Repeat Off"));
    case PlayerPlaybackMode::singleLoop:
        return QuaymarkL10n::string(QStringLiteral("player.loop.single"), QStringLiteral("Repeat One"));
    case PlayerPlaybackMode::listLoop:
        return QuaymarkL10n::string(QStringLiteral("player.loop.all"), QStringLiteral("Repeat All"));
    case PlayerPlaybackMode::listShuffle: break;
    }
    return QuaymarkL10n::string(QStringLiteral("player.loop.shuffle"), QStringLiteral("Shuffle"));
}

} // namespace quaymark
