#pragma once

#include "Json/RawEnum.hpp"

namespace quaymark {

// Where the main panel is shown.
enum class PanelDisplayPosition { side, sidePinned, center, centerTop };

template <>
struct RawEnumTraits<PanelDisplayPosition> {
    static constexpr std::string_view typeName = "PanelDisplayPosition";
    static constexpr std::array cases{std::pair{PanelDisplayPosition::side, std::string_view("side")},
                                      std::pair{PanelDisplayPosition::sidePinned, std::string_view("sidePinned")},
                                      std::pair{PanelDisplayPosition::center, std::string_view("center")},
                                      std::pair{PanelDisplayPosition::centerTop, std::string_view("centerTop")}};
};

constexpr bool isSide(PanelDisplayPosition position)
{
    return position == PanelDisplayPosition::side || position == PanelDisplayPosition::sidePinned;
}

constexpr bool isCentered(PanelDisplayPosition position)
{
    return !isSide(position);
}

} // namespace quaymark
