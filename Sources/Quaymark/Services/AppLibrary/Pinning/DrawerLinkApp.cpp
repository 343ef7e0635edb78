#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QDir>

#include <memory>

namespace quaymark::DrawerLinkApp {

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString linkID(const QUuid& shortcutID)
{
    return idPrefix + uuidString(shortcutID);
}

std::optional<QUuid> shortcutID(const QString& itemID)
{
    if (!itemID.startsWith(idPrefix))
        return std::nullopt;
    const QString rest = itemID.mid(idPrefix.size());
    // Only the plain 36-character form: no braces, nothing around it.
    if (rest.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(rest);
    if (id.isNull())
        return std::nullopt;
    return id;
}

bool isTrashLink(const ShortcutItem& shortcut)
{
    return TrashShortcut::isTrashShortcut(shortcut);
}

std::optional<QString> appPath(const ShortcutItem& shortcut, const QString& home)
{
    const QString path = expandingLeadingTilde(shortcut.value.trimmed(), home);
    if (!path.startsWith(u'/'))
        return std::nullopt;
    if (!path.endsWith(QLatin1String(".app")) && !path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    return standardizedPath(path);
}

std::optional<QString> appPath(const ShortcutItem& shortcut)
{
    return appPath(shortcut, QDir::homePath());
}

std::optional<qsizetype> shortcutIndex(const QList<ShortcutItem>& shortcuts, const QString& appPath, const QString& home)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        if (DrawerLinkApp::appPath(shortcuts[i], home) == appPath)
            return i;
    return std::nullopt;
}

std::optional<LaunchpadAppInfo> matchedApp(const ShortcutItem& shortcut, const QList<LaunchpadAppInfo>& apps)
{
    const std::optional<QString> path = appPath(shortcut);
    if (!path)
        return std::nullopt;
    for (const LaunchpadAppInfo& candidate : apps)
        if (standardizedPath(candidate.appURL) == *path)
            return candidate;
    return std::nullopt;
}

LaunchpadAppInfo app(const ShortcutItem& shortcut, const std::optional<LaunchpadAppInfo>& matching,
                     const std::function<QImage(const ShortcutItem&)>& linkIcon)
{
    LaunchpadAppInfo item;
    item.id = linkID(shortcut.id);
    item.name = shortcut.title;
    item.category = LaunchpadAppCategory{categoryID, QString()};
    if (matching) {
        item.bundleIdentifier = matching->bundleIdentifier;
        item.appURL = matching->appURL;
        item.searchNames = matching->searchNames;
        item.icon = matching->icon;
    } else {
        item.appURL = QUrl::fromLocalFile(placeholderFolder + uuidString(shortcut.id));
    }
    if (item.icon.isNull() && linkIcon)
        item.icon = linkIcon(shortcut);
    return item;
}

void remove(const ShortcutItem& shortcut, ApplicationDrawerPinningState& state)
{
    AppSettings settings = state.settings();
    if (isTrashLink(shortcut)) {
        settings.showTrash = false;
        state.setSettings(std::move(settings));
        return;
    }
    settings.shortcuts.removeIf([&](const ShortcutItem& entry) { return entry.id == shortcut.id; });
    if (settings != state.settings())
        state.setSettings(std::move(settings));
    QSet<QUuid> ids = state.uncommonShortcutIDs();
    if (ids.remove(shortcut.id))
        state.setUncommonShortcutIDs(std::move(ids));
}

ActionMenu menu(const ShortcutItem& shortcut, ApplicationDrawerPinningState& state,
                const std::optional<LaunchpadAppInfo>& matchedApp, const MenuActions& actions)
{
    const bool trash = isTrashLink(shortcut);
    ActionMenu main;
    main.title = shortcut.title;
    if (!trash && actions.edit)
        main.items.append(ActionMenuItem::action(QuaymarkL10n::string("common.edit", "Edit"),
                                                 [edit = actions.edit, shortcut] { edit(shortcut); }));
    ApplicationDrawerPinningState* target = &state;
    main.items.append(ActionMenuItem::action(QuaymarkL10n::string("common.delete", "Delete"),
                                             [target, shortcut] { remove(shortcut, *target); }));
    main.items.append(ActionMenuItem::separator());

    auto options = std::make_shared<ActionMenu>();
    ActionMenuItem keep = ActionMenuItem::action(QuaymarkL10n::string("placement.mainPanel", "Keep in Dock"),
                                                 [fly = actions.flyToDock, target, shortcut] {
                                                     if (fly)
                                                         fly(shortcut);
                                                     QSet<QUuid> ids = target->uncommonShortcutIDs();
                                                     if (ids.remove(shortcut.id))
                                                         target->setUncommonShortcutIDs(std::move(ids));
                                                 });
    keep.checkable = true;
    options->items.append(std::move(keep));
    ActionMenuItem pinned = ActionMenuItem::action(QuaymarkL10n::string("placement.pinned", "Pin in Quick Apps"),
                                                   [vanish = actions.vanishFromPinned, target, shortcut] {
                                                       if (vanish)
                                                           vanish(shortcut);
                                                       remove(shortcut, *target);
                                                   });
    pinned.checkable = true;
    pinned.checked = true;
    options->items.append(std::move(pinned));
    if (const std::optional<QUrl> file = localFileURL(shortcut); file && actions.revealInFinder) {
        options->items.append(ActionMenuItem::separator());
        options->items.append(ActionMenuItem::action(QuaymarkL10n::string("common.revealInFinder", "Show in Finder"),
                                                     [reveal = actions.revealInFinder, url = *file] { reveal(url); }));
    }
    if (matchedApp && matchedApp->bundleIdentifier && !matchedApp->bundleIdentifier->isEmpty() && actions.toggleLock &&
        (!actions.offersLock || actions.offersLock(*matchedApp->bundleIdentifier)) &&
        (!actions.ownBundleIdentifier || *actions.ownBundleIdentifier != *matchedApp->bundleIdentifier)) {
        const QString identifier = *matchedApp->bundleIdentifier;
        options->items.append(ActionMenuItem::separator());
        ActionMenuItem lock = ActionMenuItem::action(QuaymarkL10n::string("appLock.menu.lock", "Verify When Opening"),
                                                     [toggle = actions.toggleLock, identifier, name = matchedApp->name] {
                                                         toggle(identifier, name);
                                                     });
        lock.checkable = true;
        lock.checked = actions.isLocked && actions.isLocked(identifier);
        options->items.append(std::move(lock));
    }
    if (actions.setSearchAlias && !trash) {
        options->items.append(ActionMenuItem::separator());
        options->items.append(
            ActionMenuItem::action(QuaymarkL10n::string("application.alias.set", "Set Search Aliases"), actions.setSearchAlias));
    }
    options->title = QuaymarkL10n::string("appMenu.options", "Options");
    main.items.append(ActionMenuItem::opening(options));
    main.items.append(ActionMenuItem::separator());

    if (matchedApp && actions.uninstall && !(actions.isSystemApplication && actions.isSystemApplication(matchedApp->appURL))) {
        main.items.append(ActionMenuItem::action(QuaymarkL10n::string("application.uninstall", "Uninstall"), actions.uninstall));
        main.items.append(ActionMenuItem::separator());
    }
    if (actions.newShortcut)
        main.items.append(ActionMenuItem::action(QuaymarkL10n::string("shortcut.new", "New Shortcut"), actions.newShortcut));
    return main;
}

} // namespace quaymark::DrawerLinkApp
