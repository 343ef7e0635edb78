#include "Stores/AppState/AppState.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Stores/AutoQuit/AutoQuitHistoryPolicy.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"

#include <QCoreApplication>

#include <algorithm>

namespace quaymark {

namespace {

const QString timersEnabledKey = QStringLiteral("Quaymark.autoQuitEnabled");
const QString timersHistoryKey = QStringLiteral("Quaymark.autoQuitHistory.v1");

std::optional<QString> timersIdentifierOf(const platform::RunningApplication& app)
{
    return app.hasBundleIdentifier() ? std::optional(app.bundleIdentifier) : std::nullopt;
}

std::optional<QUrl> timersURLOf(const platform::RunningApplication& app)
{
    return app.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(app.bundlePath));
}

// The share of the countdown still left: 1 at its start, 0 once it is due; never outside 0...1.
double timersRemainingFraction(const QDateTime& startedAt, const QDateTime& now, qint64 durationSeconds)
{
    const double elapsed = double(startedAt.msecsTo(now)) / 1000.0;
    return std::clamp(1.0 - elapsed / double(durationSeconds), 0.0, 1.0);
}

} // namespace

bool AppStateAutoQuit::isActiveApp(const RunningAppInfo& app) const
{
    return m_apps.activeBundleIdentifier && app.bundleIdentifier && *m_apps.activeBundleIdentifier == *app.bundleIdentifier;
}

bool AppStateAutoQuit::isActiveAutoQuitKey(const QString& key) const
{
    return m_apps.activeBundleIdentifier && key == AutoQuitApplicationKey::bundleKey(*m_apps.activeBundleIdentifier);
}

bool AppStateAutoQuit::canSetAutoQuit(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL) const
{
    if (AutoQuitSelfProtection::matches(bundleIdentifier, bundleURL))
        return false;
    return autoQuitKey(bundleIdentifier, bundleURL).has_value();
}

AutoQuitChoice AppStateAutoQuit::autoQuitChoice(const std::optional<QString>& bundleIdentifier,
                                        const std::optional<QUrl>& bundleURL) const
{
    if (AutoQuitSelfProtection::matches(bundleIdentifier, bundleURL))
        return AutoQuitChoice::off;
    if (const auto key = autoQuitKey(bundleIdentifier, bundleURL)) {
        const auto rule = m_autoQuit.autoQuitSecondsByAppKey.constFind(*key);
        if (rule != m_autoQuit.autoQuitSecondsByAppKey.cend()) {
            if (const auto choice = AutoQuitChoices::fromRaw(*rule))
                return *choice;
        }
    }
    return m_autoQuit.defaultAutoQuitChoice;
}

AutoQuitChoice AppStateAutoQuit::effectiveAutoQuitChoice(const QString& key) const
{
    if (!m_autoQuit.isAutoQuitEnabled || ownAutoQuitKeys().contains(key))
        return AutoQuitChoice::off;
    const auto rule = m_autoQuit.autoQuitSecondsByAppKey.constFind(key);
    if (rule != m_autoQuit.autoQuitSecondsByAppKey.cend()) {
        // A stored number that names no choice follows the default.
        if (const auto choice = AutoQuitChoices::fromRaw(*rule))
            return *choice;
    }
    return m_autoQuit.defaultAutoQuitChoice;
}

AutoQuitChoice AppStateAutoQuit::effectiveAutoQuitChoice(const RunningAppInfo& app) const
{
    if (!m_autoQuit.isAutoQuitEnabled || app.pid == qint32(QCoreApplication::applicationPid())
        || AutoQuitSelfProtection::matches(app.bundleIdentifier, app.bundleURL))
        return AutoQuitChoice::off;
    const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
    return key ? effectiveAutoQuitChoice(*key) : m_autoQuit.defaultAutoQuitChoice;
}

qint64 AppStateAutoQuit::autoQuitDurationSeconds(const QString& key) const
{
    return AutoQuitChoices::toRaw(effectiveAutoQuitChoice(key));
}

void AppStateAutoQuit::forgetAutoQuitStart(const std::optional<QString>& key)
{
    if (!key || !m_autoQuit.autoQuitStartedAtByAppKey.contains(*key))
        return;
    QHash<QString, QDateTime> marks = m_autoQuit.autoQuitStartedAtByAppKey;
    marks.remove(*key);
    setAutoQuitStartedAtByAppKey(std::move(marks));
}

void AppStateAutoQuit::setAutoQuitEnabled(bool enabled)
{
    if (enabled == m_autoQuit.isAutoQuitEnabled)
        return;
    m_autoQuit.isAutoQuitEnabled = enabled;
    m_env.configuration->set(enabled, timersEnabledKey);
    syncAutoQuitTimers(m_apps.runningApps, enabled ? std::optional(now()) : std::nullopt);
    QList<AutoQuitApplicationRule> rules =
        AutoQuitSelfProtection::applying(m_autoQuit.autoQuitApplicationRules, m_autoQuit.defaultAutoQuitChoice);
    if (rules != m_autoQuit.autoQuitApplicationRules) {
        m_autoQuit.autoQuitApplicationRules = std::move(rules);
        Q_EMIT autoQuitApplicationRulesChanged();
    }
    Q_EMIT changed();
    m_autoQuitClock.advance();
}

void AppStateAutoQuit::setAutoQuitChoice(AutoQuitChoice choice, const std::optional<QString>& bundleIdentifier,
                                 const std::optional<QUrl>& bundleURL)
{
    if (AutoQuitSelfProtection::matches(bundleIdentifier, bundleURL))
        return;
    const auto key = autoQuitKey(bundleIdentifier, bundleURL);
    if (!key)
        return;
    m_autoQuit.autoQuitSecondsByAppKey.insert(*key, AutoQuitChoices::toRaw(choice));
    m_autoQuit.drawerAutoQuitAppKeys.insert(*key);
    syncAutoQuitTimers(m_apps.runningApps, std::nullopt);

    bool runs = false;
    if (m_env.workspace) {
        for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
            if (autoQuitKeys(timersIdentifierOf(app), timersURLOf(app)).contains(*key)) {
                runs = true;
                break;
            }
        }
    }
    if (choice == AutoQuitChoice::off || isActiveAutoQuitKey(*key)) {
        forgetAutoQuitStart(key);
    } else if (runs) {
        // A changed rule restarts the countdown of a running application.
        QHash<QString, QDateTime> marks = m_autoQuit.autoQuitStartedAtByAppKey;
        marks.insert(*key, now());
        setAutoQuitStartedAtByAppKey(std::move(marks));
    }
    saveAutoQuitSettings();
    refreshAutoQuitApplicationRules();
    Q_EMIT changed();
}

void AppStateAutoQuit::removeAutoQuitOverride(const QString& key)
{
    if (key == AutoQuitSelfProtection::key() || key == AutoQuitSelfProtection::pathKey()
        || !m_autoQuit.autoQuitSecondsByAppKey.contains(key))
        return;
    m_autoQuit.autoQuitSecondsByAppKey.remove(key);
    m_autoQuit.drawerAutoQuitAppKeys.remove(key);
    forgetAutoQuitStart(key);
    saveAutoQuitSettings();
    refreshAutoQuitApplicationRules();
    // An application that follows the default now starts a fresh countdown.
    syncAutoQuitTimers(m_apps.runningApps, now());
}

void AppStateAutoQuit::watchAutoQuitForDrawerApp(const std::optional<QString>& bundleIdentifier,
                                         const std::optional<QUrl>& bundleURL)
{
    const auto key = autoQuitKey(bundleIdentifier, bundleURL);
    if (!key)
        return;
    m_autoQuit.drawerAutoQuitAppKeys.insert(*key);
    syncAutoQuitTimers(m_apps.runningApps, std::nullopt);
    Q_EMIT changed();
}

void AppStateAutoQuit::syncAutoQuitTimersForWorkspaceScan()
{
    const QHash<QString, QDateTime> before = m_autoQuit.autoQuitStartedAtByAppKey;
    syncAutoQuitTimers(m_apps.runningApps, std::nullopt);
    const QHash<QString, QDateTime> afterSync = m_autoQuit.autoQuitStartedAtByAppKey;
    checkAutoQuitTimers();
    if (afterSync != before || m_autoQuit.autoQuitStartedAtByAppKey != before)
        Q_EMIT changed();
}

bool AppStateAutoQuit::shouldShowDrawerAutoQuitProgress(const QString& key) const
{
    return m_autoQuit.drawerAutoQuitAppKeys.contains(key) || m_autoQuit.autoQuitSecondsByAppKey.contains(key)
        || m_autoQuit.autoQuitStartedAtByAppKey.contains(key);
}

std::optional<double> AppStateAutoQuit::autoQuitProgress(const std::optional<QString>& bundleIdentifier,
                                                 const std::optional<QUrl>& bundleURL) const
{
    const auto key = autoQuitKey(bundleIdentifier, bundleURL);
    if (!key || !shouldShowDrawerAutoQuitProgress(*key))
        return std::nullopt;
    const qint64 seconds = autoQuitDurationSeconds(*key);
    if (seconds <= 0)
        return std::nullopt;
    const auto started = m_autoQuit.autoQuitStartedAtByAppKey.constFind(*key);
    if (started == m_autoQuit.autoQuitStartedAtByAppKey.cend() || isActiveAutoQuitKey(*key))
        return 1.0;
    return timersRemainingFraction(*started, now(), seconds);
}

std::optional<double> AppStateAutoQuit::autoQuitProgress(const RunningAppInfo& app) const
{
    if (!app.isRunning)
        return std::nullopt;
    const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
    if (!key)
        return std::nullopt;
    const qint64 seconds = AutoQuitChoices::toRaw(effectiveAutoQuitChoice(app));
    if (seconds <= 0)
        return std::nullopt;
    const auto started = m_autoQuit.autoQuitStartedAtByAppKey.constFind(*key);
    if (started == m_autoQuit.autoQuitStartedAtByAppKey.cend() || isActiveApp(app))
        return 1.0;
    return timersRemainingFraction(*started, now(), seconds);
}

std::optional<AutoQuitMenuStatus> AppStateAutoQuit::autoQuitMenuStatus(const RunningAppInfo& app, const QDateTime& at) const
{
    if (!app.isRunning)
        return std::nullopt;
    const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
    if (!key)
        return std::nullopt;
    const qint64 seconds = AutoQuitChoices::toRaw(effectiveAutoQuitChoice(app));
    if (seconds <= 0)
        return std::nullopt;
    if (isActiveAutoQuitKey(*key))
        return AutoQuitMenuStatus::inUse();
    const QDateTime started = m_autoQuit.autoQuitStartedAtByAppKey.value(*key, at);
    return AutoQuitMenuStatus::quitting(started.addSecs(seconds));
}

void AppStateAutoQuit::checkAutoQuitTimers()
{
    if (m_autoQuit.autoQuitStartedAtByAppKey.isEmpty() || !m_autoQuit.isAutoQuitEnabled)
        return;
    const QDateTime at = now();
    const QStringList selfKeys{AutoQuitSelfProtection::key(), AutoQuitSelfProtection::pathKey()};
    const auto isDue = [&](const QString& key, const QDateTime& startedAt) {
        if (isActiveAutoQuitKey(key) || selfKeys.contains(key))
            return false;
        const qint64 seconds = autoQuitDurationSeconds(key);
        // Elapsed equal to the duration is due.
        return seconds > 0 && startedAt.msecsTo(at) >= seconds * 1000;
    };

    QSet<QString> expired;
    for (auto it = m_autoQuit.autoQuitStartedAtByAppKey.cbegin(); it != m_autoQuit.autoQuitStartedAtByAppKey.cend(); ++it) {
        if (isDue(it.key(), it.value()))
            expired.insert(it.key());
    }
    if (expired.isEmpty())
        return;

    const QList<AutoQuitTimerSync::Target> targets = autoQuitRunningTargets(m_apps.runningApps);
    QSet<QString> targetKeys;
    for (const AutoQuitTimerSync::Target& target : targets)
        targetKeys.insert(target.key);
    // An expired application that no longer runs only loses its mark.
    for (const QString& key : std::as_const(expired)) {
        if (!targetKeys.contains(key))
            forgetAutoQuitStart(key);
    }

    for (const AutoQuitTimerSync::Target& target : targets) {
        if (target.isActive || !m_autoQuit.isAutoQuitEnabled)
            continue;
        const auto started = m_autoQuit.autoQuitStartedAtByAppKey.constFind(target.key);
        if (started == m_autoQuit.autoQuitStartedAtByAppKey.cend() || !isDue(target.key, *started))
            continue;
        forgetAutoQuitStart(target.key);
        quitAutoQuitTarget(target);
        appState().refreshRunningAppsSoon(false, true);
    }
}

void AppStateAutoQuit::quitAutoQuitTarget(const AutoQuitTimerSync::Target& target)
{
    recordAutoQuitHistory(target);
    if (target.app) {
        if (m_env.runningAppsService)
            m_env.runningAppsService->quit(*target.app);
        return;
    }
    if (!m_env.workspace)
        return;
    // Every process of the application is asked, never forced.
    for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
        if (shouldTrackWorkspaceAutoQuitApplication(app) && autoQuitKeys(timersIdentifierOf(app), timersURLOf(app)).contains(target.key))
            m_env.workspace->terminate(app.pid);
    }
}

void AppStateAutoQuit::recordAutoQuitHistory(const AutoQuitTimerSync::Target& target)
{
    qint64 seconds = 0;
    if (const auto stored = m_autoQuit.autoQuitSecondsByAppKey.constFind(target.key);
        stored != m_autoQuit.autoQuitSecondsByAppKey.cend()) {
        seconds = *stored;
    } else {
        seconds = autoQuitDurationSeconds(target.key);
    }
    if (!AutoQuitTimerSync::isRecognisedDuration(seconds))
        return;

    std::optional<platform::RunningApplication> running;
    if (m_env.workspace) {
        for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
            if (autoQuitKeys(timersIdentifierOf(app), timersURLOf(app)).contains(target.key)) {
                running = app;
                break;
            }
        }
    }
    const AutoQuitApplicationRule* rule = nullptr;
    for (const AutoQuitApplicationRule& candidate : m_autoQuit.autoQuitApplicationRules) {
        if (candidate.id == target.key) {
            rule = &candidate;
            break;
        }
    }

    std::optional<QUrl> url;
    if (target.app && target.app->bundleURL)
        url = target.app->bundleURL;
    else if (running && timersURLOf(*running))
        url = timersURLOf(*running);
    else if (rule && rule->bundleURL)
        url = rule->bundleURL;

    QString name;
    if (target.app)
        name = target.app->name;
    else if (running && !running->name.isEmpty())
        name = running->name;
    else if (rule)
        name = rule->name;
    else
        name = QuaymarkL10n::string(QStringLiteral("common.application"), QStringLiteral("Application"));

    std::optional<QString> identifier;
    if (target.app && target.app->bundleIdentifier)
        identifier = target.app->bundleIdentifier;
    else if (running && timersIdentifierOf(*running))
        identifier = timersIdentifierOf(*running);
    else if (rule && rule->bundleIdentifier)
        identifier = rule->bundleIdentifier;

    AutoQuitHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.name = name;
    entry.bundleIdentifier = identifier;
    if (url)
        entry.bundlePath = standardizedPath(*url);
    entry.choiceRawValue = seconds;
    entry.exitedAt = now();
    m_autoQuit.recentAutoQuitHistory = AutoQuitHistoryPolicy::inserting(entry, m_autoQuit.recentAutoQuitHistory);
    Q_EMIT recentAutoQuitHistoryChanged();
    m_env.runtime->set(m_autoQuit.recentAutoQuitHistory, timersHistoryKey);
}

} // namespace quaymark
