#pragma once

#include "Stores/AppState/AppStatePublishedValues.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The auto-quit operations of the central state: the app keys and rules of each application, the
// countdowns and their timer check, the history and its notice, and the applications' submenus.
// A layer of AppState: only AppState derives from it.
class AppStateAutoQuit : public AppStatePublishedValues {
public:
    void syncAutoQuitTimers(const QList<RunningAppInfo>& apps, const std::optional<QDateTime>& newDefaultTrackingStartedAt);
    void setDefaultAutoQuitChoice(AutoQuitChoice choice);
    void setAutoQuitStartedAtByAppKey(QHash<QString, QDateTime> startedAt);
    static QString ownBundleIdentifier();
    QStringList ownAutoQuitKeys() const;
    // The app keys of an application: "bundle:<identifier>" (identifier not empty), then
    // "path:<standardised bundle path>" (with a URL).
    static QStringList autoQuitKeys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
    // Of those keys, the first with an exception, else the first.
    std::optional<QString> autoQuitKey(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL) const;
    // Not terminated, not the program itself, and a regular or accessory application.
    static bool shouldTrackWorkspaceAutoQuitApplication(const platform::RunningApplication& app);
    // A ".app" bundle, not nested in another, in /Applications or the user's own Applications folder.
    bool isTopLevelUserApplicationBundle(const std::optional<QUrl>& bundleURL) const;
    // Has a bundle URL, so a kept-application record can be formed (the application menus ask).
    static bool canKeepInDock(const RunningAppInfo& app);
    void refreshAutoQuitApplicationRules();
    // Writes the exceptions (those naming a choice) into the configuration document.
    void saveAutoQuitSettings();
    // An application auto-quit is about to quit enters the history (and the runtime store), named
    // from its list entry, else the workspace, else its rule; none for a rule that names no duration.
    void recordAutoQuitHistory(const AutoQuitTimerSync::Target& target);
    // The notice's entries; none unless auto-quit and the notice are both on (the notice view asks).
    QList<AutoQuitHistoryEntry> autoQuitNoticeEntries() const;
    // The share of the application's countdown still left: 1 while it is the active one or before
    // its countdown started, 0 when it is due, never outside 0...1; none when it is not running,
    // has no app key or its effective choice is off.
    std::optional<double> autoQuitProgress(const RunningAppInfo& app) const;
    // The same for the application drawer, only for a key whose progress the drawer shows.
    std::optional<double> autoQuitProgress(const std::optional<QString>& bundleIdentifier,
                                           const std::optional<QUrl>& bundleURL) const;
    // The key is watched by the drawer, has an own rule or a start mark.
    bool shouldShowDrawerAutoQuitProgress(const QString& key) const;
    // A just-launched application hides its history entries from the notice.
    void markAutoQuitNoticeReopened(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL,
                                    const std::optional<QString>& name);
    // Hides every entry shown now and clears the opened-again marks.
    void dismissAutoQuitNotice();
    // Shows or hides the notice (stored); switching it on hides what was quit while it was off.
    void setShowsAutoQuitNotice(bool shows);
    void setRevealsAutoQuitHistory(bool reveals);
    // The application's auto-quit submenu; none while auto-quit is off, for the program itself and
    // for an application without an app key.
    std::optional<AutoQuitMenu> autoQuitMenu(const std::optional<QString>& bundleIdentifier,
                                             const std::optional<QUrl>& bundleURL);
    // The application is the active one (its bundle identifier is the active one's).
    bool isActiveApp(const RunningAppInfo& app) const;
    bool isActiveAutoQuitKey(const QString& key) const;
    // Not the program itself, and an app key exists.
    bool canSetAutoQuit(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL) const;
    // The application's own rule, else the default; off for the program. The master switch is not read.
    AutoQuitChoice autoQuitChoice(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL) const;
    // Off while auto-quit is disabled and for the program's own keys; an own rule that names a
    // choice (0 is off); otherwise, also for a stored number that names no choice, the default.
    AutoQuitChoice effectiveAutoQuitChoice(const QString& key) const;
    AutoQuitChoice effectiveAutoQuitChoice(const RunningAppInfo& app) const;
    // When the application will be quit, or in use; none without a countdown rule.
    std::optional<AutoQuitMenuStatus> autoQuitMenuStatus(const RunningAppInfo& app, const QDateTime& now) const;
    // The once-a-second check: quits every tracked, inactive application whose countdown has run
    // out, and forgets the marks of those that no longer run.
    void checkAutoQuitTimers();
    // Switches auto-quit on (every tracked application counts from now) or off, and stores it.
    void setAutoQuitEnabled(bool enabled);
    // The application's own rule (off: never quit); a running, inactive application counts from now.
    void setAutoQuitChoice(AutoQuitChoice choice, const std::optional<QString>& bundleIdentifier,
                           const std::optional<QUrl>& bundleURL);
    // Drops the application's own rule; it then follows the default with a fresh countdown.
    void removeAutoQuitOverride(const QString& key);
    // The application drawer launched the application: its countdown is tracked and shown.
    void watchAutoQuitForDrawerApp(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
    // The countdowns brought in line with the workspace, then the timer check.
    void syncAutoQuitTimersForWorkspaceScan();

protected:
    AppStateAutoQuit(Environment environment, QObject* parent) : AppStatePublishedValues(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    // Auto-quit
    void migrateAutoQuitToSingleRuleIfNeeded();
    QList<AutoQuitTimerSync::Target> autoQuitRunningTargets(const QList<RunningAppInfo>& apps) const;
    AutoQuitTimerSync::Rules autoQuitRules() const;
    // Quits one expired target: recorded in the history first, then asked to quit (never forced).
    void quitAutoQuitTarget(const AutoQuitTimerSync::Target& target);
    // The duration of a key's countdown in seconds; 0 when it has none.
    qint64 autoQuitDurationSeconds(const QString& key) const;
    void forgetAutoQuitStart(const std::optional<QString>& key);
    void setAutoQuitNoticeDismissedAt(QDateTime at);
    void setAutoQuitNoticeReopenedAtByAppKey(QHash<QString, QDateTime> reopened);
};

} // namespace quaymark
