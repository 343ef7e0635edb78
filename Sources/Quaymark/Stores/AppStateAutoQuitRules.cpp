#include "Stores/AppState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/ApplicationBundles.hpp"
#include "Platform/Workspace.hpp"
#include "Stores/AutoQuitNoticePolicy.hpp"
#include "Stores/AutoQuitSelfProtection.hpp"

#include <QFileInfo>

namespace quaymark {

namespace {

std::optional<QUrl> bundleURLOf(const platform::RunningApplication& app)
{
    if (app.bundlePath.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(app.bundlePath);
}

} // namespace

void AppState::refreshAutoQuitApplicationRules()
{
    const QList<platform::RunningApplication> running =
        m_env.workspace ? m_env.workspace->runningApplications() : QList<platform::RunningApplication>{};
    const auto metadataAt = [this](const std::optional<QUrl>& url) -> std::optional<platform::BundleMetadata> {
        if (!url || !m_env.applicationBundles)
            return std::nullopt;
        return m_env.applicationBundles->metadata(standardizedPath(*url));
    };

    QList<AutoQuitApplicationRule> rules;
    for (auto it = m_autoQuit.autoQuitSecondsByAppKey.cbegin(); it != m_autoQuit.autoQuitSecondsByAppKey.cend(); ++it) {
        const auto choice = AutoQuitChoices::fromRaw(it.value());
        if (!choice)
            continue;
        const QString& key = it.key();
        std::optional<QString> identifier;
        std::optional<QUrl> url;
        if (key.startsWith(QLatin1String("bundle:"))) {
            identifier = key.mid(7);
            for (const platform::RunningApplication& app : running) {
                if (app.bundleIdentifier == *identifier) {
                    url = bundleURLOf(app);
                    break;
                }
            }
            if (!url && m_env.workspace) {
                if (const auto path = m_env.workspace->applicationPath(*identifier))
                    url = QUrl::fromLocalFile(*path);
            }
        } else if (key.startsWith(QLatin1String("path:"))) {
            url = standardizedFileURL(QUrl::fromLocalFile(key.mid(5)));
            if (const auto metadata = metadataAt(url))
                identifier = metadata->bundleIdentifier;
        } else {
            continue;
        }
        if (AutoQuitSelfProtection::matches(identifier, url))
            continue;

        std::optional<QString> name;
        for (const platform::RunningApplication& app : running) {
            const bool sameBundle = identifier && app.hasBundleIdentifier() && app.bundleIdentifier == *identifier;
            const auto appURL = bundleURLOf(app);
            const bool sameURL = url && appURL && standardizedPath(*appURL) == standardizedPath(*url);
            if (sameBundle || sameURL) {
                if (!app.name.isEmpty())
                    name = app.name;
                break; // the first match decides, with a name or without
            }
        }
        if (!name) {
            if (const auto metadata = metadataAt(url))
                name = metadata->displayName ? metadata->displayName : metadata->bundleName;
        }
        if (!name && url)
            name = QFileInfo(standardizedPath(*url)).completeBaseName();
        if (!name && identifier)
            name = identifier;
        if (!name)
            name = QuaymarkL10n::string(QStringLiteral("common.application"), QStringLiteral("Application"));
        rules.append(AutoQuitApplicationRule{key, *name, identifier, url, *choice});
    }

    rules = AutoQuitSelfProtection::applying(std::move(rules), m_autoQuit.defaultAutoQuitChoice);
    if (rules == m_autoQuit.autoQuitApplicationRules)
        return;
    m_autoQuit.autoQuitApplicationRules = std::move(rules);
    Q_EMIT autoQuitApplicationRulesChanged();
}

void AppState::saveAutoQuitSettings()
{
    QMap<QString, AutoQuitChoice> stored;
    for (auto it = m_autoQuit.autoQuitSecondsByAppKey.cbegin(); it != m_autoQuit.autoQuitSecondsByAppKey.cend(); ++it) {
        if (const auto choice = AutoQuitChoices::fromRaw(it.value()))
            stored.insert(it.key(), *choice);
    }
    m_env.configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.playback.autoQuitRules = stored; });
}

QList<AutoQuitHistoryEntry> AppState::autoQuitNoticeEntries() const
{
    if (!m_autoQuit.isAutoQuitEnabled || !m_autoQuit.showsAutoQuitNotice)
        return {};
    QSet<QString> runningKeys;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (!app.isRunning)
            continue;
        for (const QString& key : AutoQuitNoticePolicy::appKeys(app.bundleIdentifier, app.bundleURL, app.name))
            runningKeys.insert(key);
    }
    return AutoQuitNoticePolicy::visibleEntries(m_autoQuit.recentAutoQuitHistory, m_autoQuit.autoQuitNoticeDismissedAt,
                                                runningKeys, m_autoQuit.autoQuitNoticeReopenedAtByAppKey);
}

} // namespace quaymark
