#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QList>

#include <memory>

namespace quaymark {

// The right-click menu of a Google Chrome tab: the multi-tab menu for two or more selected tabs,
// else the single-tab menu of the clicked tab. Every item acts on the tabs as they were now.
namespace ChromeTabContextMenuFactory {

// The caller owns the menu.
ChromeTabActionRetainingMenu* menu(const ChromeTabInfo& tab, const QList<ChromeTabInfo>& selectedTabs,
                                   std::shared_ptr<const BrowserTabMenuEnvironment> environment, QWidget* parent = nullptr);

} // namespace ChromeTabContextMenuFactory

} // namespace quaymark
