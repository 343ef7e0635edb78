#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningDurationText.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerElapsedTimeText.hpp"

namespace quaymark {

QString ApplicationDrawerRunningDurationText::text(const std::optional<QDateTime>& since, const QDateTime& now,
                                                   const QuaymarkL10nTable& table)
{
    if (!since || !since->isValid())
        return table.string(QStringLiteral("application.runtime.unknown"), QStringLiteral("Running time unknown"));
    static const ApplicationDrawerElapsedTimeText::Texts running{
        {QStringLiteral("application.runtime.underMinute"), QStringLiteral("Running for less than a minute")},
        {QStringLiteral("application.runtime.minutes"), QStringLiteral("Running for %d minutes")},
        {QStringLiteral("application.runtime.hours"), QStringLiteral("Running for %d hours")},
        {QStringLiteral("application.runtime.days"), QStringLiteral("Running for %d days")}};
    return ApplicationDrawerElapsedTimeText::text(*since, now, running, table);
}

QString ApplicationDrawerRunningDurationText::text(const std::optional<QDateTime>& since, const QDateTime& now)
{
    return text(since, now, QuaymarkL10n::table());
}

} // namespace quaymark
