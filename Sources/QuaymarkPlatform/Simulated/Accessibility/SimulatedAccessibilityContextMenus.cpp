#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

namespace quaymark::platform {

// An open tab context menu is a child of its application element: a menu (path empty) whose items
// (paths {i}) may hold a submenu (the menu with the item's path) of further items ({i, j}).

bool SimulatedAccessibility::contextMenuExists(const Key& key) const
{
    auto& strip = m_desktop.tabStrip();
    if (!strip.contextMenu(key.pid))
        return false;
    if (key.kind == Kind::ContextMenu && key.path.isEmpty())
        return true;
    const auto* item = strip.contextMenuItem(key.pid, key.path);
    return item && (key.kind == Kind::ContextMenuItem || !item->items.isEmpty());
}

std::optional<AccessibilityElement> SimulatedAccessibility::openContextMenuElement(qint32 pid) const
{
    if (!m_desktop.tabStrip().contextMenu(pid))
        return std::nullopt;
    return element(Key{Kind::ContextMenu, pid, 0, {}, {}});
}

SimulatedAccessibility::Attributes SimulatedAccessibility::contextMenuAttributes(const Key& key) const
{
    auto& strip = m_desktop.tabStrip();
    Attributes a;
    if (key.kind == Kind::ContextMenu) {
        const auto& items = key.path.isEmpty() ? strip.contextMenu(key.pid)->items
                                               : strip.contextMenuItem(key.pid, key.path)->items;
        QList<AccessibilityElement> children;
        for (int i = 0; i < items.size(); ++i)
            children << element(Key{Kind::ContextMenuItem, key.pid, 0, {}, QList<int>(key.path) << i});
        a.append({QStringLiteral("AXRole"), QStringLiteral("AXMenu")});
        a.append({QStringLiteral("AXChildren"), children});
        a.append({QStringLiteral("AXParent"), key.path.isEmpty()
                                                  ? applicationElement(key.pid)
                                                  : element(Key{Kind::ContextMenuItem, key.pid, 0, {}, key.path})});
        return a;
    }
    const auto* item = strip.contextMenuItem(key.pid, key.path);
    QList<AccessibilityElement> children;
    if (!item->items.isEmpty())
        children << element(Key{Kind::ContextMenu, key.pid, 0, {}, key.path});
    a.append({QStringLiteral("AXRole"), QStringLiteral("AXMenuItem")});
    a.append({QStringLiteral("AXTitle"), item->title});
    a.append({QStringLiteral("AXEnabled"), item->isEnabled});
    a.append({QStringLiteral("AXChildren"), children});
    a.append({QStringLiteral("AXParent"), element(Key{Kind::ContextMenu, key.pid, 0, {}, key.path.mid(0, key.path.size() - 1)})});
    return a;
}

std::expected<void, AccessibilityError> SimulatedAccessibility::performContextMenuAction(const Key& key, const QString& action)
{
    auto& strip = m_desktop.tabStrip();
    if (action == QLatin1String("AXCancel")) {
        strip.closeContextMenu();
        return {};
    }
    if (!strip.pressContextMenuItem(key.pid, key.path))
        return std::unexpected(AccessibilityError::CannotComplete);
    return {};
}

} // namespace quaymark::platform
