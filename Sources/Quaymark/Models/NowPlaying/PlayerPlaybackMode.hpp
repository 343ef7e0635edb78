#pragma once

#include "Json/RawEnum.hpp"

#include <QString>

namespace quaymark {

// Repeat and shuffle mode; the raw texts are also those of the media probe's protocol.
enum class PlayerPlaybackMode { off, singleLoop, listLoop, listShuffle };

template <>
struct RawEnumTraits<PlayerPlaybackMode> {
    static constexpr std::string_view typeName = "PlayerPlaybackMode";
    static constexpr std::array cases{std::pair{PlayerPlaybackMode::off, std::string_view("off")},
                                      std::pair{PlayerPlaybackMode::singleLoop, std::string_view("singleLoop")},
                                      std::pair{PlayerPlaybackMode::listLoop, std::string_view("listLoop")},
                                      std::pair{PlayerPlaybackMode::listShuffle, std::string_view("listShuffle")}};
};

// The localised title ("Repeat Off", "Repeat One", "Repeat All", "Shuffle").
QString title(PlayerPlaybackMode mode);

} // namespace quaymark
