#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/DesktopEntryBrowsers.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/OffMainThread.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

// Runs `action` once the permissions are granted, while the application still runs.
void runAfterMenuPermissions(const RunningAppInfo& app, const AppContextMenuEnvironment& environment, const QString& featureName,
                             QList<QuaymarkPermission> permissions, std::function<void()> action)
{
    AppState* state = environment.state;
    if (!state || !state->permissionFlow())
        return;
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = std::move(permissions);
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen());
    const QPointer<AppState> guarded(state);
    request.isStillValid = [guarded, id = app.id] {
        if (!guarded)
            return false;
        const QList<RunningAppInfo>& apps = guarded->runningApps();
        return std::any_of(apps.begin(), apps.end(), [&](const RunningAppInfo& entry) { return entry.id == id && entry.isRunning; });
    };
    request.action = std::move(action);
    state->permissionFlow()->setPendingRequest(std::move(request));
    state->permissionFlow()->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

bool stillRuns(const AppContextMenuEnvironment& environment, qint32 pid)
{
    return environment.workspace && environment.workspace->application(pid).has_value();
}

} // namespace

// ---- Private window ------------------------------------------------------------------------------

quint16 PrivateWindowMenuAction::virtualKey(const std::optional<QString>& bundleIdentifier)
{
    // Firefox and the browsers built on its engine open a private window with P (their N opens a
    // window closed before); the others with N. A free desktop names them by their desktop entries.
    if (!bundleIdentifier)
        return platform::VirtualKey::N;
    bool gecko = bundleIdentifier->trimmed().compare(QLatin1String("org.mozilla.firefox"), Qt::CaseInsensitive) == 0;
    if (const std::optional<DesktopEntryBrowser> browser = DesktopEntryBrowsers::matchIdentifier(*bundleIdentifier))
        gecko = browser->engine == DesktopEntryBrowserEngine::gecko;
    return gecko ? platform::VirtualKey::P : platform::VirtualKey::N;
}

void PrivateWindowMenuAction::perform(const RunningAppInfo& app, const AppContextMenuEnvironment& environment)
{
    if (!app.isRunning)
        return;
    runAfterMenuPermissions(app, environment,
                            QuaymarkL10n::string(QStringLiteral("permission.feature.newPrivateWindow"), QStringLiteral("New Private Window")),
                            {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()},
                            [app, environment] { performAfterPermission(app, environment); });
}

void PrivateWindowMenuAction::performAfterPermission(const RunningAppInfo& app, const AppContextMenuEnvironment& environment)
{
    if (!environment.workspace || !environment.scheduler)
        return;
    environment.workspace->activate(app.pid, platform::ActivationOption::AllWindows);
    Scheduler* scheduler = environment.scheduler;
    scheduler->after(keystrokeDelay, environment.state, [app, environment, scheduler] {
        if (!stillRuns(environment, app.pid) || !environment.keyEvents)
            return;
        const quint64 flags = platform::commandFlag | static_cast<quint64>(platform::KeyModifier::Shift);
        environment.keyEvents->postKeyStroke(virtualKey(app.bundleIdentifier), flags, app.pid);
        scheduler->after(refreshDelay, environment.state, [app, environment] {
            if (stillRuns(environment, app.pid) && environment.state)
                environment.state->refreshPanelContent(false);
        });
    });
}

// ---- Default browser -----------------------------------------------------------------------------

namespace {

QCoro::Task<void> setDefaultBrowser(BrowserDefaultApplication browser, AppContextMenuEnvironment environment)
{
    const std::shared_ptr<BrowserDefaultAppService> service = environment.defaultBrowser;
    auto setting = service->setAsDefault(browser, environment.askDefaultBrowserRetry);
    const auto result = co_await std::move(setting);
    if (!result && environment.showAlert)
        environment.showAlert(QuaymarkL10n::string(QStringLiteral("finder.defaultBrowser.failure.title"), QStringLiteral("Default Browser Not Changed")),
                              result.error().description());
}

} // namespace

void BrowserDefaultBrowserMenuAction::perform(const BrowserDefaultApplication& browser, const AppContextMenuEnvironment& environment)
{
    if (environment.defaultBrowser)
        setDefaultBrowser(browser, environment);
}

// ---- Another application's Settings --------------------------------------------------------------

const QSet<QString>& TargetAppSettingsMenu::settingsTitles()
{
    static const QSet<QString> titles{QStringLiteral("settings"), QStringLiteral("preferences"), QStringLiteral("preference"),
                                      QStringLiteral("设置"),     QStringLiteral("偏好设置"),    QStringLiteral("首选项"),
                                      QStringLiteral("偏好")};
    return titles;
}

QString TargetAppSettingsMenu::normalizedTitle(const QString& title)
{
    QString text = title;
    text.remove(QStringLiteral("…")).remove(QStringLiteral("...")).remove(QLatin1Char('.'));
    return text.trimmed().toLower();
}

std::optional<AppMenuItem> TargetAppSettingsMenu::firstSettingsItem(const QList<AppMenuItem>& items)
{
    for (const AppMenuItem& item : items) {
        if (item.isEnabled && !item.isSeparator && item.children.isEmpty()) {
            if (settingsTitles().contains(normalizedTitle(item.title)))
                return item;
            continue;
        }
        if (std::optional<AppMenuItem> found = firstSettingsItem(item.children))
            return found;
    }
    return std::nullopt;
}

std::optional<AppMenuItem> TargetAppSettingsMenu::settingsItem(const QList<AppMenuItem>& menuBar)
{
    if (menuBar.isEmpty())
        return std::nullopt;
    if (std::optional<AppMenuItem> found = firstSettingsItem(menuBar.first().children))
        return found;
    return firstSettingsItem(menuBar);
}

void TargetAppSettingsMenu::open(const RunningAppInfo& app, const AppContextMenuEnvironment& environment)
{
    runAfterMenuPermissions(app, environment,
                            QuaymarkL10n::string(QStringLiteral("permission.feature.openAppSettings"), QStringLiteral("Open App Settings")),
                            {QuaymarkPermission::accessibility()}, [app, environment] { openAfterPermission(app, environment); });
}

void TargetAppSettingsMenu::openAfterPermission(const RunningAppInfo& app, const AppContextMenuEnvironment& environment)
{
    const std::shared_ptr<AppMenuService> menus = environment.appMenus;
    if (!menus)
        return;
    // Reading and pressing another application's menus may wait on it: off the main thread.
    runOffMainThread(
        [menus, app] {
            const std::optional<AppMenuItem> item = settingsItem(menus->menuItems(app, false));
            if (item)
                menus->perform(*item, app, false);
            return item.has_value();
        },
        // Only what the answer needs: a queued answer still waiting when the program ends is destroyed
        // with the event queue locked, and must not end the platform's backends there.
        [state = environment.state, showAlert = environment.showAlert](bool pressed) {
            if (pressed) {
                if (state)
                    state->refreshRunningAppsSoon(true, true);
                return;
            }
            if (showAlert)
                showAlert(
                    QuaymarkL10n::string(QStringLiteral("appMenu.settings.notFound.title"), QStringLiteral("Settings Menu Not Found")),
                    QuaymarkL10n::string(QStringLiteral("appMenu.settings.notFound.message"),
                                         QStringLiteral("This app doesn't place Settings in a standard menu, so Quaymark can't find an entry to open.")));
        });
}

void TargetAppSettingsMenu::addItem(ActionMenu& menu, const RunningAppInfo& app, const AppContextMenuEnvironment& environment)
{
    if (!environment.appMenus)
        return;
    menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("appMenu.settings"), QStringLiteral("App Settings")),
                                             [app, environment] { open(app, environment); }));
}

// ---- The settings program's panes ----------------------------------------------------------------

QList<SystemSettingsQuickMenu::SettingsItem> SystemSettingsQuickMenu::items()
{
    return {
        {QuaymarkDesktopWords::text(QStringLiteral("systemSettings.loginItems"), QStringLiteral("Login Items & Extensions"),
                                    QStringLiteral("Startup Applications")),
         QStringLiteral("com.apple.LoginItems-Settings.extension")},
        {QuaymarkL10n::string(QStringLiteral("systemSettings.privacySecurity"), QStringLiteral("Privacy & Security")),
         QStringLiteral("com.apple.settings.PrivacySecurity.extension")},
    };
}

void SystemSettingsQuickMenu::addItems(ActionMenu& menu, const AppContextMenuEnvironment& environment)
{
    for (const SettingsItem& item : items())
        menu.items.append(ActionMenuItem::action(item.title, [paneID = item.paneID, environment] { openSettingsPane(paneID, environment); }));
}

void SystemSettingsQuickMenu::openSettingsPane(const QString& paneID, const AppContextMenuEnvironment& environment)
{
    if (!environment.openSettingsPane || !environment.openSettingsPane(paneID)) {
        if (environment.beep)
            environment.beep();
    }
}

SystemSettingsQuickMenu::SettingsProgram SystemSettingsQuickMenu::simulatedProgram()
{
    return {QStringLiteral("com.apple.systempreferences"), true, {}};
}

SystemSettingsQuickMenu::SettingsProgram SystemSettingsQuickMenu::desktopProgram()
{
    return {QStringLiteral("org.gnome.Settings"),
            false,
            {{QStringLiteral("com.apple.LoginItems-Settings.extension"), QStringLiteral("applications")},
             {QStringLiteral("com.apple.settings.PrivacySecurity.extension"), QStringLiteral("privacy")}}};
}

std::optional<QUrl> SystemSettingsQuickMenu::paneAddress(const SettingsProgram& program, const QString& paneID)
{
    if (!program.opensAddresses)
        return std::nullopt;
    const QUrl url(QStringLiteral("x-apple.systempreferences:") + paneID, QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QStringList> SystemSettingsQuickMenu::paneArguments(const SettingsProgram& program, const QString& paneID)
{
    const auto found = program.paneArguments.constFind(paneID);
    if (found == program.paneArguments.cend())
        return std::nullopt;
    return QStringList{*found};
}

bool SystemSettingsQuickMenu::open(platform::Workspace& workspace, const SettingsProgram& program, const QString& paneID)
{
    if (const std::optional<QUrl> address = paneAddress(program, paneID)) {
        auto opening = workspace.openUrl(*address);
        Q_UNUSED(opening);
        return true;
    }
    const std::optional<QStringList> arguments = paneArguments(program, paneID);
    const std::optional<QString> path = workspace.applicationPath(program.bundleIdentifier);
    if (!arguments || !path)
        return false;
    platform::OpenConfiguration configuration;
    configuration.arguments = *arguments;
    auto launching = workspace.openApplication(*path, configuration);
    Q_UNUSED(launching);
    return true;
}

} // namespace quaymark
