#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QList>

#include <memory>

namespace quaymark {

// The right-click menu of another browser's tab: the same items as a Chrome tab's, acting
// through that browser's operations.
namespace GenericTabContextMenuFactory {

// The caller owns the menu.
ChromeTabActionRetainingMenu* menu(const GenericTabInfo& tab, const QList<GenericTabInfo>& selectedTabs,
                                   std::shared_ptr<const BrowserTabMenuEnvironment> environment, QWidget* parent = nullptr);

} // namespace GenericTabContextMenuFactory

} // namespace quaymark
