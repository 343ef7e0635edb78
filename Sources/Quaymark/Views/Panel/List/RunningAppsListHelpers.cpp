#include "Views/Panel/List/RunningAppsListHelpers.hpp"

#include "Persistence/QuaymarkSettingsKeys.hpp"

namespace quaymark {

QSet<QString> VerticalRunningAppVisibilityStore::appIDs(const QString& storedText)
{
    const QStringList pieces = QuaymarkSettingsKeys::splitLines(storedText);
    return QSet<QString>(pieces.cbegin(), pieces.cend());
}

namespace RunningAppsListHelpers {

QString closedFilterKey(const std::optional<QString>& bundleIdentifier, const QString& appID)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return QStringLiteral("b:") + bundleIdentifier->toLower();
    return QStringLiteral("a:") + appID;
}

QString closedFilterKey(const RunningAppInfo& app)
{
    return closedFilterKey(app.bundleIdentifier, app.id);
}

QList<PanelClosedFilterOption> closedFilterOptions(const QList<PanelClosedFilterSource>& sources,
                                                   const QList<RunningAppInfo>& apps,
                                                   const std::function<QString(const QString&)>& fallbackName,
                                                   const std::function<std::optional<QPixmap>(const QString&)>& fallbackIcon)
{
    QList<PanelClosedFilterSource> unique;
    QSet<QString> sourceIDs;
    for (const auto& source : sources) {
        if (sourceIDs.contains(source.id))
            continue;
        sourceIDs.insert(source.id);
        unique.append(source);
    }
    QList<PanelClosedFilterOption> options;
    if (unique.isEmpty())
        return options;

    QSet<QString> taken;
    for (const auto& app : apps) {
        const QString key = closedFilterKey(app);
        if (!sourceIDs.contains(key) || taken.contains(key))
            continue;
        taken.insert(key);
        std::optional<QPixmap> icon;
        if (app.icon && !app.icon->isNull())
            icon = app.icon->pixmap(64, 64);
        options.append({key, app.name, icon});
    }
    for (const auto& source : unique) {
        if (taken.contains(source.id))
            continue;
        taken.insert(source.id);
        const QString browser = source.bundleIdentifier.value_or(source.id);
        options.append({source.id, fallbackName ? fallbackName(browser) : browser,
                        fallbackIcon ? fallbackIcon(browser) : std::nullopt});
    }
    return options;
}

} // namespace RunningAppsListHelpers

} // namespace quaymark
