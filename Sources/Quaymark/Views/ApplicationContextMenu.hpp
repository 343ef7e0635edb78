#pragma once

#include "Models/RunningAppInfo.hpp"

#include <memory>

class QMenu;
class QWidget;

namespace quaymark {

class RunningAppsState;
struct BrowserHistoryMenuEnvironment;

// The context menu of an application's tile or group header. A browser whose program access is
// granted gets its History submenu; other applications have no items here yet.
namespace ApplicationContextMenu {

// Whether the application's browser program access is granted now.
bool hasProgramAccess(const RunningAppsState& state, const RunningAppInfo& app);

// The menu, or null when it would be empty. The caller owns it. `history` none: the configured one.
QMenu* make(const RunningAppInfo& app, RunningAppsState& state, bool isAccessibilityTrusted, QWidget* parent = nullptr,
            std::shared_ptr<const BrowserHistoryMenuEnvironment> history = {});

} // namespace ApplicationContextMenu

} // namespace quaymark
