#pragma once

#include <QString>

namespace quaymark {

// The names of features as the permission guidance shows them.
namespace AppFeatureName {
QString moveBrowserTab();
QString closeBrowserTabs();
QString manageBrowserTabs();
QString activateWindow();
QString switchBrowserTab();
QString newBrowserTab();
} // namespace AppFeatureName

} // namespace quaymark
