#pragma once

#include "Json/RawEnum.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace quaymark {

// How the side panel is shown.
enum class PanelAnimationStyle { off, hinge, hingeInward, magnetic, reveal };

// How the centred panel is shown.
enum class CenteredPanelAnimationStyle { off, butterfly, curtain };

template <>
struct RawEnumTraits<PanelAnimationStyle> {
    static constexpr std::string_view typeName = "PanelAnimationStyle";
    static constexpr std::array cases{
        std::pair{PanelAnimationStyle::off, std::string_view("off")},
        std::pair{PanelAnimationStyle::hinge, std::string_view("hinge")},
        std::pair{PanelAnimationStyle::hingeInward, std::string_view("hingeInward")},
        std::pair{PanelAnimationStyle::magnetic, std::string_view("magnetic")},
        std::pair{PanelAnimationStyle::reveal, std::string_view("reveal")},
    };
};

template <>
struct RawEnumTraits<CenteredPanelAnimationStyle> {
    static constexpr std::string_view typeName = "CenteredPanelAnimationStyle";
    static constexpr std::array cases{
        std::pair{CenteredPanelAnimationStyle::off, std::string_view("off")},
        std::pair{CenteredPanelAnimationStyle::butterfly, std::string_view("butterfly")},
        std::pair{CenteredPanelAnimationStyle::curtain, std::string_view("curtain")},
    };
};

} // namespace quaymark
