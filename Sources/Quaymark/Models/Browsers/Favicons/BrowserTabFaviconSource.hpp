#pragma once

#include "Json/RawEnum.hpp"

#include <array>
#include <string_view>

namespace quaymark {

// Where a stored favicon came from.
enum class BrowserTabFaviconSource { browserDatabase, network };

template <>
struct RawEnumTraits<BrowserTabFaviconSource> {
    static constexpr std::string_view typeName = "BrowserTabFaviconSource";
    static constexpr std::array cases{std::pair{BrowserTabFaviconSource::browserDatabase, std::string_view("browserDatabase")},
                                      std::pair{BrowserTabFaviconSource::network, std::string_view("network")}};
};

} // namespace quaymark
