// Stand-ins for the tab-selection toolkit's window focus and key posting, used by the tab moves
// until that toolkit is in.

#include "Services/AccessibilityTabsService.hpp"

#include "Platform/Accessibility.hpp"
#include "Platform/KeyEvents.hpp"

namespace quaymark {

void AccessibilityTabsService::focusAndRaise(const Element& window, const Element& appElement) const
{
    auto& ax = *m_deps.accessibility;
    ax.setAttribute(appElement, QStringLiteral("AXFrontmost"), true);
    ax.setAttribute(window, QStringLiteral("AXMain"), true);
    ax.setAttribute(window, QStringLiteral("AXFocused"), true);
    ax.performAction(window, QStringLiteral("AXRaise"));
    ax.setAttribute(appElement, QStringLiteral("AXFocusedWindow"), window);
}

bool AccessibilityTabsService::postShortcut(quint16 keyCode, quint64 flags, qint32 pid) const
{
    if (!m_deps.keyEvents)
        return false;
    return m_deps.keyEvents->postKeyStroke(keyCode, flags, pid);
}

bool AccessibilityTabsService::postCommand(quint16 keyCode, qint32 pid) const
{
    return postShortcut(keyCode, static_cast<quint64>(platform::KeyModifier::Command), pid);
}

bool AccessibilityTabsService::postCommandW(qint32 pid) const
{
    return postCommand(platform::VirtualKey::W, pid);
}

} // namespace quaymark
