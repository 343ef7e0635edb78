#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"

#include <memory>

class QMenu;
class QWidget;

namespace quaymark {

class RunningAppsState;
struct BrowserHistoryMenuEnvironment;

// The context menu of an application's tile or group header: a browser whose program access is
// granted gets its History submenu, and every application that can have an auto-quit rule its
// Auto Quit submenu.
namespace ApplicationContextMenu {

// Whether the application's browser program access is granted now.
bool hasProgramAccess(const RunningAppsState& state, const RunningAppInfo& app);

// The auto-quit submenu drawn from its content: the note disabled on top, a check mark on the
// rows that are on, a separator before each row that starts a section.
QMenu* autoQuitSubmenu(const AutoQuitMenu& content, QWidget* parent);

// The menu, or null when it would be empty. The caller owns it. `history` none: the configured one.
QMenu* make(const RunningAppInfo& app, RunningAppsState& state, bool isAccessibilityTrusted, QWidget* parent = nullptr,
            std::shared_ptr<const BrowserHistoryMenuEnvironment> history = {});

} // namespace ApplicationContextMenu

} // namespace quaymark
