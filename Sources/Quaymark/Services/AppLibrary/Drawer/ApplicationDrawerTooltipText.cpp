#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipText.hpp"

#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningDurationText.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTimeBucketPolicy.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"
#include "Services/Trash/TrashShortcut.hpp"

namespace quaymark {

namespace {

std::optional<QString> tooltipAlias(const ApplicationSearchAliases& aliases, const QString& id)
{
    const auto found = aliases.constFind(id);
    if (found == aliases.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

namespace ApplicationDrawerTooltipText {

QString text(const LaunchpadAppInfo& app, const QString& groupID, const ApplicationDrawerTooltipContext& context)
{
    if (context.uncommonLink && ApplicationDrawerSections::linkUUID(app.id)) {
        if (const std::optional<ShortcutItem> link = context.uncommonLink(app)) {
            if (TrashShortcut::isTrashShortcut(*link))
                return context.trashSummary ? app.name + u'\n' + context.trashSummary() : app.name;
            if (const std::optional<LaunchpadAppInfo> matched = context.matchedLibraryApp ? context.matchedLibraryApp(*link) : std::nullopt)
                return ApplicationDrawerTooltipTitlePolicy::title(*matched, app.name, tooltipAlias(context.aliases, matched->id),
                                                                  context.prefersChinese);
            return ApplicationDrawerTooltipTitlePolicy::title(app, std::nullopt, tooltipAlias(context.aliases, app.id), context.prefersChinese);
        }
    }
    QString tooltip = ApplicationDrawerTooltipTitlePolicy::title(app, std::nullopt, tooltipAlias(context.aliases, app.id), context.prefersChinese);
    if (const std::optional<QString> detail = timeGroupDetail(app, groupID, context.now))
        return tooltip + u'\n' + *detail;
    if (!ApplicationDrawerTimeGroupExpansionPolicy::expandableGroupIDs().contains(groupID) && context.runtimeItemsByAppID) {
        if (const auto item = context.runtimeItemsByAppID->constFind(app.id); item != context.runtimeItemsByAppID->constEnd()) {
            if (item->kind == ApplicationDrawerRuntimeKind::helper)
                tooltip += u'\n' + QuaymarkL10n::string(QStringLiteral("application.helper.noWindow"), QStringLiteral("Background process, no window"));
            tooltip += u'\n' + runningDurationText(item->launchDate, context.now);
        }
    }
    return tooltip;
}

std::optional<QString> timeGroupDetail(const LaunchpadAppInfo& app, const QString& groupID, const QDateTime& now)
{
    if (groupID != application_drawer_section_ids::recent)
        return std::nullopt;
    if (app.lastUsedAt)
        return ApplicationDrawerTooltipTimeFormatter::text(app.lastUsedAt, ApplicationDrawerTooltipTimeKind::used, now);
    return ApplicationDrawerTooltipTimeFormatter::text(app.installedAt, ApplicationDrawerTooltipTimeKind::installed, now);
}

QString runningDurationText(const std::optional<QDateTime>& since, const QDateTime& now)
{
    return ApplicationDrawerRunningDurationText::text(since, now);
}

} // namespace ApplicationDrawerTooltipText

} // namespace quaymark
