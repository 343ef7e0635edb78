#include "Services/Apps/AppMenuService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Services/Accessibility/AccessibilityReads.hpp"

namespace quaymark {

namespace {
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kEnabled;
using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kIdentifier;
} // namespace

AppMenuService::AppMenuService(std::shared_ptr<platform::Accessibility> accessibility)
    : m_accessibility(std::move(accessibility))
{
}

// Every read first gives the element the service's messaging time-out.

std::optional<AppMenuService::Element> AppMenuService::elementAttribute(const QString& name, const Element& element) const
{
    m_accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::element(*m_accessibility, element, name);
}

QList<AppMenuService::Element> AppMenuService::elementArrayAttribute(const QString& name, const Element& element) const
{
    m_accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::elements(*m_accessibility, element, name).value_or(QList<Element>{});
}

std::optional<QString> AppMenuService::optionalStringAttribute(const QString& name, const Element& element) const
{
    m_accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::string(*m_accessibility, element, name);
}

std::optional<bool> AppMenuService::boolAttribute(const QString& name, const Element& element) const
{
    m_accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::boolean(*m_accessibility, element, name);
}

std::optional<double> AppMenuService::numberAttribute(const QString& name, const Element& element) const
{
    m_accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::number(*m_accessibility, element, name);
}

std::optional<AppMenuShortcut> AppMenuService::shortcut(const Element& element) const
{
    const auto character = optionalStringAttribute(QStringLiteral("AXMenuItemCmdChar"), element);
    const auto virtualKey = numberAttribute(QStringLiteral("AXMenuItemCmdVirtualKey"), element);
    if (!virtualKey && (!character || character->isEmpty()))
        return std::nullopt;
    const auto modifiers = numberAttribute(QStringLiteral("AXMenuItemCmdModifiers"), element);
    return AppMenuShortcut::make(character.value_or(QString()), static_cast<int>(modifiers.value_or(0)),
                                 virtualKey ? std::optional(static_cast<int>(*virtualKey)) : std::nullopt);
}

std::optional<AppMenuService::Element> AppMenuService::firstMenu(const Element& element) const
{
    for (const Element& child : elementArrayAttribute(kChildren, element)) {
        if (optionalStringAttribute(kRole, child) == QLatin1String("AXMenu"))
            return child;
    }
    return std::nullopt;
}

QList<AppMenuItem> AppMenuService::submenuItems(const Element& element, const QList<int>& path, int depth,
                                                bool includesMetadata) const
{
    if (depth > maxSubmenuDepth)
        return {};
    const auto menu = firstMenu(element);
    if (!menu)
        return {};
    QList<AppMenuItem> items;
    const auto children = elementArrayAttribute(kChildren, *menu);
    for (int k = 0; k < children.size(); ++k) {
        const Element& child = children[k];
        AppMenuItem item;
        item.path = path;
        item.path.append(k);
        item.id = AppMenuItem::idForPath(item.path);
        const QString rawTitle = optionalStringAttribute(kTitle, child).value_or(QString());
        item.title = AppMenuItem::cleanedTitle(rawTitle);
        item.isEnabled = boolAttribute(kEnabled, child).value_or(true);
        item.isSeparator = AppMenuItem::isSeparatorItem(rawTitle, item.isEnabled, false);
        if (includesMetadata) {
            item.shortcut = shortcut(child);
            item.identifier = optionalStringAttribute(kIdentifier, child);
        }
        item.children = submenuItems(child, item.path, depth + 1, includesMetadata);
        items.append(std::move(item));
    }
    return items;
}

QList<AppMenuItem> AppMenuService::menuItems(const RunningAppInfo& app, bool includesMetadata) const
{
    if (!app.isRunning || !m_accessibility || !m_accessibility->isProcessTrusted())
        return {};
    const Element application = m_accessibility->applicationElement(app.pid);
    const auto menuBar = elementAttribute(QStringLiteral("AXMenuBar"), application);
    if (!menuBar)
        return {};
    QList<AppMenuItem> items;
    const auto children = elementArrayAttribute(kChildren, *menuBar);
    for (int i = 0; i < children.size(); ++i) {
        const Element& child = children[i];
        const QString title = AppMenuItem::cleanedTitle(optionalStringAttribute(kTitle, child).value_or(QString()));
        if (title.isEmpty() || title == QLatin1String("Apple"))
            continue; // the index stays used, so paths lead back to the same element
        AppMenuItem item;
        item.path = {i};
        item.id = AppMenuItem::idForPath(item.path);
        item.title = title;
        item.isEnabled = boolAttribute(kEnabled, child).value_or(true);
        item.isSeparator = false;
        if (includesMetadata) {
            item.shortcut = shortcut(child);
            item.identifier = optionalStringAttribute(kIdentifier, child);
        }
        item.children = submenuItems(child, item.path, 1, includesMetadata);
        items.append(std::move(item));
    }
    return items;
}

std::shared_ptr<const platform::AccessibilityPassSeed> AppMenuService::readSeed(const RunningAppInfo& app) const
{
    if (!app.isRunning || !m_accessibility)
        return nullptr;
    return m_accessibility->readPassSeed(app.pid);
}

QList<AppMenuItem> AppMenuService::menuItems(const RunningAppInfo& app, bool includesMetadata,
                                             const std::shared_ptr<const platform::AccessibilityPassSeed>& seed) const
{
    if (!seed || !m_accessibility)
        return menuItems(app, includesMetadata);
    const std::shared_ptr<void> pass = m_accessibility->beginSeededReadPass(seed);
    return menuItems(app, includesMetadata);
}

std::optional<AppMenuService::Element> AppMenuService::itemElement(const Element& menuBar, const QList<int>& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const auto top = elementArrayAttribute(kChildren, menuBar);
    if (path.front() < 0 || path.front() >= top.size())
        return std::nullopt;
    Element current = top[path.front()];
    for (qsizetype level = 1; level < path.size(); ++level) {
        const auto menu = firstMenu(current);
        if (!menu)
            return std::nullopt;
        const auto items = elementArrayAttribute(kChildren, *menu);
        const int index = path[level];
        if (index < 0 || index >= items.size())
            return std::nullopt;
        current = items[index];
    }
    return current;
}

bool AppMenuService::perform(const AppMenuItem& item, const RunningAppInfo& app, bool validatesCurrentItem) const
{
    if (!item.isEnabled || item.isSeparator || !item.children.isEmpty())
        return false;
    if (!app.isRunning || !m_accessibility || !m_accessibility->isProcessTrusted())
        return false;
    const Element application = m_accessibility->applicationElement(app.pid);
    const auto menuBar = elementAttribute(QStringLiteral("AXMenuBar"), application);
    if (!menuBar)
        return false;
    const auto element = itemElement(*menuBar, item.path);
    if (!element)
        return false;
    if (validatesCurrentItem) {
        if (AppMenuItem::cleanedTitle(optionalStringAttribute(kTitle, *element).value_or(QString())) != item.title)
            return false;
        if (boolAttribute(kEnabled, *element) == false)
            return false;
        if (firstMenu(*element))
            return false;
    }
    if (m_accessibility->performAction(*element, QStringLiteral("AXPress")))
        return true;
    return m_accessibility->performAction(*element, QStringLiteral("AXPick")).has_value();
}

} // namespace quaymark
