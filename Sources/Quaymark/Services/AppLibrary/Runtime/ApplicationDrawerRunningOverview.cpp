#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningOverview.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include <algorithm>

namespace quaymark {

QList<LaunchpadAppInfo> ApplicationDrawerRunningOverview::runtimeApps(const QList<ApplicationDrawerRuntimeItem>& items,
                                                                      ApplicationDrawerRuntimeKind kind)
{
    QList<const ApplicationDrawerRuntimeItem*> ofKind;
    for (const ApplicationDrawerRuntimeItem& item : items)
        if (item.kind == kind)
            ofKind.append(&item);
    std::stable_sort(ofKind.begin(), ofKind.end(), [](const ApplicationDrawerRuntimeItem* a, const ApplicationDrawerRuntimeItem* b) {
        return ApplicationDrawerRuntimeService::sortByRunningTimeThenName(*a, *b);
    });
    QList<LaunchpadAppInfo> apps;
    apps.reserve(ofKind.size());
    for (const ApplicationDrawerRuntimeItem* item : std::as_const(ofKind))
        apps.append(item->app);
    return apps;
}

ApplicationDrawerRunningOverviewSnapshot ApplicationDrawerRunningOverview::makeRunningOverview(const QList<ApplicationDrawerRuntimeItem>& items)
{
    struct Run {
        ApplicationDrawerRuntimeKind kind;
        const QString& id;
        QString title;
    };
    const Run runs[] = {
        {ApplicationDrawerRuntimeKind::program, programsID, QuaymarkL10n::string("application.running.dock", "Dock")},
        {ApplicationDrawerRuntimeKind::menuBar, menuBarID, QuaymarkL10n::string("application.running.menuBar", "Menu Bar")},
        {ApplicationDrawerRuntimeKind::helper, helpersID, QuaymarkL10n::string("application.running.helpers", "Background Helpers")},
    };
    ApplicationDrawerRunningOverviewSnapshot overview;
    overview.group.id = groupID;
    overview.group.title = QuaymarkL10n::string("application.running", "Running");
    overview.group.isTimeBased = true;
    for (const Run& run : runs) {
        const QList<LaunchpadAppInfo> apps = runtimeApps(items, run.kind);
        if (apps.isEmpty())
            continue;
        overview.subsections.append(
            ApplicationDrawerGridSubsectionInfo{run.id, run.title, int(overview.group.apps.size()), int(apps.size()), std::nullopt});
        overview.group.apps.append(apps);
    }
    return overview;
}

} // namespace quaymark
