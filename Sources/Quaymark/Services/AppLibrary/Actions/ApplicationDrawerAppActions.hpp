#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerCentralState.hpp"
#include "Services/AppLibrary/Actions/AppUninstallWindowOpening.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeAlerts.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>

namespace quaymark {

class ApplicationDrawerRuntimeActions;

// The actions behind the drawer's menus and buttons (open, quit, quit and reopen, uninstall, show
// in the file manager, search aliases) and the lookups they share. Every action that changes
// running programs ends with the drawer's refresh. Main thread; the waits are coroutines that
// resume on the main thread and do nothing once this object is gone.
class ApplicationDrawerAppActions final : public QObject {
    Q_OBJECT
public:
    // "Quit and Reopen" waits this long for the quit before it gives up.
    static constexpr Duration relaunchQuitTimeout = seconds(12);
    static constexpr Duration finderRevealProtection = seconds(1.8);

    struct Dependencies {
        std::shared_ptr<platform::Workspace> workspace;
        Scheduler* scheduler = nullptr;
        ApplicationDrawerRuntimeEnvironment environment; // over the same workspace
        ApplicationDrawerRuntimeActions* runtimeActions = nullptr; // none: no drawer force-quit marks
        std::shared_ptr<ApplicationDrawerRuntimeAlerts> alerts;
        ApplicationDrawerCentralState state;
        std::shared_ptr<AppUninstallWindowOpening> uninstaller; // none: uninstalling does nothing yet

        // The drawer view's state.
        std::function<std::optional<ApplicationDrawerRuntimeItem>(const QString& appID)> runtimeItem;
        std::function<QList<platform::RunningApplication>(const LaunchpadAppInfo&)> indexedRunningApplications;
        std::function<QList<LaunchpadAppInfo>()> libraryApps;
        std::function<void()> refresh;              // the running index, then the sections
        std::function<void()> markSearchResultUsed; // the search clears itself after this open
        std::function<void()> closeDrawer;          // the drawer's closing sequence
        std::function<QRectF()> drawerFrame;        // empty: no panel

        // The program's services.
        std::function<void()> openSettings;
        std::function<void(const LaunchpadAppInfo&)> recordLaunch; // launch history and last-used date
        std::function<void()> forceLibraryRescan;
        std::function<void(const LaunchpadAppInfo&)> refreshAfterUninstalling;
        std::function<bool(const QUrl&)> reveal;           // false: nothing there
        std::function<void(Duration)> protectFinderReveal; // the drawer stays while the file manager comes up
        std::function<QString(const QUrl& url, const std::optional<QString>& bundleIdentifier)> openPath; // empty: the URL's path
        std::function<void(const QString& appName, const QString& currentAlias, const QRectF& drawerFrame,
                           std::function<void(const QString&)> onSave)>
            openAliasEditor;
        std::function<QString()> readAliasesText;
        std::function<void(const QString&)> writeAliasesText;
        std::function<void()> beep;
    };

    explicit ApplicationDrawerAppActions(Dependencies dependencies, QObject* parent = nullptr);

    const Dependencies& dependencies() const { return m_deps; }
    // The central state's seams, joined after construction where their owners come later.
    ApplicationDrawerCentralState& centralState() { return m_deps.state; }
    // The drawer's refresh, once its view exists.
    void setRefresh(std::function<void()> refresh) { m_deps.refresh = std::move(refresh); }

    // False, doing nothing, for a background helper; otherwise closes the drawer, opens the entry
    // (or its owner, or the settings for this program) and returns true at once. `opened` hears
    // how a started open ended.
    bool open(const LaunchpadAppInfo& app, std::function<void(bool opened)> opened = {});
    void quit(const LaunchpadAppInfo& app);
    void relaunch(const LaunchpadAppInfo& app);
    void uninstall(const LaunchpadAppInfo& app);
    // An uninstaller is joined (until one is, the menus offer no uninstall).
    bool canUninstall() const { return m_deps.uninstaller != nullptr; }
    void revealInFinder(const LaunchpadAppInfo& app);
    QUrl finderRevealTargetURL(const LaunchpadAppInfo& app) const;
    void showSearchAliasEditor(const LaunchpadAppInfo& app);
    ApplicationSearchAliases appSearchAliases() const;

    // Lookups.
    std::optional<ApplicationDrawerRuntimeItem> runtimeItem(const LaunchpadAppInfo& app) const;
    std::optional<LaunchpadAppInfo> matchedLibraryApp(const ShortcutItem& shortcut) const;
    QList<platform::RunningApplication> liveRunningApplications(const LaunchpadAppInfo& app) const;
    // The first running (not merely kept) record whose identity keys meet the application's.
    std::optional<RunningAppInfo> runningApp(const LaunchpadAppInfo& app) const;
    // The first record, running or kept, whose keys meet the application's.
    std::optional<RunningAppInfo> placementRunningApp(const LaunchpadAppInfo& app) const;
    std::optional<QUrl> relaunchURL(const LaunchpadAppInfo& app, const QList<platform::RunningApplication>& applications) const;
    static std::optional<QUrl> runningBundleURL(const QList<platform::RunningApplication>& applications);
    // The keys a quit waits on: the runtime item's, else the entry's without a pid.
    QSet<QString> quitKeys(const LaunchpadAppInfo& app) const;
    // The drawer's marks of entries quit from it that still ran after the check.
    QSet<QString> drawerForceQuitRequestedAppIDs() const;
    // The program's own entry: a runtime item holding this process.
    bool isQuaymark(const LaunchpadAppInfo& app) const;

    // How the quit of a running entry is offered, taken when a menu or bar is built: with the
    // central state's record, force quit once its normal quit was asked; without one, once the
    // drawer marked the entry.
    struct QuitOffer {
        std::optional<RunningAppInfo> record;
        bool offersForceQuit = false;
    };
    QuitOffer quitOffer(const LaunchpadAppInfo& app) const;
    // The quit item's action; the runtime item is looked up again now.
    void performQuit(const LaunchpadAppInfo& app, const QuitOffer& offer);

    // One informational alert with the single button "Got It".
    void showDrawerAlert(const QString& title, const QString& message);
    void showQuitBlockedAlert(const LaunchpadAppInfo& app, const QString& actionName);
    void refresh();

private:
    void armForceQuitIfStillRunning(const LaunchpadAppInfo& app, const QList<platform::RunningApplication>& askedToQuit);
    QList<platform::RunningApplication> terminateAll(const QList<platform::RunningApplication>& processes);
    QString openPath(const QUrl& url, const std::optional<QString>& bundleIdentifier) const;

    Dependencies m_deps;
};

} // namespace quaymark
