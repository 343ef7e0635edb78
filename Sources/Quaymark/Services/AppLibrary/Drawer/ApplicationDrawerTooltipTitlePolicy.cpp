#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"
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
    const qint64 seconds = since->msecsTo(now) / 1000; // truncated toward zero
    const bool used = kind == ApplicationDrawerTooltipTimeKind::used;
    if (seconds <= 59)
        return used ? QuaymarkL10n::string(QStringLiteral("application.time.used.justNow"), QStringLiteral("Used just now"))
                    : QuaymarkL10n::string(QStringLiteral("application.time.installed.justNow"),
                                           QStringLiteral("Installed just now"));
    if (seconds < 3600)
        return used ? QuaymarkL10n::format(QStringLiteral("application.time.used.minutesAgo"),
                                           QStringLiteral("Used %d minutes ago"), seconds / 60)
                    : QuaymarkL10n::format(QStringLiteral("application.time.installed.minutesAgo"),
                                           QStringLiteral("Installed %d minutes ago"), seconds / 60);
    if (seconds < 86400)
        return used ? QuaymarkL10n::format(QStringLiteral("application.time.used.hoursAgo"),
                                           QStringLiteral("Used %d hours ago"), seconds / 3600)
                    : QuaymarkL10n::format(QStringLiteral("application.time.installed.hoursAgo"),
                                           QStringLiteral("Installed %d hours ago"), seconds / 3600);
    return used ? QuaymarkL10n::format(QStringLiteral("application.time.used.daysAgo"), QStringLiteral("Used %d days ago"),
                                       seconds / 86400)
                : QuaymarkL10n::format(QStringLiteral("application.time.installed.daysAgo"),
                                       QStringLiteral("Installed %d days ago"), seconds / 86400);
}

} // namespace quaymark
