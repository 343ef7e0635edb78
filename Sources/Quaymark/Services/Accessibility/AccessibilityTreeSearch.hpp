#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Deadline.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <functional>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
}

// A bounded depth-first search of an application's interface: pre-order in document order over
// its windows ("AXWindows" of the application element: the first window first, each element's
// first child next). It gives up once elementLimit elements were examined or the deadline passed.
struct AccessibilityTreeSearch {
    using Element = platform::AccessibilityElement;
    using Predicate = std::function<bool(const Element&)>;

    int elementLimit = 0;
    // Set on every element before the predicate and again before its children are read; none
    // leaves the elements' own time-outs.
    std::optional<Duration> messagingTimeout;

    std::optional<Element> firstElement(platform::Accessibility& ax, const Element& application, const Deadline& deadline,
                                        const Predicate& predicate) const;
};

} // namespace quaymark
