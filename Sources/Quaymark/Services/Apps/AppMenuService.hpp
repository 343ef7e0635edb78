#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AppMenuItem.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class AccessibilityPassSeed;
}

// Reads another application's menu bar through accessibility into AppMenuItem trees (three levels:
// the menus, their items, and those items' submenus) and presses one item later. No shared state;
// usable from any thread. Each read may block for the 0.2 s messaging time-out.
class AppMenuService {
public:
    static constexpr Duration messagingTimeout = Duration(200);
    static constexpr int maxSubmenuDepth = 2;

    explicit AppMenuService(std::shared_ptr<platform::Accessibility> accessibility);

    // Empty when the application is not running, the program is not trusted or nothing is readable.
    QList<AppMenuItem> menuItems(const RunningAppInfo& app, bool includesMetadata) const;
    // What the calling thread's picture of the windows says of the application's process (null
    // where it keeps none): a read of its menus on another thread then starts from it instead of
    // asking the window manager for every window again.
    std::shared_ptr<const platform::AccessibilityPassSeed> readSeed(const RunningAppInfo& app) const;
    QList<AppMenuItem> menuItems(const RunningAppInfo& app, bool includesMetadata,
                                 const std::shared_ptr<const platform::AccessibilityPassSeed>& seed) const;
    // Presses an enabled command (no separator, no submenu). With validation the element at the item's
    // path must still be that command.
    bool perform(const AppMenuItem& item, const RunningAppInfo& app, bool validatesCurrentItem) const;

private:
    using Element = platform::AccessibilityElement;
    std::optional<Element> elementAttribute(const QString& name, const Element& element) const;
    QList<Element> elementArrayAttribute(const QString& name, const Element& element) const;
    std::optional<QString> optionalStringAttribute(const QString& name, const Element& element) const;
    std::optional<bool> boolAttribute(const QString& name, const Element& element) const;
    std::optional<double> numberAttribute(const QString& name, const Element& element) const;
    std::optional<AppMenuShortcut> shortcut(const Element& element) const;
    std::optional<Element> firstMenu(const Element& element) const;
    QList<AppMenuItem> submenuItems(const Element& element, const QList<int>& path, int depth, bool includesMetadata) const;
    std::optional<Element> itemElement(const Element& menuBar, const QList<int>& path) const;

    std::shared_ptr<platform::Accessibility> m_accessibility;
};

} // namespace quaymark
