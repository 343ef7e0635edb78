#include "Stores/AppState/AppState.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/ApplicationBundles.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Stores/AutoQuit/AutoQuitNoticePolicy.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace {

std::optional<QUrl> bundleURLOf(const platform::RunningApplication& app)
{
    if (app.bundlePath.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(app.bundlePath);
}

} // namespace

void AppStateAutoQuit::refreshAutoQuitApplicationRules()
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
        if (const auto bundle = AutoQuitApplicationKey::bundleIdentifier(key)) {
            identifier = *bundle;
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
        } else if (const auto path = AutoQuitApplicationKey::path(key)) {
            url = standardizedFileURL(QUrl::fromLocalFile(*path));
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

void AppStateAutoQuit::saveAutoQuitSettings()
{
    QMap<QString, AutoQuitChoice> stored;
    for (auto it = m_autoQuit.autoQuitSecondsByAppKey.cbegin(); it != m_autoQuit.autoQuitSecondsByAppKey.cend(); ++it) {
        if (const auto choice = AutoQuitChoices::fromRaw(it.value()))
            stored.insert(it.key(), *choice);
    }
    m_env.configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.playback.autoQuitRules = stored; });
}

QList<AutoQuitHistoryEntry> AppStateAutoQuit::autoQuitNoticeEntries() const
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


namespace {

const QString noticeDismissedKey = QStringLiteral("Quaymark.autoQuitNoticeDismissedAt.v1");
const QString noticeReopenedKey = QStringLiteral("Quaymark.autoQuitNoticeReopenedAt.v1");
const QString noticeShownKey = QStringLiteral("Quaymark.showsAutoQuitNotice");

// An unset dismissal is the distant past.
bool quitAfter(const AutoQuitHistoryEntry& entry, const QDateTime& dismissedAt)
{
    return entry.exitedAt.isValid() && (!dismissedAt.isValid() || entry.exitedAt > dismissedAt);
}

QStringList entryKeys(const AutoQuitHistoryEntry& entry)
{
    const std::optional<QUrl> url =
        entry.bundlePath && !entry.bundlePath->isEmpty() ? std::optional(QUrl::fromLocalFile(*entry.bundlePath)) : std::nullopt;
    return AutoQuitNoticePolicy::appKeys(entry.bundleIdentifier, url, entry.name);
}

} // namespace

QString AutoQuitChoices::title(AutoQuitChoice choice)
{
    switch (choice) {
    case AutoQuitChoice::off:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.off"), QStringLiteral("Off"));
    case AutoQuitChoice::tenMinutes:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.10m"), QStringLiteral("Unused for 10 Minutes"));
    case AutoQuitChoice::thirtyMinutes:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.30m"), QStringLiteral("Unused for 30 Minutes"));
    case AutoQuitChoice::oneHour:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.1h"), QStringLiteral("Unused for 1 Hour"));
    case AutoQuitChoice::twoHours:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.2h"), QStringLiteral("Unused for 2 Hours"));
    case AutoQuitChoice::fiveHours:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.5h"), QStringLiteral("Unused for 5 Hours"));
    case AutoQuitChoice::twelveHours:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.12h"), QStringLiteral("Unused for 12 Hours"));
    case AutoQuitChoice::twentyFourHours:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.24h"), QStringLiteral("Unused for 24 Hours"));
    }
    return {};
}

QString AutoQuitChoices::perAppTitle(AutoQuitChoice choice)
{
    if (choice == AutoQuitChoice::off)
        return QuaymarkL10n::string(QStringLiteral("autoQuit.choice.never"), QStringLiteral("Don't Auto Quit"));
    return title(choice);
}

QString AutoQuitChoices::settingsTitle(AutoQuitChoice choice)
{
    if (choice == AutoQuitChoice::off)
        return QuaymarkL10n::string(QStringLiteral("autoQuit.settings.off"), QStringLiteral("Auto Quit: Off"));
    return QuaymarkL10n::format(QStringLiteral("autoQuit.settings.choice"), QStringLiteral("Auto Quit: %@"), title(choice));
}

void AppStateAutoQuit::setAutoQuitNoticeDismissedAt(QDateTime at)
{
    m_autoQuit.autoQuitNoticeDismissedAt = std::move(at);
    m_env.runtime->set(m_autoQuit.autoQuitNoticeDismissedAt, noticeDismissedKey);
    Q_EMIT autoQuitNoticeChanged();
}

void AppStateAutoQuit::setAutoQuitNoticeReopenedAtByAppKey(QHash<QString, QDateTime> reopened)
{
    m_autoQuit.autoQuitNoticeReopenedAtByAppKey = std::move(reopened);
    m_env.runtime->set(m_autoQuit.autoQuitNoticeReopenedAtByAppKey, noticeReopenedKey);
    Q_EMIT autoQuitNoticeChanged();
}

void AppStateAutoQuit::dismissAutoQuitNotice()
{
    setAutoQuitNoticeDismissedAt(now());
    if (!m_autoQuit.autoQuitNoticeReopenedAtByAppKey.isEmpty())
        setAutoQuitNoticeReopenedAtByAppKey({});
}

void AppStateAutoQuit::markAutoQuitNoticeReopened(const std::optional<QString>& bundleIdentifier,
                                          const std::optional<QUrl>& bundleURL, const std::optional<QString>& name)
{
    const QStringList keys = AutoQuitNoticePolicy::appKeys(bundleIdentifier, bundleURL, name);
    if (keys.isEmpty())
        return;
    // Only an entry the notice could still show counts: one quit after the last dismissal.
    for (const AutoQuitHistoryEntry& entry : m_autoQuit.recentAutoQuitHistory) {
        if (!quitAfter(entry, m_autoQuit.autoQuitNoticeDismissedAt))
            continue;
        const QStringList own = entryKeys(entry);
        if (std::none_of(own.begin(), own.end(), [&](const QString& k) { return keys.contains(k); }))
            continue;
        QHash<QString, QDateTime> reopened = m_autoQuit.autoQuitNoticeReopenedAtByAppKey;
        const QDateTime at = now();
        for (const QString& k : keys)
            reopened.insert(k, at);
        setAutoQuitNoticeReopenedAtByAppKey(std::move(reopened));
        return;
    }
}

void AppStateAutoQuit::setShowsAutoQuitNotice(bool shows)
{
    if (shows == m_autoQuit.showsAutoQuitNotice)
        return;
    m_autoQuit.showsAutoQuitNotice = shows;
    m_env.configuration->set(shows, noticeShownKey);
    // Applications quit while the notice was off stay out of it.
    if (shows)
        setAutoQuitNoticeDismissedAt(now());
    else
        Q_EMIT autoQuitNoticeChanged();
}

void AppStateAutoQuit::setRevealsAutoQuitHistory(bool reveals)
{
    if (m_autoQuit.revealsAutoQuitHistory == reveals)
        return;
    m_autoQuit.revealsAutoQuitHistory = reveals;
    Q_EMIT revealsAutoQuitHistoryChanged();
}

std::optional<AutoQuitMenu> AppStateAutoQuit::autoQuitMenu(const std::optional<QString>& bundleIdentifier,
                                                   const std::optional<QUrl>& bundleURL)
{
    if (!m_autoQuit.isAutoQuitEnabled || !canSetAutoQuit(bundleIdentifier, bundleURL))
        return std::nullopt;
    const auto key = autoQuitKey(bundleIdentifier, bundleURL);
    if (!key)
        return std::nullopt;
    const AutoQuitChoice current = autoQuitChoice(bundleIdentifier, bundleURL);
    const bool hasOwnRule = m_autoQuit.autoQuitSecondsByAppKey.contains(*key);
    const QString never = QuaymarkL10n::string(QStringLiteral("autoQuit.choice.never"), QStringLiteral("Don't Auto Quit"));

    AutoQuitMenu menu;
    if (current != AutoQuitChoice::off) {
        menu.title = QuaymarkL10n::format(QStringLiteral("autoQuit.settings.choice"), QStringLiteral("Auto Quit: %@"),
                                          AutoQuitMenuStatus::durationText(double(AutoQuitChoices::toRaw(current))));
    } else {
        menu.title = QuaymarkL10n::string(QStringLiteral("autoQuit.title"), QStringLiteral("Auto Quit"));
        if (hasOwnRule)
            menu.note = never;
    }

    QPointer<AppState> weak(&appState());
    menu.options.append(AutoQuitMenuOption{
        QuaymarkL10n::format(QStringLiteral("autoQuit.followDefault"), QStringLiteral("Default (%@)"),
                             AutoQuitChoices::title(m_autoQuit.defaultAutoQuitChoice)),
        !hasOwnRule, false, [weak, k = *key] {
            if (weak)
                weak->removeAutoQuitOverride(k);
        }});
    for (const AutoQuitChoice choice : AutoQuitChoices::all) {
        if (choice == AutoQuitChoice::off)
            continue;
        menu.options.append(AutoQuitMenuOption{AutoQuitChoices::title(choice), hasOwnRule && current == choice,
                                               choice == AutoQuitChoice::tenMinutes,
                                               [weak, choice, bundleIdentifier, bundleURL] {
                                                   if (weak)
                                                       weak->setAutoQuitChoice(choice, bundleIdentifier, bundleURL);
                                               }});
    }
    menu.options.append(AutoQuitMenuOption{never, hasOwnRule && current == AutoQuitChoice::off, true,
                                           [weak, bundleIdentifier, bundleURL] {
                                               if (weak)
                                                   weak->setAutoQuitChoice(AutoQuitChoice::off, bundleIdentifier, bundleURL);
                                           }});
    return menu;
}

} // namespace quaymark
