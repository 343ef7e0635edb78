#pragma once

#include "Json/RawEnum.hpp"

#include <QString>

namespace quaymark {

// How tightly the application drawer's icon grid is laid out.
enum class ApplicationDrawerGridDensity { compact, comfortable, spacious };

template <>
struct RawEnumTraits<ApplicationDrawerGridDensity> {
    static constexpr std::string_view typeName = "ApplicationDrawerGridDensity";
    static constexpr std::array cases{std::pair{ApplicationDrawerGridDensity::compact, std::string_view("compact")},
                                      std::pair{ApplicationDrawerGridDensity::comfortable, std::string_view("comfortable")},
                                      std::pair{ApplicationDrawerGridDensity::spacious, std::string_view("spacious")}};
};

// The localised title: "Compact", "Comfortable" or "Spacious".
QString title(ApplicationDrawerGridDensity density);

} // namespace quaymark
