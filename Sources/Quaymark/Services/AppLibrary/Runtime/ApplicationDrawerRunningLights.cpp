#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningLights.hpp"

namespace quaymark {

namespace {

RunningStatusLightState lightFromProgress(const std::optional<double>& progress)
{
    return progress ? RunningStatusLightState::autoQuit(*progress) : RunningStatusLightState::running();
}

std::optional<double> drawerProgress(const LaunchpadAppInfo& app, const ApplicationDrawerRunningLightSources& sources)
{
    return sources.autoQuitProgress ? sources.autoQuitProgress(app.bundleIdentifier, app.appURL) : std::nullopt;
}

RunningStatusLightState shown(RunningStatusLightState raw, const ApplicationDrawerRunningLightSources& sources)
{
    return sources.displayed ? sources.displayed(raw) : raw;
}

} // namespace

std::optional<RunningStatusLightState> ApplicationDrawerRunningLights::rawRunningStatusLightState(
    const LaunchpadAppInfo& app, const ItemsByAppID& items, const ApplicationDrawerRunningIndex& index,
    const ApplicationDrawerRunningLightSources& sources)
{
    if (const auto item = items.constFind(app.id); item != items.cend()) {
        if (item->kind == ApplicationDrawerRuntimeKind::helper)
            return RunningStatusLightState::running();
        return lightFromProgress(drawerProgress(app, sources));
    }
    if (index.runningApplications(app).isEmpty())
        return std::nullopt;
    if (const auto progress = drawerProgress(app, sources))
        return RunningStatusLightState::autoQuit(*progress);
    const std::optional<RunningAppInfo> running = sources.runningApp ? sources.runningApp(app) : std::nullopt;
    if (!running)
        return RunningStatusLightState::running();
    return lightFromProgress(sources.runningAppAutoQuitProgress ? sources.runningAppAutoQuitProgress(*running) : std::nullopt);
}

std::optional<RunningStatusLightState> ApplicationDrawerRunningLights::runningStatusLightState(
    const LaunchpadAppInfo& app, const ItemsByAppID& items, const ApplicationDrawerRunningIndex& index,
    const ApplicationDrawerRunningLightSources& sources)
{
    const std::optional<ApplicationDrawerLinkLightTarget> link = sources.linkTarget ? sources.linkTarget(app) : std::nullopt;
    if (!link) {
        const auto raw = rawRunningStatusLightState(app, items, index, sources);
        return raw ? std::optional(shown(*raw, sources)) : std::nullopt;
    }
    if (link->isSiteOpen)
        return *link->isSiteOpen ? std::optional(shown(RunningStatusLightState::running(), sources)) : std::nullopt;
    // A link to an application: that application's light, unless it is a link again.
    if (!link->matchedApp || link->matchedApp->id == app.id)
        return std::nullopt;
    ApplicationDrawerRunningLightSources plain = sources;
    plain.linkTarget = nullptr;
    return runningStatusLightState(*link->matchedApp, items, index, plain);
}

} // namespace quaymark
