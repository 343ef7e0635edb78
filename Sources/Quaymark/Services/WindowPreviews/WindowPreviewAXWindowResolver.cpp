#include "Services/WindowPreviews/WindowPreviewAXWindowResolver.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

namespace quaymark::WindowPreviewAXWindowResolver {

RemoteResolver platformRemoteResolver(std::shared_ptr<const platform::Accessibility> accessibility)
{
    return [accessibility](qint32 pid, quint32 windowID, Duration budget) -> std::optional<platform::AccessibilityElement> {
        if (!accessibility)
            return std::nullopt;
        return accessibility->remoteWindowElement(pid, windowID, budget);
    };
}

std::optional<platform::AccessibilityElement> element(const platform::Accessibility& accessibility,
                                                      const WindowPreviewSnapshot& snapshot,
                                                      const platform::AccessibilityElement& appElement,
                                                      const RemoteResolver& remoteResolver)
{
    if (const auto value = accessibility.copyAttribute(appElement, platform::ax::kWindows)) {
        if (const auto windows = value->toElements()) {
            for (const auto& window : *windows) {
                // "AXWindowNumber" decides when the window answers it; the private lookup otherwise.
                if (const auto number = accessibility.copyAttribute(window, QStringLiteral("AXWindowNumber"));
                    number && number->toNumber()) {
                    if (static_cast<quint32>(static_cast<qint64>(*number->toNumber())) == snapshot.id)
                        return window;
                    continue;
                }
                const auto lookup = accessibility.windowNumber(window);
                if (lookup && *lookup && **lookup != 0 && **lookup == snapshot.id)
                    return window;
            }
        }
    }
    if (!remoteResolver)
        return std::nullopt;
    return remoteResolver(snapshot.ownerPID, snapshot.id, remoteResolverBudget);
}

} // namespace quaymark::WindowPreviewAXWindowResolver
