#pragma once

#include "Views/BrowserTabMenuRequest.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <memory>

class QWidget;

namespace quaymark {

class BrowserTabActions;

// The one entry through which the panel opens a tab's context menu: built fresh from the
// request, every item acting through `actions` on the tabs the request names.
namespace BrowserTabContextMenus {

// The desktop's clipboard, beep, sharing and installed browsers (`actions` filled in later).
BrowserTabMenuEnvironment desktopEnvironment();

// The menu for the request, not shown; none when the request names no tab. The caller owns it.
// Hooks left empty in `environment` are the desktop's.
ChromeTabActionRetainingMenu* makeMenu(const BrowserTabMenuRequest& request, BrowserTabActions& actions,
                                       BrowserTabMenuEnvironment environment, QWidget* parent = nullptr);
ChromeTabActionRetainingMenu* makeMenu(const BrowserTabMenuRequest& request, BrowserTabActions& actions,
                                       QWidget* parent = nullptr);

// Builds the menu and pops it up at the request's position; it deletes itself once closed.
void popUp(const BrowserTabMenuRequest& request, BrowserTabActions& actions, QWidget* parent);

} // namespace BrowserTabContextMenus

} // namespace quaymark
