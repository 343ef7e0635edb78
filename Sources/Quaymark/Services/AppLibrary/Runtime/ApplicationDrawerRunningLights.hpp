#pragma once

#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"

#include <QHash>

#include <functional>
#include <optional>

namespace quaymark {

// What a pinned link's light follows: a web link with a host is lit while a browser tab shows its
// site; a link to an application lights like that application's own tile.
struct ApplicationDrawerLinkLightTarget {
    std::optional<bool> isSiteOpen;             // set for a web link with a host
    std::optional<LaunchpadAppInfo> matchedApp; // the library application behind the link
};

// The central state's answers the lights need; an empty one answers none (no countdown, not in
// the running list, not a link) and shows a light as it is.
struct ApplicationDrawerRunningLightSources {
    // The drawer's countdown of an application (by identifier and entry path).
    std::function<std::optional<double>(const std::optional<QString>& bundleIdentifier, const QUrl& appURL)> autoQuitProgress;
    // The central state's running entry of an application, and its countdown.
    std::function<std::optional<RunningAppInfo>(const LaunchpadAppInfo&)> runningApp;
    std::function<std::optional<double>(const RunningAppInfo&)> runningAppAutoQuitProgress;
    // How a raw light is drawn (running may become the dot).
    std::function<RunningStatusLightState(RunningStatusLightState)> displayed;
    // The pinned link a tile stands for; none: not a link app.
    std::function<std::optional<ApplicationDrawerLinkLightTarget>(const LaunchpadAppInfo&)> linkTarget;
};

// The light under a drawer tile: a countdown, running, or none. Main thread; map lookups and the
// central state's auto-quit lookups only, no process is inspected.
namespace ApplicationDrawerRunningLights {

using ItemsByAppID = QHash<QString, ApplicationDrawerRuntimeItem>;

std::optional<RunningStatusLightState> rawRunningStatusLightState(const LaunchpadAppInfo& app, const ItemsByAppID& items,
                                                                  const ApplicationDrawerRunningIndex& index,
                                                                  const ApplicationDrawerRunningLightSources& sources);
std::optional<RunningStatusLightState> runningStatusLightState(const LaunchpadAppInfo& app, const ItemsByAppID& items,
                                                               const ApplicationDrawerRunningIndex& index,
                                                               const ApplicationDrawerRunningLightSources& sources);

} // namespace ApplicationDrawerRunningLights

} // namespace quaymark
