#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerElapsedTimeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <QStringList>

namespace quaymark {

QString ApplicationDrawerTooltipTitlePolicy::title(const LaunchpadAppInfo& app, const std::optional<QString>& displayName,
                                                   const std::optional<QString>& alias, bool prefersChinese)
{
    const QString name = displayName ? *displayName : app.name;
    const QString countingAlias = alias ? alias->trimmed() : QString();
    QStringList extras;
    if (prefersChinese && !ApplicationSearchText::containsChinese(name)) {
        for (const QString& searchName : app.searchNames) {
            if (!ApplicationSearchText::containsChinese(searchName))
                continue;
            if (countingAlias.isEmpty() || !countingAlias.contains(searchName, Qt::CaseInsensitive))
                extras.append(searchName);
            break;
        }
    }
    if (!countingAlias.isEmpty())
        extras.append(countingAlias);
    if (extras.isEmpty())
        return name;
    return name + QStringLiteral(" (") + extras.join(QStringLiteral("  ")) + QLatin1Char(')');
}

bool ApplicationDrawerTooltipTitlePolicy::interfacePrefersChinese()
{
    return QuaymarkLanguages::current() == QuaymarkLanguage::simplifiedChinese;
}

std::optional<QString> ApplicationDrawerTooltipTimeFormatter::text(const std::optional<QDateTime>& since,
                                                                   ApplicationDrawerTooltipTimeKind kind, const QDateTime& now)
{
    if (!since || !since->isValid())
        return std::nullopt;
    static const ApplicationDrawerElapsedTimeText::Texts used{
        {QStringLiteral("application.time.used.justNow"), QStringLiteral("Used just now")},
        {QStringLiteral("application.time.used.minutesAgo"), QStringLiteral("Used %d minutes ago")},
        {QStringLiteral("application.time.used.hoursAgo"), QStringLiteral("Used %d hours ago")},
        {QStringLiteral("application.time.used.daysAgo"), QStringLiteral("Used %d days ago")}};
    static const ApplicationDrawerElapsedTimeText::Texts installed{
        {QStringLiteral("application.time.installed.justNow"), QStringLiteral("Installed just now")},
        {QStringLiteral("application.time.installed.minutesAgo"), QStringLiteral("Installed %d minutes ago")},
        {QStringLiteral("application.time.installed.hoursAgo"), QStringLiteral("Installed %d hours ago")},
        {QStringLiteral("application.time.installed.daysAgo"), QStringLiteral("Installed %d days ago")}};
    return ApplicationDrawerElapsedTimeText::text(*since, now, kind == ApplicationDrawerTooltipTimeKind::used ? used : installed);
}

} // namespace quaymark
