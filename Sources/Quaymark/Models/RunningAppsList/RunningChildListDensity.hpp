#pragma once

#include "Json/RawEnum.hpp"

#include <QString>

namespace quaymark {

// How tightly the child rows under an application are spaced in the running-apps list.
enum class RunningChildListDensity { compact, comfortable, spacious };

template <>
struct RawEnumTraits<RunningChildListDensity> {
    static constexpr std::string_view typeName = "RunningChildListDensity";
    static constexpr std::array cases{std::pair{RunningChildListDensity::compact, std::string_view("compact")},
                                      std::pair{RunningChildListDensity::comfortable, std::string_view("comfortable")},
                                      std::pair{RunningChildListDensity::spacious, std::string_view("spacious")}};
};

// The localised title: "Compact", "Comfortable" or "Spacious".
QString title(RunningChildListDensity density);

} // namespace quaymark
