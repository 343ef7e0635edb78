#pragma once

#include "Foundation/Clock.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
}

// Finds the accessibility element of a previewed window: among its application's "AXWindows" by
// window number, else through the remote-window search (windows on other Spaces).
namespace WindowPreviewAXWindowResolver {

// (process id, window number, time budget) to the window's element.
using RemoteResolver = std::function<std::optional<platform::AccessibilityElement>(qint32, quint32, Duration)>;

inline constexpr Duration remoteResolverBudget = seconds(0.18);

// The platform's own remote-window search.
RemoteResolver platformRemoteResolver(std::shared_ptr<const platform::Accessibility> accessibility);

std::optional<platform::AccessibilityElement> element(const platform::Accessibility& accessibility,
                                                      const WindowPreviewSnapshot& snapshot,
                                                      const platform::AccessibilityElement& appElement,
                                                      const RemoteResolver& remoteResolver);

} // namespace WindowPreviewAXWindowResolver
} // namespace quaymark
