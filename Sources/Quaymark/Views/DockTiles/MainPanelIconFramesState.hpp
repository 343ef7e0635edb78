#pragma once

#include "Support/RunningAppsList/MainPanelIconFrames.hpp"

namespace quaymark {

class AppState;

namespace MainPanelIconFrames {

// The lookups over the central state's shortcuts, pinned-only ids and running applications.
std::optional<QRectF> frame(const QString& appPath, const AppState& state);
// `shortcutIDsByPath`: the dock order's path map of the same state.
std::optional<QString> tileKey(const QString& appPath, const AppState& state,
                               const QHash<QString, QUuid>& shortcutIDsByPath);

} // namespace MainPanelIconFrames

} // namespace quaymark
