#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"

#include "Support/Style/QuaymarkMotion.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Services/TabHistory/BrowserHistoryMenuService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/OffMainThread.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Apps/QuitOrForceQuit.hpp"
#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"
#include "Views/DockTiles/Menus/AutoQuitMenuStatusItem.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

using Environment = std::shared_ptr<const AppContextMenuEnvironment>;

const Clock& clockOf(const AppContextMenuEnvironment& env)
{
    return env.scheduler ? env.scheduler->clock() : SystemClock::shared();
}

ActionMenuItem menuItem(const QString& title, std::function<void()> run, bool enabled = true)
{
    ActionMenuItem item = ActionMenuItem::action(title, std::move(run));
    item.enabled = enabled;
    return item;
}

ActionMenuItem checkItem(const QString& title, bool on, std::function<void()> run, bool enabled = true)
{
    ActionMenuItem item = menuItem(title, std::move(run), enabled);
    item.checkable = true;
    item.checked = on;
    return item;
}

QString quitTitle(bool force)
{
    return force ? QuaymarkL10n::string(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit"))
                 : QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit"));
}

// The app's access snapshot is still the one the menu was built with, and unlocked.
bool isAccessCurrent(const QPointer<AppState>& state, const RunningAppInfo& app, quint64 generation)
{
    if (!state)
        return false;
    const std::optional<BrowserProgramAccessSnapshot> now = state->browserProgramAccessSnapshot(app);
    return now && now->state == BrowserProgramAccessState::unlocked && now->accessGeneration == generation;
}

QCoro::Task<void> readDefaultBrowserStatus(std::shared_ptr<BrowserDefaultAppService> service,
                                           std::shared_ptr<AppContextMenuFactory::DefaultBrowserKnowledge> into)
{
    auto status = service->currentStatus();
    into->status = co_await std::move(status);
    into->isReadingStatus = false;
}

} // namespace

AppContextMenuFactory::AppContextMenuFactory(AppContextMenuEnvironment environment)
    : m_env(std::make_shared<const AppContextMenuEnvironment>(std::move(environment)))
{
}

ActionMenu AppContextMenuFactory::menu(const RunningAppInfo& app, const std::optional<WindowInfo>& window, std::function<void()> copyPath,
                                       bool includesBrowserHistory) const
{
    ActionMenu menu;
    menu.title = app.name;
    menu.objectName = QStringLiteral("appContextMenu");
    menu.beforeEachAction = m_env->armPanelProtection;
    const QPointer<AppState> state = m_env->state;
    if (!state)
        return menu;
    const Environment env = m_env;

    const std::optional<BrowserProgramAccessSnapshot> snapshot = state->browserProgramAccessSnapshot(app);
    const bool historyAllowed = includesBrowserHistory && snapshot && snapshot->state == BrowserProgramAccessState::unlocked;
    const bool browserProgram = snapshot && isBrowserKind(snapshot->kind);
    const bool historySupported = historyAllowed && BrowserHistoryMenuPolicy::supports(app.bundleIdentifier, app.bundleURL);

    if ((!window || browserProgram) && NewWindowActionPolicy::canShowNewWindowAction(app, env->workspace.get()))
        menu.items.append(menuItem(QuaymarkL10n::string(QStringLiteral("appMenu.newWindow"), QStringLiteral("New Window")), [state, env, app] {
            if (!state)
                return;
            state->newWindow(app, [env, app] {
                if (env->refreshPreviewsAfterNewWindow)
                    env->refreshPreviewsAfterNewWindow(app);
            });
        }));
    if (historySupported)
        menu.items.append(menuItem(QuaymarkL10n::string(QStringLiteral("appMenu.newPrivateWindow"), QStringLiteral("New Private Window")),
                                   [env, app] { PrivateWindowMenuAction::perform(app, *env); }, app.isRunning));
    if (window)
        menu.items.append(menuItem(QuaymarkL10n::string(QStringLiteral("window.close"), QStringLiteral("Close Window")), [state, window = *window] {
            if (state)
                state->close(window);
        }));
    if (HorizontalTileStrip::isShadowrocketApp(app)) {
        const bool connected = state->shadowrocketInfo().isConnected;
        menu.items.append(menuItem(connected ? QuaymarkL10n::string(QStringLiteral("appMenu.disconnectVPN"), QStringLiteral("Disconnect VPN"))
                                             : QuaymarkL10n::string(QStringLiteral("appMenu.connectVPN"), QStringLiteral("Connect VPN")),
                                   [state] {
                                       if (state)
                                           state->toggleShadowrocketVPN();
                                   }));
    }
    if (historySupported && snapshot) {
        ActionMenuItem history;
        const bool trusted = env->isAccessibilityTrusted && env->isAccessibilityTrusted();
        const quint64 generation = snapshot->accessGeneration;
        history.makeSubmenu = [state, env, app, trusted, generation](QWidget* parent) -> QMenu* {
            auto current = [state, app, generation] { return isAccessCurrent(state, app, generation); };
            auto request = [state, app] {
                if (state)
                    state->requestBrowserProgramAccess({app}, std::nullopt);
            };
            return BrowserHistoryMenuFactory::item(app, trusted, current, request, parent, env->history);
        };
        menu.items.append(std::move(history));
    }
    menu.addSeparatorIfNeeded();

    if (!app.isRunning) {
        addOptionsSubmenu(menu, app, copyPath);
        return menu;
    }
    addAutoQuitSubmenu(menu, app);
    addOptionsSubmenu(menu, app, copyPath);
    menu.addSeparatorIfNeeded();
    menu.items.append(menuItem(QuaymarkL10n::string(QStringLiteral("appMenu.relaunch"), QStringLiteral("Quit and Reopen")),
                               [state, app] {
                                   if (state)
                                       state->relaunch(app);
                               },
                               app.bundleURL.has_value()));
    // Quit, or Force Quit once one was asked for: the title follows the set while the menu is open,
    // and the choice reads it again.
    ActionMenuItem quit = menuItem(quitTitle(state->forceQuitRequestedAppIDs().contains(app.id)), [state, app] {
        if (state)
            quitOrForceQuit(*state, app);
    });
    quit.follow = [state, id = app.id](QAction* action, QMenu*) {
        if (!state)
            return;
        auto shown = std::make_shared<bool>(state->forceQuitRequestedAppIDs().contains(id));
        QObject::connect(state, &AppState::changed, action, [state, id, action, shown] {
            const bool force = state && state->forceQuitRequestedAppIDs().contains(id);
            if (force == *shown)
                return;
            *shown = force;
            action->setText(ActionMenuView::plainTitle(quitTitle(force)));
        });
    };
    menu.items.append(std::move(quit));
    return menu;
}

QMenu* AppContextMenuFactory::make(const RunningAppInfo& app, const std::optional<WindowInfo>& window, std::function<void()> copyPath,
                                   bool includesBrowserHistory, QWidget* parent) const
{
    const ActionMenu model = menu(app, window, std::move(copyPath), includesBrowserHistory);
    if (model.items.isEmpty())
        return nullptr;
    return ActionMenuView::make(model, parent);
}

void AppContextMenuFactory::addOptionsSubmenu(ActionMenu& parent, const RunningAppInfo& app, const std::function<void()>& copyPath) const
{
    const Environment env = m_env;
    auto options = std::make_shared<ActionMenu>();
    options->title = QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options"));

    addPlacementItems(*options, app);
    options->addSeparatorIfNeeded();
    options->items.append(menuItem(QuaymarkDesktopWords::text(QStringLiteral("appMenu.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")),
                                   [env, url = app.bundleURL] {
                                       if (url && env->reveal)
                                           env->reveal(*url);
                                   },
                                   app.bundleURL.has_value()));
    options->addSeparatorIfNeeded();
    if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty() && app.bundleIdentifier != env->ownBundleIdentifier && env->toggleLock
        && (!env->offersLock || env->offersLock(*app.bundleIdentifier))) {
        const QString identifier = *app.bundleIdentifier;
        options->items.append(checkItem(QuaymarkL10n::string(QStringLiteral("appLock.menu.lock"), QStringLiteral("Verify When Opening")),
                                        env->isLocked && env->isLocked(identifier),
                                        [env, identifier, name = app.name] { env->toggleLock(identifier, name); }));
    }
    options->addSeparatorIfNeeded();

    if (env->defaultBrowser && app.bundleURL) {
        const std::optional<BrowserDefaultApplication> browser = m_defaultBrowser->browserByPath.value(standardizedPath(*app.bundleURL));
        const std::optional<BrowserDefaultStatus>& status = m_defaultBrowser->status;
        if (browser && (!status || !status->isDefault(browser->bundleIdentifier)))
            options->items.append(menuItem(QuaymarkL10n::string(QStringLiteral("appMenu.setDefaultBrowser"), QStringLiteral("Set as Default Browser")),
                                           [env, knowledge = m_defaultBrowser, browser = *browser] {
                                               knowledge->status.reset(); // unknown until read again
                                               BrowserDefaultBrowserMenuAction::perform(browser, *env);
                                           }));
        prepare({app});
        refreshDefaultBrowserStatus();
    }

    // The notes list and the child list share one hidden set and one toggle.
    const bool hidden = env->hiddenListAppIDs && env->hiddenListAppIDs().contains(app.id);
    auto toggleList = [env, hidden, id = app.id] {
        if (env->setListHidden)
            env->setListHidden(!hidden, id);
    };
    if (env->setListHidden && RunningAppsListModel::allowsNotesSidebar(app))
        options->items.append(checkItem(QuaymarkL10n::string(QStringLiteral("notion.showList"), QStringLiteral("Show Note List")), !hidden, toggleList));
    if (env->setListHidden && VerticalRunningAppPolicy::allows(app.bundleIdentifier, app.bundleURL)) {
        const std::optional<BrowserProgramKind> kind = BrowserProgramAccessPolicy::kind(app.bundleIdentifier, false);
        const QString title = !kind || isBrowserKind(*kind)
                                  ? QuaymarkL10n::string(QStringLiteral("appMenu.showTabs"), QStringLiteral("Show Tab List"))
                                  : QuaymarkL10n::string(QStringLiteral("appMenu.showConversations"), QStringLiteral("Show Conversation List"));
        options->items.append(checkItem(title, !hidden, toggleList));
    }
    if (app.bundleIdentifier && *app.bundleIdentifier == env->settingsProgramBundleIdentifier) {
        options->addSeparatorIfNeeded();
        SystemSettingsQuickMenu::addItems(*options, *env);
    }
    if (copyPath)
        options->items.append(menuItem(QuaymarkL10n::string(QStringLiteral("common.copyPath"), QStringLiteral("Copy Path")), copyPath));
    options->addSeparatorIfNeeded();
    addAppSettingsItem(*options, app);
    options->removeTrailingSeparators();
    parent.items.append(ActionMenuItem::opening(std::move(options)));
}

AppContextMenuFactory::Placement AppContextMenuFactory::currentPlacement(const RunningAppInfo& app, const std::optional<bool>& shortcutSelection)
{
    if (app.bundleURL && shortcutSelection)
        return *shortcutSelection ? Placement::pinned : Placement::mainPanel;
    return app.isKeptInDock ? Placement::mainPanel : Placement::none;
}

void AppContextMenuFactory::addPlacementItems(ActionMenu& menu, const RunningAppInfo& app) const
{
    const std::optional<QString> path = app.bundleURL ? std::optional(standardizedPath(*app.bundleURL)) : std::nullopt;
    const std::optional<bool> selection = path && m_env->shortcutSelection ? m_env->shortcutSelection(*path) : std::nullopt;
    const Placement current = currentPlacement(app, selection);
    const AppContextMenuFactory self = *this;
    for (const Placement placement : {Placement::mainPanel, Placement::pinned}) {
        const QString title = placement == Placement::mainPanel
                                  ? QuaymarkL10n::string(QStringLiteral("placement.mainPanel"), QStringLiteral("Keep in Dock"))
                                  : QuaymarkL10n::string(QStringLiteral("placement.pinned"), QStringLiteral("Pin in Quick Apps"));
        menu.items.append(checkItem(title, current == placement, [self, placement, current, app] { self.choosePlacement(placement, current, app); },
                                    app.bundleURL.has_value()));
    }
}

void AppContextMenuFactory::choosePlacement(Placement chosen, Placement current, const RunningAppInfo& app) const
{
    const AppContextMenuEnvironment& env = *m_env;
    AppState* state = env.state;
    if (!state)
        return;
    // A tile leaving the row keeps its slot open while the icon flies, when the row animates.
    const bool leavesRow = current == Placement::mainPanel && !app.isRunning;
    if (leavesRow && env.holdDockGap && QuaymarkMotion::smallAnimationsAllowed())
        env.holdDockGap(app);
    // The icon flies only when the menu was opened from this application's tile.
    if (const std::optional<IconFlight::Source> source = IconFlight::menuSource; source && source->id == app.id) {
        if (chosen == Placement::pinned && current != Placement::pinned)
            IconFlight::flyToMainPanel(*source, true, [frame = env.drawerTileFrame] { return frame ? frame() : std::nullopt; });
        else if (chosen == Placement::mainPanel && current == Placement::mainPanel && !app.isRunning)
            IconFlight::fly(source->image, source->frame, std::nullopt, false, {});
    }
    if (!app.bundleURL) {
        state->setKeptInDock(!app.isKeptInDock, app);
        return;
    }
    const QString path = standardizedPath(*app.bundleURL);
    const bool kept = app.isKeptInDock;
    const std::optional<bool> selection = env.shortcutSelection ? env.shortcutSelection(path) : std::nullopt;
    const auto toggle = [&](bool uncommon) {
        if (env.toggleShortcut)
            env.toggleShortcut(app.name, path, uncommon);
    };
    if (chosen == Placement::pinned) {
        if (kept)
            state->setKeptInDock(false, app);
        toggle(true);
        return;
    }
    if (!selection) {
        if (kept)
            state->setKeptInDock(false, app);
        else if (AppState::canKeepInDock(app))
            state->setKeptInDock(true, app);
        else
            toggle(false);
        return;
    }
    if (!*selection && kept)
        state->setKeptInDock(false, app);
    toggle(false);
}

void AppContextMenuFactory::addAutoQuitSubmenu(ActionMenu& menu, const RunningAppInfo& app) const
{
    AppState* state = m_env->state;
    if (!state || !app.bundleURL)
        return;
    const std::optional<AutoQuitMenu> description = state->autoQuitMenu(app.bundleIdentifier, app.bundleURL);
    if (!description)
        return;
    auto submenu = std::make_shared<ActionMenu>();
    submenu->title = description->title;
    submenu->objectName = QStringLiteral("autoQuitSubmenu");
    for (const AutoQuitMenuOption& option : description->options) {
        if (option.startsSection)
            submenu->items.append(ActionMenuItem::separator());
        submenu->items.append(checkItem(option.title, option.isOn, option.apply ? option.apply : std::function<void()>([] {})));
    }
    menu.items.append(ActionMenuItem::opening(std::move(submenu)));

    Scheduler* scheduler = m_env->scheduler;
    const QDateTime now = scheduler ? scheduler->clock().now() : QDateTime::currentDateTimeUtc();
    if (const std::optional<AutoQuitMenuStatus> status = state->autoQuitMenuStatus(app, now); status && scheduler) {
        const QPointer<AppState> guarded(state);
        menu.items.append(AutoQuitMenuStatusItem::make(*status, *scheduler, [guarded] {
            if (guarded)
                guarded->checkAutoQuitTimers();
        }));
    } else if (description->note) {
        addStatusItem(menu, *description->note);
    }
}

void AppContextMenuFactory::addStatusItem(ActionMenu& menu, const QString& text)
{
    ActionMenuItem note = ActionMenuItem::information(text);
    note.follow = [](QAction* action, QMenu*) {
        QFont font = action->font();
        font.setPointSize(11);
        action->setFont(font);
    };
    menu.items.append(std::move(note));
}

void AppContextMenuFactory::refreshDefaultBrowserStatus() const
{
    if (!m_env->defaultBrowser || m_defaultBrowser->isReadingStatus)
        return;
    m_defaultBrowser->isReadingStatus = true;
    readDefaultBrowserStatus(m_env->defaultBrowser, m_defaultBrowser);
}

void AppContextMenuFactory::addAppSettingsItem(ActionMenu& menu, const RunningAppInfo& app) const
{
    if (app.isRunning && m_env->appMenus && offersAppSettings(app))
        TargetAppSettingsMenu::addItem(menu, app, *m_env);
}

bool AppContextMenuFactory::offersAppSettings(const RunningAppInfo& app) const
{
    if (!m_env->appSettingsNeedsMenuItem)
        return true;
    const auto known = m_appSettings->hasSettingsByPid.constFind(app.pid);
    if (known != m_appSettings->hasSettingsByPid.cend())
        return *known;
    prepareAppSettings({app});
    return false;
}

void AppContextMenuFactory::prepareAppSettings(const QList<RunningAppInfo>& apps) const
{
    if (!m_env->appSettingsNeedsMenuItem || !m_env->appMenus)
        return;
    AppSettingsKnowledge& knowledge = *m_appSettings;
    const Clock& clock = clockOf(*m_env);
    // The processes that ended are forgotten.
    QSet<qint32> running;
    for (const RunningAppInfo& app : apps)
        running.insert(app.pid);
    for (const RunningAppInfo& app : apps) {
        if (!app.isRunning || app.pid <= 0 || knowledge.hasSettingsByPid.contains(app.pid) || knowledge.reading.contains(app.pid))
            continue;
        if (const auto empty = knowledge.emptyReads.constFind(app.pid); empty != knowledge.emptyReads.cend() && clock.monotonic() < empty->retryAt)
            continue;
        if (app.bundleIdentifier && app.bundleIdentifier == m_env->ownBundleIdentifier)
            continue;
        if (knowledge.hasSettingsByPid.size() + knowledge.emptyReads.size() + knowledge.reading.size() >= AppSettingsKnowledge::maximumEntries) {
            knowledge.hasSettingsByPid.removeIf([&running](QHash<qint32, bool>::iterator entry) { return !running.contains(entry.key()); });
            knowledge.emptyReads.removeIf([&running](QHash<qint32, AppSettingsKnowledge::EmptyRead>::iterator entry) { return !running.contains(entry.key()); });
        }
        if (knowledge.hasSettingsByPid.size() + knowledge.emptyReads.size() + knowledge.reading.size() >= AppSettingsKnowledge::maximumEntries) {
            knowledge.hasSettingsByPid.clear();
            knowledge.emptyReads.clear();
        }
        knowledge.reading.insert(app.pid);
        // Reading another application's menus may wait on it. None: no menu bar could be read.
        // Its windows come from the picture this thread keeps, not from a look at every window.
        runOffMainThread(
            [menus = m_env->appMenus, app, seed = m_env->appMenus->readSeed(app)]() -> std::optional<bool> {
                const QList<AppMenuItem> bar = menus->menuItems(app, false, seed);
                if (bar.isEmpty())
                    return std::nullopt;
                return TargetAppSettingsMenu::settingsItem(bar).has_value();
            },
            // The answer holds nothing of the environment (its clock's scheduler may be gone by
            // then): one still queued when the program ends is destroyed with the event queue
            // locked, and ending the platform's backends there (a QObject among them) waits on
            // that lock for ever. The wait after an empty read counts from the read's start.
            [into = m_appSettings, pid = app.pid, askedAt = clock.monotonic()](std::optional<bool> found) {
                into->reading.remove(pid);
                if (!found) {
                    AppSettingsKnowledge::EmptyRead& empty = into->emptyReads[pid];
                    const int doublings = std::min(empty.count++, 7);
                    const Duration wait = std::min(AppSettingsKnowledge::firstRetryAfterEmptyRead * (1 << doublings),
                                                   AppSettingsKnowledge::longestRetryAfterEmptyRead);
                    empty.retryAt = askedAt + wait;
                    return;
                }
                into->emptyReads.remove(pid);
                into->hasSettingsByPid.insert(pid, *found);
            });
    }
}

void AppContextMenuFactory::prepare(const QList<RunningAppInfo>& apps) const
{
    prepareAppSettings(apps);
    if (!m_env->defaultBrowser)
        return;
    DefaultBrowserKnowledge& knowledge = *m_defaultBrowser;
    for (const RunningAppInfo& app : apps) {
        if (!app.bundleURL)
            continue;
        const QString path = standardizedPath(*app.bundleURL);
        if (knowledge.browserByPath.contains(path) || knowledge.resolving.contains(path))
            continue;
        if (knowledge.browserByPath.size() + knowledge.resolving.size() >= DefaultBrowserKnowledge::maximumEntries)
            knowledge.browserByPath.clear();
        knowledge.resolving.insert(path);
        runOffMainThread([app] { return BrowserDefaultAppService::application(app); },
                         [into = m_defaultBrowser, path](const std::optional<BrowserDefaultApplication>& browser) {
                             into->resolving.remove(path);
                             into->browserByPath.insert(path, browser);
                         });
    }
}

} // namespace quaymark
