#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QPoint>

#include <optional>

namespace quaymark {

// A right-click (or Control-click) on a tab row: the tabs the menu acts on and where it opens.
// Exactly one of the two tab lists is filled: the multi-selection when the clicked tab is part of
// it, else the clicked tab alone, in window order.
struct BrowserTabMenuRequest {
    RunningAppInfo app;
    QList<ChromeTabInfo> chromeTabs;
    std::optional<ChromeWindowTabsInfo> chromeWindow; // the Chrome window of chromeTabs
    QList<GenericTabInfo> genericTabs;
    std::optional<WindowInfo> window;                  // the system window the tabs are in
    QPoint globalPosition;

    bool isChrome() const { return !chromeTabs.isEmpty(); }
};

} // namespace quaymark
