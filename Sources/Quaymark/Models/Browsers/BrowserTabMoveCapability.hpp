#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// How tabs of a browser move between its windows. An absent value: no browser-specific route.
enum class BrowserTabMoveCapability { safari, chromium };

inline QString toRaw(BrowserTabMoveCapability capability)
{
    return capability == BrowserTabMoveCapability::safari ? QStringLiteral("safari") : QStringLiteral("chromium");
}

} // namespace quaymark
