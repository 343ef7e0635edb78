#pragma once

#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

namespace quaymark {

// What a tile's tooltip reads of the drawer. The pointer outlives the call.
struct ApplicationDrawerTooltipContext {
    ApplicationSearchAliases aliases;
    const QHash<QString, ApplicationDrawerRuntimeItem>* runtimeItemsByAppID = nullptr;
    // The pinned link behind a link application; none: no link applications.
    std::function<std::optional<ShortcutItem>(const LaunchpadAppInfo&)> uncommonLink;
    // The library application a link opens; none: no match.
    std::function<std::optional<LaunchpadAppInfo>(const ShortcutItem&)> matchedLibraryApp;
    // The Trash's summary line; none: the Trash link shows its name alone.
    std::function<QString()> trashSummary;
    bool prefersChinese = false;
    QDateTime now;
};

// The tooltip of a tile in the drawer: its title, then when it was used or installed (in the
// recently used section) or how long it runs (elsewhere).
namespace ApplicationDrawerTooltipText {

QString text(const LaunchpadAppInfo& app, const QString& groupID, const ApplicationDrawerTooltipContext& context);
// "Used …" or "Installed …" for a tile of the recently used section; none elsewhere.
std::optional<QString> timeGroupDetail(const LaunchpadAppInfo& app, const QString& groupID, const QDateTime& now);
// "Running for …" since a launch, cut to whole seconds toward zero.
QString runningDurationText(const std::optional<QDateTime>& since, const QDateTime& now);

} // namespace ApplicationDrawerTooltipText

} // namespace quaymark
