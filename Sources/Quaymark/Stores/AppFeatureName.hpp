#pragma once

#include <QString>

namespace quaymark {

// The names of features as the permission guidance and failure reports show them. Each is looked
// up once, on first use, in the UI language's table and kept for the life of the process.
namespace AppFeatureName {
QString readBrowserTabs();
QString switchBrowserTab();
QString closeBrowserTab();
QString newBrowserTab();
QString refreshBrowserTab();
QString duplicateBrowserTab();
QString openBrowserTabPrivate();
QString closeBrowserTabs();
QString manageBrowserTabs();
QString moveBrowserTab();
QString closeWindow();
QString newWindow();
QString activateWindow();
} // namespace AppFeatureName

} // namespace quaymark
