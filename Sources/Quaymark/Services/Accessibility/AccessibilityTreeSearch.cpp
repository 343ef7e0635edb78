#include "Services/Accessibility/AccessibilityTreeSearch.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Services/Accessibility/AccessibilityReads.hpp"

#include <vector>

namespace quaymark {

std::optional<AccessibilityTreeSearch::Element>
AccessibilityTreeSearch::firstElement(platform::Accessibility& ax, const Element& application, const Deadline& deadline,
                                      const Predicate& predicate) const
{
    const auto windows = AccessibilityReads::elements(ax, application, QStringLiteral("AXWindows"));
    if (!windows)
        return std::nullopt;
    std::vector<Element> stack(windows->crbegin(), windows->crend());
    int examined = 0;
    while (!stack.empty()) {
        if (examined >= elementLimit || deadline.hasPassed())
            return std::nullopt;
        const Element element = stack.back();
        stack.pop_back();
        if (messagingTimeout)
            ax.setMessagingTimeout(element, *messagingTimeout);
        if (predicate(element))
            return element;
        if (messagingTimeout)
            ax.setMessagingTimeout(element, *messagingTimeout);
        const auto children =
            AccessibilityReads::elements(ax, element, QStringLiteral("AXChildren")).value_or(QList<Element>{});
        stack.insert(stack.end(), children.crbegin(), children.crend());
        ++examined;
    }
    return std::nullopt;
}

} // namespace quaymark
