#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include <QHash>

#include <optional>

namespace quaymark {

// A Chrome tab move shown before the browser confirmed it: the lists as published just before the
// move, and the lists with the move applied that the panel shows meanwhile.
struct PendingChromeTabMovePresentation {
    using ChromeTabMap = QHash<QString, ChromeWindowTabsInfo>;

    ChromeTabMap original;
    ChromeTabMap optimistic;

    // After a failed move: the lists to publish again, none when something newer than the
    // optimistic lists has been published since (that stays).
    std::optional<ChromeTabMap> rollback(const ChromeTabMap& published) const
    {
        if (published != optimistic)
            return std::nullopt;
        return original;
    }

    bool operator==(const PendingChromeTabMovePresentation&) const = default;
};

} // namespace quaymark
