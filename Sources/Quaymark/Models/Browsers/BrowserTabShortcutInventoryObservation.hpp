#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <optional>

namespace quaymark {

// What a keyboard command sent to a browser should do to its window's tab count.
struct BrowserTabShortcutTabCountExpectation {
    enum class Kind { fewerThan, moreThan, any };
    Kind kind = Kind::any;
    int count = 0;

    static BrowserTabShortcutTabCountExpectation fewerThan(int n) { return {Kind::fewerThan, n}; }
    static BrowserTabShortcutTabCountExpectation moreThan(int n) { return {Kind::moreThan, n}; }
    static BrowserTabShortcutTabCountExpectation any() { return {Kind::any, 0}; }

    bool isMet(int tabCount) const
    {
        switch (kind) {
        case Kind::fewerThan:
            return tabCount < count;
        case Kind::moreThan:
            return tabCount > count;
        case Kind::any:
            return true;
        }
        return true;
    }
    bool operator==(const BrowserTabShortcutTabCountExpectation&) const = default;
};

// The window as seen after a keyboard command: whether the tab count did what was expected, and
// the tab that is active now (none when the window went away).
struct BrowserTabShortcutInventoryObservation {
    bool didMeetExpectation = false;
    std::optional<GenericTabInfo> activeTab;
    bool operator==(const BrowserTabShortcutInventoryObservation&) const = default;
};

} // namespace quaymark
