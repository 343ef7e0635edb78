#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"

#include "Platform/Accessibility/Accessibility.hpp"

namespace quaymark::AccessibilityWindowIDResolver {

std::optional<quint32> id(const platform::Accessibility& accessibility, const platform::AccessibilityElement& window)
{
    if (const auto value = accessibility.copyAttribute(window, QStringLiteral("AXWindowNumber"))) {
        if (const auto number = value->toNumber())
            return static_cast<quint32>(static_cast<qint64>(*number)); // truncated, zero included
    }
    const auto lookup = accessibility.windowNumber(window);
    if (!lookup || !*lookup || **lookup == 0)
        return std::nullopt;
    return **lookup;
}

} // namespace quaymark::AccessibilityWindowIDResolver
