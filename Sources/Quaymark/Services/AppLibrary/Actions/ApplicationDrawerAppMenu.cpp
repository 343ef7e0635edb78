#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerIconSizeQuickChoice.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QPointer>

namespace quaymark {

namespace {

using ActionsPointer = QPointer<ApplicationDrawerAppActions>;

// An item that runs `work` on the actions while they live.
ActionMenuItem drawerAction(const QString& title, ActionsPointer actions, std::function<void(ApplicationDrawerAppActions&)> work)
{
    return ActionMenuItem::action(title, [actions, work = std::move(work)] {
        if (actions)
            work(*actions);
    });
}

ActionMenuItem checkedItem(ActionMenuItem item, bool on)
{
    item.checkable = true;
    item.checked = on;
    return item;
}

std::shared_ptr<ActionMenu> titledMenu(const QString& title)
{
    auto menu = std::make_shared<ActionMenu>();
    menu->title = title;
    return menu;
}

} // namespace

ApplicationDrawerAppMenu::ApplicationDrawerAppMenu(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

ApplicationDrawerAppPlacement ApplicationDrawerAppMenu::placement(const std::optional<bool>& shortcutSelection,
                                                                  const std::optional<RunningAppInfo>& placementRecord)
{
    if (shortcutSelection)
        return *shortcutSelection ? ApplicationDrawerAppPlacement::quickApps : ApplicationDrawerAppPlacement::mainPanel;
    return placementRecord && placementRecord->isKeptInDock ? ApplicationDrawerAppPlacement::mainPanel : ApplicationDrawerAppPlacement::none;
}

std::optional<QString> ApplicationDrawerAppMenu::autoQuitMenuStatus(const LaunchpadAppInfo& app,
                                                                    const QList<platform::RunningApplication>& applications) const
{
    if (applications.isEmpty() || !m_deps.actions || !m_deps.actions->dependencies().state.autoQuitStatusText)
        return std::nullopt;
    RunningAppInfo record;
    record.id = app.id;
    record.name = app.name;
    record.bundleIdentifier = app.bundleIdentifier;
    record.bundleURL = app.appURL;
    record.pid = applications.first().pid;
    record.isActive = std::any_of(applications.begin(), applications.end(), [](const platform::RunningApplication& process) { return process.isActive; });
    record.isRunning = true;
    record.isKeptInDock = false;
    return m_deps.actions->dependencies().state.autoQuitStatusText(record);
}

ActionMenu ApplicationDrawerAppMenu::appMenu(const LaunchpadAppInfo& app, const QString& sectionID) const
{
    if (!m_deps.actions)
        return {};
    ApplicationDrawerAppActions& actions = *m_deps.actions;
    const ApplicationDrawerCentralState& state = actions.dependencies().state;
    const ActionsPointer guarded(&actions);
    // A pinned link has the link's own menu, whatever its section.
    if (state.uncommonLink && state.linkMenu)
        if (const std::optional<ShortcutItem> link = state.uncommonLink(app)) {
            const std::optional<LaunchpadAppInfo> matched = actions.matchedLibraryApp(*link);
            std::function<void()> onSetSearchAlias;
            if (!TrashShortcut::isTrashShortcut(*link))
                onSetSearchAlias = [guarded, target = matched.value_or(app)] {
                    if (guarded)
                        guarded->showSearchAliasEditor(target);
                };
            std::function<void()> onUninstall;
            if (matched)
                onUninstall = [guarded, target = *matched] {
                    if (guarded)
                        guarded->uninstall(target);
                };
            return state.linkMenu(*link, matched, std::move(onSetSearchAlias), std::move(onUninstall));
        }
    const std::optional<ApplicationDrawerRuntimeItem> item = actions.runtimeItem(app);
    if (item && item->kind == ApplicationDrawerRuntimeKind::helper && sectionID == runningSectionID
        && actions.dependencies().runtimeActions)
        return actions.dependencies().runtimeActions->menu(*item, [guarded] {
            if (guarded)
                guarded->refresh();
        });
    return applicationMenu(app);
}

ActionMenu ApplicationDrawerAppMenu::applicationMenu(const LaunchpadAppInfo& app) const
{
    ApplicationDrawerAppActions& actions = *m_deps.actions;
    const ApplicationDrawerCentralState& state = actions.dependencies().state;
    const ActionsPointer guarded(&actions);
    const QList<platform::RunningApplication> processes = actions.liveRunningApplications(app);
    const std::optional<QUrl> relaunchURL = actions.relaunchURL(app, processes);
    const bool notItself = !actions.isQuaymark(app);

    ActionMenu menu;
    if (!processes.isEmpty() && state.autoQuitMenu)
        if (std::optional<ApplicationDrawerAutoQuitContent> content = state.autoQuitMenu(app.bundleIdentifier, app.appURL)) {
            menu.items.append(ActionMenuItem::opening(std::make_shared<ActionMenu>(std::move(content->submenu))));
            if (const std::optional<QString> status = autoQuitMenuStatus(app, processes))
                menu.items.append(ActionMenuItem::information(*status));
            else if (content->note)
                menu.items.append(ActionMenuItem::information(*content->note));
        }
    menu.items.append(ActionMenuItem::opening(optionsMenu(app)));
    menu.items.append(ActionMenuItem::separator());
    if (relaunchURL && notItself)
        menu.items.append(drawerAction(QuaymarkL10n::string(QStringLiteral("appMenu.relaunch"), QStringLiteral("Quit and Reopen")), guarded,
                                       [app](ApplicationDrawerAppActions& a) { a.relaunch(app); }));
    if (!processes.isEmpty() && notItself) {
        const ApplicationDrawerAppActions::QuitOffer offer = actions.quitOffer(app);
        menu.items.append(drawerAction(offer.offersForceQuit ? QuaymarkL10n::string(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit"))
                                                             : QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit")),
                                       guarded, [app, offer](ApplicationDrawerAppActions& a) { a.performQuit(app, offer); }));
    }
    if (!AppUninstallService::isSystemApplication(app.appURL) && actions.canUninstall())
        menu.items.append(drawerAction(QuaymarkL10n::string(QStringLiteral("application.uninstall"), QStringLiteral("Uninstall")), guarded,
                                       [app](ApplicationDrawerAppActions& a) { a.uninstall(app); }));
    if (!menu.items.isEmpty() && menu.items.last().isSeparator)
        menu.items.removeLast();
    return menu;
}

std::shared_ptr<const ActionMenu> ApplicationDrawerAppMenu::optionsMenu(const LaunchpadAppInfo& app) const
{
    ApplicationDrawerAppActions& actions = *m_deps.actions;
    const ApplicationDrawerCentralState& state = actions.dependencies().state;
    const ActionsPointer guarded(&actions);
    const std::optional<bool> selection = state.shortcutSelection ? state.shortcutSelection(standardizedPath(app.appURL)) : std::nullopt;
    const ApplicationDrawerAppPlacement placed = placement(selection, actions.placementRunningApp(app));

    std::shared_ptr<ActionMenu> options = titledMenu(QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options")));
    const ApplicationDrawerAppMenu self = *this;
    options->items.append(checkedItem(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("placement.mainPanel"), QStringLiteral("Keep in Dock")),
                                                             [self, guarded, app, placed] {
                                                                 if (guarded)
                                                                     self.keepInDock(app, placed);
                                                             }),
                                      placed == ApplicationDrawerAppPlacement::mainPanel));
    options->items.append(checkedItem(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("placement.pinned"), QStringLiteral("Pin in Quick Apps")),
                                                             [self, guarded, app, placed] {
                                                                 if (guarded)
                                                                     self.pinInQuickApps(app, placed);
                                                             }),
                                      placed == ApplicationDrawerAppPlacement::quickApps));
    options->items.append(ActionMenuItem::separator());
    options->items.append(drawerAction(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")), guarded,
                                       [app](ApplicationDrawerAppActions& a) { a.revealInFinder(app); }));
    const std::optional<QString> ownIdentifier = actions.dependencies().environment.ownBundleIdentifier;
    if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty() && app.bundleIdentifier != ownIdentifier && m_deps.toggleLock
        && (!m_deps.offersLock || m_deps.offersLock(*app.bundleIdentifier))) {
        const QString identifier = *app.bundleIdentifier;
        options->items.append(ActionMenuItem::separator());
        options->items.append(checkedItem(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("appLock.menu.lock"), QStringLiteral("Verify When Opening")),
                                                                 [toggle = m_deps.toggleLock, identifier, name = app.name] { toggle(identifier, name); }),
                                          m_deps.isLocked && m_deps.isLocked(identifier)));
    }
    options->items.append(ActionMenuItem::separator());
    options->items.append(drawerAction(QuaymarkL10n::string(QStringLiteral("application.alias.set"), QStringLiteral("Set Search Aliases")), guarded,
                                       [app](ApplicationDrawerAppActions& a) { a.showSearchAliasEditor(app); }));
    if (const std::optional<RunningAppInfo> record = actions.runningApp(app); record && state.addAppSettingsItem) {
        options->items.append(ActionMenuItem::separator());
        state.addAppSettingsItem(*options, *record);
        // Nothing to open: no separator is left at the end.
        options->removeTrailingSeparators();
    }
    return options;
}

void ApplicationDrawerAppMenu::flyForKeepInDock(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const
{
    if (!m_deps.mainPanelTile)
        return;
    const QString path = standardizedPath(app.appURL);
    if (placed != ApplicationDrawerAppPlacement::mainPanel) {
        // Into the main panel: from the menu's tile to the new tile, once the panel shows it.
        if (const std::optional<IconFlight::Source> source = IconFlight::menuSource; source && source->id == app.id)
            IconFlight::flyToMainPanel(*source, false, [tile = m_deps.mainPanelTile, path]() -> std::optional<QRectF> {
                const std::optional<ApplicationDrawerMainPanelTile> found = tile(path);
                return found ? std::optional(found->frame) : std::nullopt;
            });
        return;
    }
    // Out of the dock row: a running application keeps its tile there.
    if (const std::optional<RunningAppInfo> record = m_deps.actions->placementRunningApp(app); record && record->isRunning)
        return;
    const std::optional<ApplicationDrawerMainPanelTile> tile = m_deps.mainPanelTile(path);
    if (!tile || !tile->key)
        return;
    const QImage icon = app.hasIcon() ? app.icon : m_deps.actions->dependencies().environment.fileIcon(path);
    if (m_deps.holdMainPanelGap && QuaymarkMotion::smallAnimationsAllowed())
        m_deps.holdMainPanelGap(*tile->key);
    IconFlight::fly(icon, tile->frame, std::nullopt, false, {});
}

void ApplicationDrawerAppMenu::keepInDock(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const
{
    flyForKeepInDock(app, placed);
    const ApplicationDrawerCentralState& state = m_deps.actions->dependencies().state;
    const QString path = standardizedPath(app.appURL);
    const std::optional<bool> selection = state.shortcutSelection ? state.shortcutSelection(path) : std::nullopt;
    const std::optional<RunningAppInfo> record = m_deps.actions->placementRunningApp(app);
    const bool kept = record && record->isKeptInDock;
    if ((selection && !*selection) || (!selection && kept)) {
        // On: off the kept list, and the main-panel shortcut removed when there is one.
        if (kept && state.setKeptInDock)
            state.setKeptInDock(false, *record);
        if (selection && state.toggleShortcut)
            state.toggleShortcut(app.name, path, false);
    } else if (!selection) {
        if (record && state.canKeepInDock && state.canKeepInDock(*record)) {
            if (state.setKeptInDock)
                state.setKeptInDock(true, *record);
        } else if (state.toggleShortcut) {
            state.toggleShortcut(app.name, path, false);
        }
    } else if (state.toggleShortcut) {
        state.toggleShortcut(app.name, path, false); // from the pinned links into the main panel
    }
}

void ApplicationDrawerAppMenu::pinInQuickApps(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const
{
    // The pinned section's tile vanishes, or the new one flies in from the menu's tile.
    if (placed == ApplicationDrawerAppPlacement::quickApps)
        IconFlight::vanishFromPinned(std::nullopt, standardizedPath(app.appURL));
    else
        IconFlight::notePendingPin(app.id);
    const ApplicationDrawerCentralState& state = m_deps.actions->dependencies().state;
    if (const std::optional<RunningAppInfo> record = m_deps.actions->placementRunningApp(app); record && record->isKeptInDock && state.setKeptInDock)
        state.setKeptInDock(false, *record);
    if (state.toggleShortcut)
        state.toggleShortcut(app.name, standardizedPath(app.appURL), true);
}

ActionMenu ApplicationDrawerAppMenu::drawerSettingsMenu() const
{
    ActionMenu menu;
    const std::shared_ptr<ApplicationDrawerSettings> settings = m_deps.settings;
    if (!settings)
        return menu;
    std::shared_ptr<ActionMenu> sizes = titledMenu(ApplicationDrawerIconSizeQuickChoices::menuTitle());
    const double current = settings->launchpadAppIconSize.value();
    for (const ApplicationDrawerIconSizeQuickChoice choice : ApplicationDrawerIconSizeQuickChoices::all)
        sizes->items.append(checkedItem(ActionMenuItem::action(ApplicationDrawerIconSizeQuickChoices::title(choice),
                                                               [settings, choice] {
                                                                   settings->launchpadAppIconSize.setValue(ApplicationDrawerIconSizeQuickChoices::iconSize(choice));
                                                               }),
                                        ApplicationDrawerIconSizeQuickChoices::isSelected(choice, current)));
    menu.items.append(ActionMenuItem::opening(sizes));

    std::shared_ptr<ActionMenu> spacing = titledMenu(QuaymarkL10n::string(QStringLiteral("application.iconSpacing"), QStringLiteral("Icon Spacing")));
    const ApplicationDrawerGridDensity density = settings->launchpadAppGridDensity.value();
    for (const ApplicationDrawerGridDensity choice :
         {ApplicationDrawerGridDensity::compact, ApplicationDrawerGridDensity::comfortable, ApplicationDrawerGridDensity::spacious})
        spacing->items.append(checkedItem(ActionMenuItem::action(title(choice), [settings, choice] { settings->launchpadAppGridDensity.setValue(choice); }),
                                          choice == density));
    menu.items.append(ActionMenuItem::opening(spacing));
    menu.items.append(ActionMenuItem::separator());
    const bool showsTitle = settings->launchpadAppShowsTitle.value();
    menu.items.append(ActionMenuItem::action(showsTitle ? QuaymarkL10n::string(QStringLiteral("application.hideNames"), QStringLiteral("Hide Names"))
                                                        : QuaymarkL10n::string(QStringLiteral("application.showNames"), QStringLiteral("Show Names")),
                                             [settings] { settings->launchpadAppShowsTitle.setValue(!settings->launchpadAppShowsTitle.value()); }));
    return menu;
}

} // namespace quaymark
