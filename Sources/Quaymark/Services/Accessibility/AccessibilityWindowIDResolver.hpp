#pragma once

#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
}

// The window-server number of an accessibility window: "AXWindowNumber" when the element answers
// it, else the system's private lookup when that exists and gives a number other than 0.
namespace AccessibilityWindowIDResolver {

std::optional<quint32> id(const platform::Accessibility& accessibility, const platform::AccessibilityElement& window);

} // namespace AccessibilityWindowIDResolver
} // namespace quaymark
