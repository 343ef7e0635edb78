#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Services/Browsers/BrowserTabShortcutAction.hpp"
#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Views/Browsers/BrowserTabMenuEnvironment.hpp"

#include <QAction>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// What one menu item calls when chosen; the item gets it as the sender.
class ChromeTabMenuActionTarget final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QAction*)>;
    explicit ChromeTabMenuActionTarget(Action action) : m_action(std::move(action)) {}

    void run(QAction* sender);

private:
    Action m_action;
};

// The check mark an item shows.
enum class MenuItemState { off, on, mixed };

// The menu class of every tab menu and submenu. It owns the targets its items call, for as long
// as it exists, and is built fresh each time it opens; every item's enabled flag is set here.
// The submenus it adds are menus of this class sharing its environment.
class ChromeTabActionRetainingMenu : public QMenu {
    Q_OBJECT
public:
    explicit ChromeTabActionRetainingMenu(const QString& title,
                                          std::shared_ptr<const BrowserTabMenuEnvironment> environment = {},
                                          QWidget* parent = nullptr);

    const QList<ChromeTabMenuActionTarget*>& retainedTargets() const { return m_retainedTargets; }
    const std::shared_ptr<const BrowserTabMenuEnvironment>& environment() const { return m_environment; }

    // `modifierFlags` in the keyboard-event bits of BrowserTabShortcutKeys (Command shows as Ctrl).
    QAction* addActionItem(const QString& title, const QIcon& image, MenuItemState state, bool isEnabled,
                           QChar keyEquivalent, quint64 modifierFlags, std::function<void()> action);
    QAction* addActionItem(const QString& title, std::function<void()> action);
    // A checkable item; choosing it flips its state (mixed turns on) and passes the new state.
    QAction* addToggleItem(const QString& title, bool isOn, std::function<void(bool)> action);
    // An item without action, shown greyed.
    QAction* addDisabledItem(const QString& title);
    // A separator, then Back, Forward, Reopen Closed Tab and Close Tab with their keys.
    void addBrowserShortcutActions(std::function<void(BrowserTabShortcutAction)> action);

    static MenuItemState state(const QAction* item);
    static void setState(QAction* item, MenuItemState state);

    // ---- Share ----
    void addShareSubmenu(const QString& title, const QString& urlString);
    void addShareSubmenu(const GenericTabInfo& tab);

    // ---- Quick links ----
    void addQuickLinkSubmenu(const ChromeTabInfo& tab);
    void addQuickLinkSubmenu(const GenericTabInfo& tab);

    // ---- Other browsers ----
    void addExternalBrowserSubmenu(const ChromeTabInfo& tab);
    void addExternalBrowserSubmenu(const QList<ChromeTabInfo>& tabs);
    void addExternalBrowserSubmenu(const GenericTabInfo& tab);
    void addExternalBrowserSubmenu(const QList<GenericTabInfo>& tabs);

    // A fixed https address of a reserved example domain, for asking what can handle web pages
    // before a tab's address is read.
    static QUrl placeholderWebURL();

private:
    ChromeTabMenuActionTarget* retain(ChromeTabMenuActionTarget::Action action);
    ChromeTabActionRetainingMenu* makeSubmenu(const QString& title);
    void attachSubmenu(ChromeTabActionRetainingMenu* submenu);
    void addQuickLinkSubmenu(const QString& title, const std::optional<QUrl>& knownURL, bool isKnownInvalid,
                             std::function<void(bool isUncommon)> action);
    void addShareServices(ChromeTabActionRetainingMenu* submenu, const QUrl& probe,
                          std::function<void(std::function<void(const QUrl&)>)> withURL);
    void populateExternalBrowsers(ChromeTabActionRetainingMenu* submenu, const QUrl& probe,
                                  const std::optional<QString>& excludedBundleIdentifier, const QString& sourceName,
                                  std::function<void(const ChromeTabExternalBrowserInfo&)> open);
    void beep() const;

    std::shared_ptr<const BrowserTabMenuEnvironment> m_environment;
    QList<ChromeTabMenuActionTarget*> m_retainedTargets;
};

} // namespace quaymark
