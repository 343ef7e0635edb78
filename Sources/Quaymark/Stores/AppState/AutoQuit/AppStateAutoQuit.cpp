#include "Stores/AppState/AppState.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QCoreApplication>
#include <QSet>

namespace quaymark {

AppState& AppStateAutoQuit::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateAutoQuit::appState() const
{
    return static_cast<const AppState&>(*this);
}

QStringList AppStateAutoQuit::autoQuitKeys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    return AutoQuitApplicationKey::keys(bundleIdentifier, bundleURL);
}

std::optional<QString> AppStateAutoQuit::autoQuitKey(const std::optional<QString>& bundleIdentifier,
                                             const std::optional<QUrl>& bundleURL) const
{
    const QStringList keys = autoQuitKeys(bundleIdentifier, bundleURL);
    for (const QString& key : keys)
        if (m_autoQuit.autoQuitSecondsByAppKey.contains(key))
            return key;
    if (keys.isEmpty())
        return std::nullopt;
    return keys.first();
}

bool AppStateAutoQuit::shouldTrackWorkspaceAutoQuitApplication(const platform::RunningApplication& app)
{
    // The workspace lists running processes only, so none has terminated.
    if (app.pid == qint32(QCoreApplication::applicationPid()))
        return false;
    if (const auto own = AutoQuitSelfProtection::bundleIdentifier(); own && app.bundleIdentifier == *own)
        return false;
    return app.activationPolicy == platform::ActivationPolicy::Regular
        || app.activationPolicy == platform::ActivationPolicy::Accessory;
}

bool AppStateAutoQuit::isTopLevelUserApplicationBundle(const std::optional<QUrl>& bundleURL) const
{
    if (!bundleURL)
        return false;
    const QString path = standardizedPath(*bundleURL);
    if (!path.endsWith(QStringLiteral(".app")) || path.contains(QStringLiteral(".app/")))
        return false;
    if (path.startsWith(QStringLiteral("/Applications/")))
        return true;
    if (m_env.homeDirectory.isEmpty())
        return false;
    return path.startsWith(standardizedPath(m_env.homeDirectory + QStringLiteral("/Applications")) + QLatin1Char('/'));
}

bool AppStateAutoQuit::canKeepInDock(const RunningAppInfo& app)
{
    return app.bundleURL.has_value();
}

QStringList AppStateAutoQuit::ownAutoQuitKeys() const
{
    QStringList keys{AutoQuitSelfProtection::key()};
    if (!AutoQuitSelfProtection::bundleURL().isEmpty())
        keys.append(AutoQuitSelfProtection::pathKey());
    return keys;
}

AutoQuitTimerSync::Rules AppStateAutoQuit::autoQuitRules() const
{
    AutoQuitTimerSync::Rules rules;
    rules.isAutoQuitEnabled = m_autoQuit.isAutoQuitEnabled;
    rules.secondsByAppKey = m_autoQuit.autoQuitSecondsByAppKey;
    rules.defaultIsOff = m_autoQuit.defaultAutoQuitChoice == AutoQuitChoice::off;
    rules.selfKeys = ownAutoQuitKeys();
    return rules;
}

QList<AutoQuitTimerSync::Target> AppStateAutoQuit::autoQuitRunningTargets(const QList<RunningAppInfo>& apps) const
{
    QList<AutoQuitTimerSync::Target> targets;
    QSet<QString> taken;
    const qint32 ownPID = qint32(QCoreApplication::applicationPid());
    const QString ownID = ownBundleIdentifier();
    const auto isActiveKey = [this](const QString& key) {
        return m_apps.activeBundleIdentifier && key == AutoQuitApplicationKey::bundleKey(*m_apps.activeBundleIdentifier);
    };

    for (const RunningAppInfo& app : apps) {
        if (!app.isRunning || app.pid == ownPID || app.bundleIdentifier == ownID)
            continue;
        const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
        if (!key || taken.contains(*key))
            continue;
        taken.insert(*key);
        AutoQuitTimerSync::Target target;
        target.key = *key;
        target.app = app;
        target.launchDate = app.launchDate;
        target.isActive = isActiveKey(*key);
        targets.append(std::move(target));
    }

    if (!m_env.workspace)
        return targets;
    for (const platform::RunningApplication& running : m_env.workspace->runningApplications()) {
        if (!shouldTrackWorkspaceAutoQuitApplication(running))
            continue;
        const std::optional<QUrl> bundleURL =
            running.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(running.bundlePath));
        const auto key = autoQuitKey(running.hasBundleIdentifier() ? std::optional(running.bundleIdentifier) : std::nullopt,
                                     bundleURL);
        if (!key || taken.contains(*key))
            continue;
        // Workspace-only applications: the drawer's watch list, an own rule, or, under the default
        // rule, a top-level bundle in one of the Applications folders.
        bool tracked = m_autoQuit.drawerAutoQuitAppKeys.contains(*key) || m_autoQuit.autoQuitSecondsByAppKey.contains(*key);
        if (!tracked && m_autoQuit.defaultAutoQuitChoice != AutoQuitChoice::off)
            tracked = isTopLevelUserApplicationBundle(bundleURL);
        if (!tracked)
            continue;
        taken.insert(*key);
        AutoQuitTimerSync::Target target;
        target.key = *key;
        target.isActive = isActiveKey(*key);
        target.inactiveStartedAt = running.launchDate;
        targets.append(std::move(target));
    }
    return targets;
}

void AppStateAutoQuit::syncAutoQuitTimers(const QList<RunningAppInfo>& apps, const std::optional<QDateTime>& newDefaultTrackingStartedAt)
{
    setDefaultAutoQuitChoice(m_env.configuration->withConfiguration(
        [](const QuaymarkConfiguration& c) { return c.playback.defaultAutoQuitChoice; }));
    AutoQuitTimerSync::State state{m_autoQuit.autoQuitStartedAtByAppKey, m_autoQuit.restoredAutoQuitStartedAt};
    state = AutoQuitTimerSync::sync(autoQuitRunningTargets(apps), autoQuitRules(), std::move(state),
                                    newDefaultTrackingStartedAt, now());
    m_autoQuit.restoredAutoQuitStartedAt = std::move(state.restored);
    setAutoQuitStartedAtByAppKey(std::move(state.startedAt));
}

void AppStateAutoQuit::setAutoQuitStartedAtByAppKey(QHash<QString, QDateTime> startedAt)
{
    if (startedAt == m_autoQuit.autoQuitStartedAtByAppKey)
        return;
    m_autoQuit.autoQuitStartedAtByAppKey = std::move(startedAt);
    m_env.runtime->set(m_autoQuit.autoQuitStartedAtByAppKey, QStringLiteral("Quaymark.autoQuitStartedAt.v1"));
    Q_EMIT autoQuitStartedAtChanged();
}

void AppStateAutoQuit::setDefaultAutoQuitChoice(AutoQuitChoice choice)
{
    const AutoQuitChoice old = m_autoQuit.defaultAutoQuitChoice;
    if (choice == old)
        return;
    m_autoQuit.defaultAutoQuitChoice = choice;
    if (!m_isCreated)
        return; // creation assigns without the change handling
    const std::optional<QDateTime> start = old == AutoQuitChoice::off ? std::optional(now()) : std::nullopt;
    syncAutoQuitTimers(m_apps.runningApps, start);
    // The program's own rule follows the default.
    QList<AutoQuitApplicationRule> rules = AutoQuitSelfProtection::applying(m_autoQuit.autoQuitApplicationRules, choice);
    if (rules != m_autoQuit.autoQuitApplicationRules) {
        m_autoQuit.autoQuitApplicationRules = std::move(rules);
        Q_EMIT autoQuitApplicationRulesChanged();
    }
    Q_EMIT changed();
}

void AppStateAutoQuit::migrateAutoQuitToSingleRuleIfNeeded()
{
    QuaymarkConfigurationStore& configuration = *m_env.configuration;
    const QString migrated = QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1");
    if (configuration.value<bool>(migrated, false))
        return;
    configuration.set(true, migrated);
    if (m_autoQuit.defaultAutoQuitChoice != AutoQuitChoice::off)
        return;
    m_autoQuit.isAutoQuitEnabled = false;
    configuration.set(false, QStringLiteral("Quaymark.autoQuitEnabled"));
    m_autoQuit.defaultAutoQuitChoice = AutoQuitChoice::thirtyMinutes;
    configuration.updateConfiguration(
        [](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::thirtyMinutes; });
}

} // namespace quaymark
