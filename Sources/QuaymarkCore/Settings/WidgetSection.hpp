#pragma once

#include "Json/RawEnum.hpp"

namespace quaymark {

// The widget sections of the panel.
enum class WidgetSection { player, shortcuts, trash, runningApps };

template <>
struct RawEnumTraits<WidgetSection> {
    static constexpr std::string_view typeName = "WidgetSection";
    static constexpr std::array cases{std::pair{WidgetSection::player, std::string_view("player")},
                                      std::pair{WidgetSection::shortcuts, std::string_view("shortcuts")},
                                      std::pair{WidgetSection::trash, std::string_view("trash")},
                                      std::pair{WidgetSection::runningApps, std::string_view("runningApps")}};
};

} // namespace quaymark
