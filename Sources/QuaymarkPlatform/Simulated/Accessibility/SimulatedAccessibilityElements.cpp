// What each kind of simulated element shows: its attributes, the ones that can be set, and its
// actions.

#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"

#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

#include <QUrl>

namespace quaymark::platform {

using quaymark::platform::ax::kElementBusy;
using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kSubrole;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kParent;
using quaymark::platform::ax::kEnabled;
using quaymark::platform::ax::kPosition;
using quaymark::platform::ax::kSize;
using quaymark::platform::ax::kValue;
using quaymark::platform::ax::kPress;
using quaymark::platform::ax::kPick;
using quaymark::platform::ax::kRaise;

SimulatedAccessibility::Attributes SimulatedAccessibility::attributes(const Key& key) const
{
    Attributes a;
    const auto* app = m_desktop.runningApplication(key.pid);
    const auto appElement = applicationElement(key.pid);
    switch (key.kind) {
    case Kind::SystemWide: {
        a.append({kRole, QStringLiteral("AXSystemWide")});
        if (const auto pid = m_desktop.frontmostPid()) {
            a.append({QStringLiteral("AXFocusedApplication"), applicationElement(*pid)});
            if (const auto* focused = m_desktop.focusedWindow(*pid))
                a.append({QStringLiteral("AXFocusedUIElement"), windowElement(focused->number)});
        }
        break;
    }
    case Kind::Application: {
        QList<AccessibilityElement> windows;
        for (const auto* window : m_desktop.windowsOf(key.pid)) {
            if (m_desktop.isOnCurrentSpace(*window))
                windows << windowElement(window->number);
        }
        a.append({kRole, QStringLiteral("AXApplication")});
        a.append({kTitle, app->info.name});
        a.append({QStringLiteral("AXWindows"), windows});
        if (const auto* focused = m_desktop.focusedWindow(key.pid)) {
            a.append({QStringLiteral("AXFocusedWindow"), windowElement(focused->number)});
            a.append({QStringLiteral("AXMainWindow"), windowElement(focused->number)});
        }
        const auto menuBar = element(Key{Kind::MenuBar, key.pid, 0, {}, {}});
        a.append({QStringLiteral("AXMenuBar"), menuBar});
        a.append({QStringLiteral("AXFrontmost"), app->info.isActive});
        a.append({QStringLiteral("AXHidden"), app->info.isHidden});
        a.append({QStringLiteral("AXManualAccessibility"), app->manualAccessibility});
        QList<AccessibilityElement> children = QList<AccessibilityElement>(windows) << menuBar;
        if (const auto menu = openContextMenuElement(key.pid))
            children << *menu;
        a.append({kChildren, children});
        break;
    }
    case Kind::Window: {
        const auto* window = m_desktop.window(key.window);
        const auto* focused = m_desktop.focusedWindow(key.pid);
        const bool isMain = focused && focused->number == window->number;
        a.append({kRole, window->role});
        a.append({kSubrole, window->subrole});
        a.append({kTitle, window->title});
        a.append({kPosition, window->bounds.topLeft()});
        a.append({kSize, window->bounds.size()});
        a.append({QStringLiteral("AXMinimized"), window->isMinimized});
        a.append({QStringLiteral("AXFullScreen"), window->isFullscreen});
        a.append({QStringLiteral("AXMain"), isMain});
        a.append({QStringLiteral("AXFocused"), isMain && app->info.isActive});
        if (window->hasCloseButton)
            a.append({QStringLiteral("AXCloseButton"), element(Key{Kind::CloseButton, key.pid, key.window, {}, {}})});
        if (window->exposesWindowNumber)
            a.append({QStringLiteral("AXWindowNumber"), qint64(window->number)});
        // Dia names each browser window after its own window id.
        if (const auto* browserWindow = m_desktop.browserWindowFor(key.window);
            browserWindow && app->info.bundleIdentifier == QLatin1String("company.thebrowser.dia"))
            a.append({QStringLiteral("AXIdentifier"), QStringLiteral("bigBrowserWindow_") + browserWindow->id});
        a.append({kParent, appElement});
        a.append({kChildren, windowChildren(key.window)});
        break;
    }
    case Kind::CloseButton:
        a.append({kRole, QStringLiteral("AXButton")});
        a.append({kSubrole, QStringLiteral("AXCloseButton")});
        a.append({kEnabled, true});
        a.append({kParent, windowElement(key.window)});
        break;
    case Kind::TabGroup: {
        QList<AccessibilityElement> tabs;
        for (const auto& tab : m_desktop.browserWindowFor(key.window)->tabs)
            tabs << tabElement(key.pid, tab.id);
        a.append({kRole, QStringLiteral("AXTabGroup")});
        a.append({QStringLiteral("AXTabs"), tabs});
        a.append({kChildren, tabs});
        a.append({kParent, windowElement(key.window)});
        break;
    }
    case Kind::Tab: {
        for (const auto& browserWindow : app->browserWindows) {
            const auto* window = m_desktop.window(browserWindow.window);
            for (int i = 0; i < browserWindow.tabs.size(); ++i) {
                const auto& tab = browserWindow.tabs[i];
                if (tab.id != key.tab)
                    continue;
                a.append({kRole, QStringLiteral("AXRadioButton")});
                a.append({kSubrole, QStringLiteral("AXTabButton")});
                const auto traits = m_desktop.browserBehavior().traits(key.pid);
                a.append({kTitle, tab.title});
                a.append({kValue, i + 1 == browserWindow.activeTabIndex && !traits.hidesTabSelection});
                const QRectF frame = m_desktop.tabStrip().tabFrame(*window, i);
                a.append({kPosition, frame.topLeft()});
                a.append({kSize, frame.size()});
                a.append({kParent, tabGroupElement(browserWindow.window)});
                if (traits.tabButtonsExposeURL)
                    a.append({QStringLiteral("AXURL"), QUrl(tab.url)});
                QList<AccessibilityElement> children;
                if (traits.tabButtonsHaveCloseButtons)
                    children << element(Key{Kind::TabCloseButton, key.pid, 0, key.tab, {}});
                a.append({kChildren, children});
            }
        }
        break;
    }
    case Kind::TabCloseButton:
        a.append({kRole, QStringLiteral("AXButton")});
        a.append({QStringLiteral("AXDescription"), QStringLiteral("Close Tab")});
        a.append({kEnabled, true});
        a.append({kParent, tabElement(key.pid, key.tab)});
        break;
    case Kind::WebArea: {
        const auto* browserWindow = m_desktop.browserWindowFor(key.window);
        const auto& tab = browserWindow->tabs.at(browserWindow->activeTabIndex - 1);
        a.append({kRole, QStringLiteral("AXWebArea")});
        a.append({kTitle, tab.title});
        a.append({QStringLiteral("AXURL"), QUrl(tab.url)});
        a.append({kElementBusy, tab.isLoading});
        const QRectF page = m_desktop.tabStrip().pageArea(*m_desktop.window(key.window));
        a.append({kPosition, page.topLeft()});
        a.append({kSize, page.size()});
        a.append({kParent, windowElement(key.window)});
        break;
    }
    case Kind::MenuBar: {
        QList<AccessibilityElement> items;
        for (int i = 0; i <= app->menuBar.size(); ++i)
            items << element(Key{Kind::MenuBarItem, key.pid, 0, {}, {i}});
        a.append({kRole, QStringLiteral("AXMenuBar")});
        a.append({kChildren, items});
        a.append({kParent, appElement});
        break;
    }
    case Kind::MenuBarItem:
    case Kind::MenuItem: {
        const auto* item = menuItem(*app, key.path);
        a.append({kRole, key.kind == Kind::MenuBarItem ? QStringLiteral("AXMenuBarItem") : QStringLiteral("AXMenuItem")});
        a.append({kTitle, item->title});
        a.append({kEnabled, item->isEnabled});
        if (!item->identifier.isEmpty())
            a.append({QStringLiteral("AXIdentifier"), item->identifier});
        if (item->keyCharacter)
            a.append({QStringLiteral("AXMenuItemCmdChar"), *item->keyCharacter});
        if (item->virtualKey)
            a.append({QStringLiteral("AXMenuItemCmdVirtualKey"), qint64(*item->virtualKey)});
        if (item->glyph)
            a.append({QStringLiteral("AXMenuItemCmdGlyph"), qint64(*item->glyph)});
        if (item->keyCharacter || item->virtualKey || item->glyph)
            a.append({QStringLiteral("AXMenuItemCmdModifiers"), qint64(item->keyModifiers)});
        if (!item->mark.isEmpty())
            a.append({QStringLiteral("AXMenuItemMarkChar"), item->mark});
        QList<AccessibilityElement> children;
        if (!item->items.isEmpty())
            children << element(Key{Kind::Menu, key.pid, 0, {}, key.path});
        a.append({kChildren, children});
        if (key.path.size() == 1)
            a.append({kParent, element(Key{Kind::MenuBar, key.pid, 0, {}, {}})});
        else
            a.append({kParent, element(Key{Kind::Menu, key.pid, 0, {}, key.path.mid(0, key.path.size() - 1)})});
        break;
    }
    case Kind::Menu: {
        const auto* item = menuItem(*app, key.path);
        QList<AccessibilityElement> children;
        for (int i = 0; i < item->items.size(); ++i)
            children << element(Key{Kind::MenuItem, key.pid, 0, {}, QList<int>(key.path) << i});
        a.append({kRole, QStringLiteral("AXMenu")});
        a.append({kChildren, children});
        a.append({kParent, element(Key{key.path.size() == 1 ? Kind::MenuBarItem : Kind::MenuItem, key.pid, 0, {}, key.path})});
        break;
    }
    case Kind::Custom: {
        const auto* custom = customElement(key.window, key.path);
        a.append({kRole, custom->role});
        if (!custom->subrole.isEmpty())
            a.append({kSubrole, custom->subrole});
        if (!custom->title.isEmpty())
            a.append({kTitle, custom->title});
        if (!custom->description.isEmpty())
            a.append({QStringLiteral("AXDescription"), custom->description});
        if (!custom->identifier.isEmpty())
            a.append({QStringLiteral("AXIdentifier"), custom->identifier});
        if (custom->value)
            a.append({kValue, *custom->value});
        a.append({kEnabled, custom->isEnabled});
        a.append(custom->attributes);
        QList<AccessibilityElement> children;
        for (int i = 0; i < custom->children.size(); ++i) {
            if (!custom->children[i].isHidden)
                children << element(Key{Kind::Custom, key.pid, key.window, {}, QList<int>(key.path) << i});
        }
        a.append({kChildren, children});
        a.append({kParent, key.path.size() == 1 ? windowElement(key.window)
                                                : element(Key{Kind::Custom, key.pid, key.window, {}, key.path.mid(0, key.path.size() - 1)})});
        break;
    }
    case Kind::ContextMenu:
    case Kind::ContextMenuItem:
        a = contextMenuAttributes(key);
        break;
    }
    return a;
}

QStringList SimulatedAccessibility::settableAttributes(const Key& key) const
{
    switch (key.kind) {
    case Kind::Application:
        return {QStringLiteral("AXFrontmost"), QStringLiteral("AXHidden"), QStringLiteral("AXFocusedWindow"),
                QStringLiteral("AXManualAccessibility")};
    case Kind::Window:
        return {kPosition, kSize, QStringLiteral("AXMinimized"), QStringLiteral("AXMain"), QStringLiteral("AXFocused"),
                QStringLiteral("AXFullScreen")};
    case Kind::Tab:
        return {kValue};
    default:
        return {};
    }
}

QStringList SimulatedAccessibility::actions(const Key& key) const
{
    switch (key.kind) {
    case Kind::Window:
        return {kRaise};
    case Kind::CloseButton:
    case Kind::TabCloseButton:
        return {kPress};
    case Kind::Tab:
        if (m_desktop.tabStrip().traits(key.pid).tabsShowMenuOnRequest)
            return {kPress, QStringLiteral("AXShowMenu")};
        return {kPress};
    case Kind::ContextMenuItem:
        return {kPress, QStringLiteral("AXCancel")};
    case Kind::MenuBarItem:
    case Kind::MenuItem:
        return {kPress, kPick, QStringLiteral("AXCancel")};
    case Kind::Custom:
        return customElement(key.window, key.path)->actions;
    default:
        return {};
    }
}

} // namespace quaymark::platform
