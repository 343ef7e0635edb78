#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningLights.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace running_lights_tests {

using namespace runtime_fakes;
using Kind = ApplicationDrawerRuntimeKind;
using Light = std::optional<RunningStatusLightState>;

const Light none = std::nullopt;
Light lit() { return RunningStatusLightState::running(); }
Light dot() { return RunningStatusLightState::dot(); }
Light countdown(double fraction) { return RunningStatusLightState::autoQuit(fraction); }

enum class Link { none, siteOpen, siteClosed, toRunningApp, toStoppedApp, unmatched };

struct LightCase {
    const char* name;
    std::optional<Kind> item;              // the last section build's item of the tile
    bool runs = false;                     // a process of the tile is in the index
    bool endedSinceTheIndex = false;       // ...and has ended since
    std::optional<double> drawerProgress;  // the drawer's countdown of the tile
    bool inCentralList = false;            // the central state lists it as running
    std::optional<double> centralProgress; // ...with this countdown
    bool autoQuitOff = false;              // a plain running light shows as the dot
    Link link = Link::none;
    Light raw;
    Light displayed;
};

class RunningLights : public ::testing::TestWithParam<LightCase> {};

TEST_P(RunningLights, FollowTheItemTheIndexAndTheCentralState)
{
    const LightCase& c = GetParam();
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    const LaunchpadAppInfo tile = libraryApp("Notes", "/usr/share/applications/notes.desktop", QStringLiteral("notes"));
    const LaunchpadAppInfo other = libraryApp("Maps", "/usr/share/applications/maps.desktop", QStringLiteral("maps"));
    if (c.runs)
        workspace.applications.append(process(70, "notes", "/usr/share/applications/notes.desktop"));
    workspace.applications.append(process(71, "maps", "/usr/share/applications/maps.desktop"));
    const ApplicationDrawerRunningIndex index({tile, other}, workspace.applications, environment(workspace, records));
    if (c.endedSinceTheIndex)
        workspace.end(70, false);

    ApplicationDrawerRunningLights::ItemsByAppID items;
    if (c.item)
        items.insert(tile.id, ApplicationDrawerRuntimeItem{tile, *c.item, {}, std::nullopt, std::nullopt, std::nullopt});

    ApplicationDrawerRunningLightSources sources;
    sources.autoQuitProgress = [&](const std::optional<QString>& identifier, const QUrl& url) -> std::optional<double> {
        if (identifier == tile.bundleIdentifier && url == tile.appURL)
            return c.drawerProgress;
        return std::nullopt;
    };
    sources.runningApp = [&](const LaunchpadAppInfo& app) -> std::optional<RunningAppInfo> {
        if (app.id != tile.id || !c.inCentralList)
            return std::nullopt;
        RunningAppInfo running;
        running.id = QStringLiteral("bundle:notes");
        return running;
    };
    sources.runningAppAutoQuitProgress = [&](const RunningAppInfo& running) {
        return running.id == QLatin1String("bundle:notes") ? c.centralProgress : std::nullopt;
    };
    sources.displayed = [&](RunningStatusLightState raw) {
        return c.autoQuitOff && raw.kind == RunningStatusLightState::Kind::running ? RunningStatusLightState::dot() : raw;
    };

    EXPECT_EQ(ApplicationDrawerRunningLights::rawRunningStatusLightState(tile, items, index, sources), c.raw);

    LaunchpadAppInfo shown = tile;
    if (c.link != Link::none) {
        shown = libraryApp("Pinned", "/dev/null/quaymark-link/1", std::nullopt);
        shown.id = QStringLiteral("quaymark-link:1");
        sources.linkTarget = [&](const LaunchpadAppInfo& app) -> std::optional<ApplicationDrawerLinkLightTarget> {
            if (app.id != shown.id)
                return std::nullopt;
            switch (c.link) {
            case Link::siteOpen: return ApplicationDrawerLinkLightTarget{true, std::nullopt};
            case Link::siteClosed: return ApplicationDrawerLinkLightTarget{false, std::nullopt};
            case Link::toRunningApp: return ApplicationDrawerLinkLightTarget{std::nullopt, other};
            case Link::toStoppedApp: return ApplicationDrawerLinkLightTarget{std::nullopt, libraryApp("Stopped", "/x.desktop", QStringLiteral("x"))};
            default: return ApplicationDrawerLinkLightTarget{};
            }
        };
    }
    EXPECT_EQ(ApplicationDrawerRunningLights::runningStatusLightState(shown, items, index, sources), c.displayed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningLights,
    ::testing::Values(
        LightCase{.name = "helperItemAlwaysRuns", .item = Kind::helper, .drawerProgress = 0.5, .raw = lit(), .displayed = lit()},
        LightCase{.name = "programItemCountsDown", .item = Kind::program, .drawerProgress = 0.5, .raw = countdown(0.5), .displayed = countdown(0.5)},
        LightCase{.name = "menuBarItemWithoutCountdown", .item = Kind::menuBar, .raw = lit(), .displayed = lit()},
        LightCase{.name = "notRunning", .raw = none, .displayed = none},
        LightCase{.name = "endedSinceTheIndex", .runs = true, .endedSinceTheIndex = true, .drawerProgress = 0.5, .raw = none, .displayed = none},
        LightCase{.name = "drawerCountdown", .runs = true, .drawerProgress = 0.25, .inCentralList = true, .centralProgress = 0.9,
                  .raw = countdown(0.25), .displayed = countdown(0.25)},
        LightCase{.name = "notInTheCentralList", .runs = true, .centralProgress = 0.9, .raw = lit(), .displayed = lit()},
        LightCase{.name = "centralCountdown", .runs = true, .inCentralList = true, .centralProgress = 0.75, .raw = countdown(0.75),
                  .displayed = countdown(0.75)},
        LightCase{.name = "centralWithoutCountdown", .runs = true, .inCentralList = true, .raw = lit(), .displayed = lit()},
        LightCase{.name = "autoQuitOffShowsTheDot", .runs = true, .autoQuitOff = true, .raw = lit(), .displayed = dot()},
        LightCase{.name = "autoQuitOffKeepsACountdown", .item = Kind::program, .drawerProgress = 0.5, .autoQuitOff = true,
                  .raw = countdown(0.5), .displayed = countdown(0.5)},
        LightCase{.name = "webLinkOpen", .autoQuitOff = true, .link = Link::siteOpen, .raw = none, .displayed = dot()},
        LightCase{.name = "webLinkClosed", .runs = true, .link = Link::siteClosed, .raw = lit(), .displayed = none},
        LightCase{.name = "linkToARunningApp", .link = Link::toRunningApp, .raw = none, .displayed = lit()},
        LightCase{.name = "linkToAStoppedApp", .link = Link::toStoppedApp, .raw = none, .displayed = none},
        LightCase{.name = "linkWithoutApp", .runs = true, .link = Link::unmatched, .raw = lit(), .displayed = none}),
    [](const ::testing::TestParamInfo<LightCase>& info) { return std::string(info.param.name); });

TEST(RunningLights, WithoutSourcesARunningTileIsPlainlyLit)
{
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    const LaunchpadAppInfo tile = libraryApp("Notes", "/usr/share/applications/notes.desktop", QStringLiteral("notes"));
    workspace.applications = {process(70, "notes", "/somewhere/else/notes.desktop")};
    const ApplicationDrawerRunningIndex index({tile}, workspace.applications, environment(workspace, records));
    EXPECT_EQ(ApplicationDrawerRunningLights::runningStatusLightState(tile, {}, index, {}), lit());
}

} // namespace running_lights_tests
} // namespace quaymark
