#pragma once

#include "Json/RawEnum.hpp"

namespace quaymark {

// What the tab-preview recorder is doing, as its observers see it.
enum class BrowserTabPreviewRuntimeState { disabled, waitingForPermission, collecting, panelHidden };

template <>
struct RawEnumTraits<BrowserTabPreviewRuntimeState> {
    static constexpr std::string_view typeName = "BrowserTabPreviewRuntimeState";
    static constexpr std::array cases{
        std::pair{BrowserTabPreviewRuntimeState::disabled, std::string_view("disabled")},
        std::pair{BrowserTabPreviewRuntimeState::waitingForPermission, std::string_view("waitingForPermission")},
        std::pair{BrowserTabPreviewRuntimeState::collecting, std::string_view("collecting")},
        std::pair{BrowserTabPreviewRuntimeState::panelHidden, std::string_view("panelHidden")}};
};

} // namespace quaymark
