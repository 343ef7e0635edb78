#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace quaymark {

namespace platform {
class Permissions;
}

class AppState;
class BrowserTabLoadingObserver;
class BrowserTabPreviewCacheSeam;
class PanelController;
class PermissionFlowCoordinator;
class WindowPreviewDrawerController;

// A pinned web shortcut's preview in the window-preview drawer: the drawer sizes its window from
// the same numbers the section lays out with, and its "quaymark.website." entries show the section.
namespace WebShortcutPreviewWiring {

struct Inputs {
    AppState* state = nullptr;
    QPointer<PanelController> panel;
    std::shared_ptr<platform::Permissions> permissions;
    std::shared_ptr<BrowserTabPreviewCacheSeam> tabPreviews;
    // The program's loading-tab observer, once the tab-preview drawer made it.
    std::function<BrowserTabLoadingObserver*()> loading;
    // The application's own menu for the header (none: the copy item alone).
    std::function<QMenu*(const RunningAppInfo&)> appMenu;
};

// The drawer's web-shortcut metrics: pages, the caption allowance, the recently closed list and
// the permission footer.
void installInDrawer(WindowPreviewDrawerController& drawer, const Inputs& inputs);
// The drawer view's maker of a web shortcut's section.
std::function<QWidget*(const QUuid&, const std::optional<RunningAppInfo>&, QWidget*)>
content(WindowPreviewDrawerController& drawer, const Inputs& inputs);

} // namespace WebShortcutPreviewWiring
} // namespace quaymark
