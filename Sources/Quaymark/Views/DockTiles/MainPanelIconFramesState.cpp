#include "Views/DockTiles/MainPanelIconFramesState.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark {

namespace MainPanelIconFrames {

std::optional<QRectF> frame(const QString& appPath, const AppState& state)
{
    return frame(appPath, state.settings().shortcuts, state.uncommonShortcutIDs());
}

std::optional<QString> tileKey(const QString& appPath, const AppState& state,
                               const QHash<QString, QUuid>& shortcutIDsByPath)
{
    return tileKey(appPath, state.runningApps(), shortcutIDsByPath);
}

} // namespace MainPanelIconFrames

} // namespace quaymark
