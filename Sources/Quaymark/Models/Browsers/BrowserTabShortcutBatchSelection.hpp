#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QList>

#include <variant>

namespace quaymark {

// Tabs of one browser window selected together, which a tab key acts on as one batch: tabs of a
// scripted Chrome window, or of a window of another browser.
struct BrowserTabShortcutBatchSelection {
    using Chrome = QList<ChromeTabInfo>;
    using Generic = QList<GenericTabInfo>;

    std::variant<Chrome, Generic> tabs;

    static BrowserTabShortcutBatchSelection chrome(Chrome tabs) { return {std::move(tabs)}; }
    static BrowserTabShortcutBatchSelection generic(Generic tabs) { return {std::move(tabs)}; }

    bool isChrome() const { return std::holds_alternative<Chrome>(tabs); }
    qsizetype count() const
    {
        return std::visit([](const auto& list) { return list.size(); }, tabs);
    }
    // The close key closes a selection as one batch only from two tabs on; with fewer it acts on
    // its single target tab.
    static constexpr qsizetype minimumBatchCount = 2;
    bool closesAsBatch() const { return count() >= minimumBatchCount; }

    bool operator==(const BrowserTabShortcutBatchSelection&) const = default;
};

} // namespace quaymark
