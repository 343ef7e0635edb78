#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <variant>

namespace quaymark {

// The current tab a preview target stands for: a Chrome tab or another browser's tab.
struct BrowserTabPreviewResolvedTarget {
    std::variant<ChromeTabInfo, GenericTabInfo> value;

    static BrowserTabPreviewResolvedTarget chrome(ChromeTabInfo tab) { return {std::move(tab)}; }
    static BrowserTabPreviewResolvedTarget generic(GenericTabInfo tab) { return {std::move(tab)}; }

    const ChromeTabInfo* asChrome() const { return std::get_if<ChromeTabInfo>(&value); }
    const GenericTabInfo* asGeneric() const { return std::get_if<GenericTabInfo>(&value); }
    bool operator==(const BrowserTabPreviewResolvedTarget&) const = default;
};

} // namespace quaymark
