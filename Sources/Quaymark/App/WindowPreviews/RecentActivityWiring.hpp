#pragma once

#include "Platform/Platform.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

class AppState;
class BrowserHistoryMenuSnapshotStore;
class BrowserTabPreviewCacheSeam;
class PermissionFlowCoordinator;
class RecentActivityFaviconStore;
class WindowPreviewDrawerView;

// The window-preview drawer's recent-activity list: its model reads History menus through the
// shared snapshot store, Finder's menus through accessibility, Finder's sidebar places from the
// user's folders, favicons from the open tabs, the tab-preview cache and the central state, and
// remembers icons by title; the rules are the History-menu and Finder extractors.
namespace RecentActivityWiring {

struct Inputs {
    platform::Platform platform;
    AppState* state = nullptr;
    BrowserHistoryMenuSnapshotStore* historyMenus = nullptr;
    std::shared_ptr<BrowserTabPreviewCacheSeam> tabPreviewCache; // none: no cached favicons
    QPointer<PermissionFlowCoordinator> permissionFlow;
    QPointer<RecentActivityFaviconStore> faviconStore; // none: icons are not remembered by title
};

WindowPreviewRecentActivityModel::Dependencies dependencies(const Inputs& inputs);
// The family, tabs and open Finder window titles the drawer selects an application with.
WindowPreviewDrawerController::RecentActivityInputs selectionInputs(const RunningAppInfo& app, const AppState* state);
// The sidebar places of Finder's list: the user's home and standard folders that exist, in
// sidebar order. Blocking (it asks the disk); any thread.
QList<FinderDrawerFolder> sidebarFolders();

void install(WindowPreviewDrawerController& drawer, const Inputs& inputs);

// Shows the drawer's model in the view's list while the view is placed for the model's
// application: its displayed sections, expansion, favicons, clicks and the pointer on the list.
void bindView(WindowPreviewDrawerView& view, WindowPreviewDrawerController& drawer);

} // namespace RecentActivityWiring

} // namespace quaymark
