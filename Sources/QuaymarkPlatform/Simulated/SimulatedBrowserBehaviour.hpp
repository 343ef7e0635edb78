#pragma once

#include <QString>

namespace quaymark::platform {

// How a simulated browser's own user interface answers drags, its tab context menu and keyboard
// commands. The defaults behave like a Chromium browser.
struct SimulatedBrowserBehaviour {
    // The tab context menu's item whose submenu lists the other windows.
    QString moveTabMenuTitle = QStringLiteral("Move tab to another window");
    QString newWindowMenuTitle = QStringLiteral("New window");
    // "AXShowMenu" on a tab button opens its context menu; otherwise only a right click does.
    bool tabsShowMenuOnRequest = true;
    // Tab buttons answer "AXURL" with their page's address.
    bool tabButtonsShowAddresses = false;
    // Tab buttons stacked in a side bar instead of a strip along the top.
    bool showsTabsInSidebar = false;
    // A torn-off tab dropped onto another window's strip stays in a window of its own.
    bool tearOffOpensNewWindow = false;
    // Command-T and Command-W go unanswered.
    bool ignoresNewTabCommand = false;
    bool ignoresCloseTabCommand = false;
    // The page a new tab shows.
    QString newTabTitle = QStringLiteral("New Tab");
    QString newTabURL = QStringLiteral("chrome://newtab/");
};

} // namespace quaymark::platform
