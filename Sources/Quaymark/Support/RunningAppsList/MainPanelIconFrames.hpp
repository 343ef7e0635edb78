#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Shortcuts/ShortcutItem.hpp"
#include "Support/RunningAppsList/ScreenFrameBoxes.hpp"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// Where the main panel's tiles stand on screen: the dock row's application tiles by the
// normalised path of their application, the shortcut buttons by shortcut id. Main thread.
namespace MainPanelIconFrames {

ScreenFrameBoxes<QString>& apps();
ScreenFrameBoxes<QUuid>& shortcuts();

// The screen frame of the main-panel tile that shows the application at `appPath`: its dock
// tile, else the button of the first application shortcut (not only pinned in the drawer) that
// points to it; none when neither is shown.
std::optional<QRectF> frame(const QString& appPath, const QList<ShortcutItem>& shortcuts,
                            const QSet<QUuid>& uncommonShortcutIDs);

// The key of the application's tile in the dock order: "s:" and the linked shortcut's id for a
// running application merged into a shortcut, else "a:" and its id; for one not running, "s:"
// and the id of its shortcut; none otherwise. `shortcutIDsByPath` maps normalised application
// paths to the shortcut shown for them (the dock order's path map).
std::optional<QString> tileKey(const QString& appPath, const QList<RunningAppInfo>& runningApps,
                               const QHash<QString, QUuid>& shortcutIDsByPath);

} // namespace MainPanelIconFrames

} // namespace quaymark
