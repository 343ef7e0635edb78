#pragma once

#include "Models/Browsers/BrowserTabMoveCapability.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// A tab named by where it was seen. Moves find it again by title and address, never by index.
struct BrowserAccessibilityTabLocator {
    qint32 ownerPID = 0;
    quint32 windowID = 0;
    QRectF windowFrame;
    int index = 0;
    QString title;
    std::optional<QString> url;
    bool operator==(const BrowserAccessibilityTabLocator&) const = default;
};

// Where a tab is dropped: before or after the target tab, or at the end of the strip.
enum class BrowserTabDropPosition { before, after, end };

// accessibility: the back end confirms the move itself; caller: it returns once the events are posted.
enum class BrowserAccessibilityTabMoveVerification { accessibility, caller };

// A tab move carried out through accessibility.
struct BrowserAccessibilityTabMoveRequest {
    BrowserAccessibilityTabLocator source;
    WindowInfo destinationWindow;
    std::optional<BrowserAccessibilityTabLocator> target; // the tab to drop before or after
    BrowserTabDropPosition position = BrowserTabDropPosition::end;
    int destinationIndex = 0; // the index the tab must have after the move
    BrowserAccessibilityTabMoveVerification verification = BrowserAccessibilityTabMoveVerification::accessibility;
    BrowserTabMoveCapability capability = BrowserTabMoveCapability::chromium;
    bool operator==(const BrowserAccessibilityTabMoveRequest&) const = default;
};

} // namespace quaymark
