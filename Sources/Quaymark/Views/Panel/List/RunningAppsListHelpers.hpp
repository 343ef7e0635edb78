#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/Panel/PanelBarSegmentLook.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

// The applications hidden from the vertical list, stored as application ids one per line.
namespace VerticalRunningAppVisibilityStore {
// Split at every line feed (a carriage return before it is part of the line, so CR LF text does
// not split), empty pieces dropped, pieces kept untrimmed.
QSet<QString> appIDs(const QString& storedText);
} // namespace VerticalRunningAppVisibilityStore

// One source application of the recently closed items: its filter key and, when known, its
// browser's bundle identifier.
struct PanelClosedFilterSource {
    QString id;
    std::optional<QString> bundleIdentifier;
};

namespace RunningAppsListHelpers {

// The filter key of a source application: "b:" + the bundle identifier in lower case when it has
// a non-empty one, else "a:" + the application id.
QString closedFilterKey(const std::optional<QString>& bundleIdentifier, const QString& appID);
QString closedFilterKey(const RunningAppInfo& app);

// The choices of the closed-items filter: sources of running applications first, in the order of
// `apps` and named after the first application with that key; the other sources after them in
// the order of their first occurrence, named and drawn by the fallbacks (given the source's
// bundle identifier, or its id when it has none). No key twice; no sources, no choices.
QList<PanelClosedFilterOption> closedFilterOptions(const QList<PanelClosedFilterSource>& sources,
                                                   const QList<RunningAppInfo>& apps,
                                                   const std::function<QString(const QString&)>& fallbackName,
                                                   const std::function<std::optional<QPixmap>(const QString&)>& fallbackIcon);

} // namespace RunningAppsListHelpers

} // namespace quaymark
