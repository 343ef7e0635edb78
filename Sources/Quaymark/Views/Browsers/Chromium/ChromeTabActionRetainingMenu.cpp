#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QApplication>
#include <QKeySequence>

namespace quaymark {

namespace retaining_menu_detail {

const char* const stateProperty = "quaymarkMenuItemState";

QKeySequence keySequence(QChar key, quint64 flags)
{
    if (key.isNull())
        return {};
    int combination = key.toUpper().unicode();
    if (flags & BrowserTabShortcutKeys::commandFlag)
        combination |= Qt::CTRL;
    if (flags & BrowserTabShortcutKeys::shiftFlag)
        combination |= Qt::SHIFT;
    if (flags & BrowserTabShortcutKeys::optionFlag)
        combination |= Qt::ALT;
    if (flags & BrowserTabShortcutKeys::controlFlag)
        combination |= Qt::META;
    return QKeySequence(combination);
}

} // namespace retaining_menu_detail

void ChromeTabMenuActionTarget::run(QAction* sender)
{
    if (m_action)
        m_action(sender);
}

ChromeTabActionRetainingMenu::ChromeTabActionRetainingMenu(const QString& title,
                                                           std::shared_ptr<const BrowserTabMenuEnvironment> environment,
                                                           QWidget* parent)
    : QMenu(title, parent)
    , m_environment(std::move(environment))
{
}

ChromeTabMenuActionTarget* ChromeTabActionRetainingMenu::retain(ChromeTabMenuActionTarget::Action action)
{
    // Parented to this menu: the target lives exactly as long as the menu holding its item.
    auto* target = new ChromeTabMenuActionTarget(std::move(action));
    target->setParent(this);
    m_retainedTargets.append(target);
    return target;
}

QAction* ChromeTabActionRetainingMenu::addActionItem(const QString& title, const QIcon& image, MenuItemState state,
                                                     bool isEnabled, QChar keyEquivalent, quint64 modifierFlags,
                                                     std::function<void()> action)
{
    ChromeTabMenuActionTarget* target = retain([action = std::move(action)](QAction*) {
        if (action)
            action();
    });
    auto* item = new QAction(title, this);
    connect(item, &QAction::triggered, target, [target, item] { target->run(item); });
    item->setEnabled(isEnabled);
    item->setIcon(image);
    item->setIconVisibleInMenu(!image.isNull());
    setState(item, state);
    const QKeySequence keys = retaining_menu_detail::keySequence(keyEquivalent, modifierFlags);
    if (!keys.isEmpty()) {
        item->setShortcut(keys);
        item->setShortcutVisibleInContextMenu(true);
    }
    addAction(item);
    return item;
}

QAction* ChromeTabActionRetainingMenu::addActionItem(const QString& title, std::function<void()> action)
{
    return addActionItem(title, QIcon(), MenuItemState::off, true, QChar(), 0, std::move(action));
}

QAction* ChromeTabActionRetainingMenu::addToggleItem(const QString& title, bool isOn, std::function<void(bool)> action)
{
    ChromeTabMenuActionTarget* target = retain([action = std::move(action)](QAction* sender) {
        const bool nowOn = state(sender) != MenuItemState::on;
        setState(sender, nowOn ? MenuItemState::on : MenuItemState::off);
        if (action)
            action(nowOn);
    });
    auto* item = new QAction(title, this);
    connect(item, &QAction::triggered, target, [target, item] { target->run(item); });
    item->setEnabled(true);
    item->setCheckable(true);
    setState(item, isOn ? MenuItemState::on : MenuItemState::off);
    addAction(item);
    return item;
}

QAction* ChromeTabActionRetainingMenu::addDisabledItem(const QString& title)
{
    auto* item = new QAction(title, this);
    item->setEnabled(false);
    addAction(item);
    return item;
}

void ChromeTabActionRetainingMenu::addBrowserShortcutActions(std::function<void(BrowserTabShortcutAction)> action)
{
    addSeparator();
    for (const BrowserTabShortcutAction shortcut : BrowserTabShortcutActions::allCases) {
        const BrowserTabShortcutBinding& binding = BrowserTabShortcutActions::binding(shortcut);
        addActionItem(BrowserTabShortcutActions::title(shortcut), QIcon(), MenuItemState::off, true,
                      QChar::fromLatin1(binding.menuKeyEquivalent), binding.eventFlags, [action, shortcut] {
                          if (action)
                              action(shortcut);
                      });
    }
}

MenuItemState ChromeTabActionRetainingMenu::state(const QAction* item)
{
    const QVariant value = item->property(retaining_menu_detail::stateProperty);
    return value.isValid() ? static_cast<MenuItemState>(value.toInt()) : MenuItemState::off;
}

void ChromeTabActionRetainingMenu::setState(QAction* item, MenuItemState state)
{
    item->setProperty(retaining_menu_detail::stateProperty, static_cast<int>(state));
    // A mixed item is checkable but shows no tick; Qt checks a checkable item itself when it
    // is chosen, so the state is kept in the property and the tick follows it.
    item->setCheckable(state != MenuItemState::off || item->isCheckable());
    item->setChecked(state == MenuItemState::on);
}

ChromeTabActionRetainingMenu* ChromeTabActionRetainingMenu::makeSubmenu(const QString& title)
{
    auto* submenu = new ChromeTabActionRetainingMenu(title, m_environment, this);
    return submenu;
}

void ChromeTabActionRetainingMenu::attachSubmenu(ChromeTabActionRetainingMenu* submenu)
{
    addMenu(submenu);
}

QUrl ChromeTabActionRetainingMenu::placeholderWebURL()
{
    return QUrl(QStringLiteral("https://example.com/"));
}

void ChromeTabActionRetainingMenu::beep() const
{
    if (m_environment)
        m_environment->soundBeep();
    else
        QApplication::beep();
}

} // namespace quaymark
