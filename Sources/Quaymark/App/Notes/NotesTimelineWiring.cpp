#include "App/Notes/NotesTimelineWiring.hpp"

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QPointer>

namespace quaymark {

std::optional<qint32> NotesTimelineWiring::runningProcess(const QList<RunningAppInfo>& apps, bool obsidian)
{
    for (const RunningAppInfo& app : apps) {
        if (!app.isRunning || !app.bundleIdentifier || app.pid <= 0)
            continue;
        const bool matches = obsidian ? NotionSidebarFeature::isObsidian(*app.bundleIdentifier)
                                      : *app.bundleIdentifier == QLatin1String(NotionSidebarFeature::notionBundleIdentifier);
        if (matches)
            return app.pid;
    }
    return std::nullopt;
}

void NotesTimelineWiring::install(QObject* owner, AppState& state, Scheduler& scheduler,
                                  std::shared_ptr<platform::FileEvents> events, Readers readers)
{
    NotionTimelineFeed* feeds[2] = {};
    QPointer<AppState> live(&state);
    const NotionSidebarStore::BusyTest isBusy = readers.isBusy ? readers.isBusy : NotionSidebarStore::BusyTest([] { return false; });
    for (const bool obsidian : {false, true}) {
        NotionTimelineFeed::Environment environment;
        environment.scheduler = &scheduler;
        environment.events = events;
        environment.makeReader = obsidian ? readers.obsidian : readers.notion;
        environment.openResult = readers.openResult;
        auto* feed = new NotionTimelineFeed(obsidian, std::move(environment), owner);
        feeds[obsidian ? 1 : 0] = feed;
        NotionTimelineActivation::Inputs inputs;
        inputs.pid = [live, obsidian]() -> std::optional<qint32> {
            return live ? runningProcess(live->runningApps(), obsidian) : std::nullopt;
        };
        inputs.panelIsVisible = [] {
            const PanelController* panel = PanelController::shared();
            return panel && !panel->displayReasons().isEmpty() && panel->isVisibleOnScreen();
        };
        inputs.isBusy = isBusy;
        auto* activation = new NotionTimelineActivation(*feed, std::move(inputs), feed);
        QObject::connect(&state, &AppState::runningAppsChanged, activation, &NotionTimelineActivation::processMayHaveChanged);
        activation->appear();
    }
    NotionTimelineFeeds::shared().install(feeds[0], feeds[1]);
}

} // namespace quaymark
