#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/Platform.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

class WindowThumbnailService;

class AccessibilityService;
class PermissionFlowCoordinator;
class WindowPreviewActionQueue;
class WindowPreviewActionService;
class WindowPreviewActivationService;
class WindowPreviewEventMonitor;
class WindowPreviewInventoryService;
class WindowPreviewSessionModel;

// The window-preview session with the services it reads and acts through, made once for the life
// of the program: the window inventory across Spaces, the window event monitor, activation with
// Space switching and the serial queue of window actions. Main thread.
class WindowPreviewRuntime final {
public:
    WindowPreviewRuntime(const platform::Platform& platform, Scheduler& scheduler,
                         std::shared_ptr<const AccessibilityService> accessibility,
                         QPointer<PermissionFlowCoordinator> permissionFlow);
    ~WindowPreviewRuntime();

    WindowPreviewSessionModel& session() { return *m_session; }
    WindowPreviewInventoryService& inventory() { return *m_inventory; }
    WindowPreviewEventMonitor& events() { return *m_events; }
    // The window pictures and their cache.
    const WindowThumbnailService& thumbnails() const { return *m_thumbnails; }

private:
    std::shared_ptr<WindowPreviewInventoryService> m_inventory;
    std::unique_ptr<WindowPreviewEventMonitor> m_events;
    std::shared_ptr<WindowPreviewActivationService> m_activation;
    std::shared_ptr<WindowPreviewActionQueue> m_actionQueue;
    std::shared_ptr<WindowPreviewActionService> m_actions;
    std::shared_ptr<WindowThumbnailService> m_thumbnails;
    std::unique_ptr<WindowPreviewSessionModel> m_session;
};

} // namespace quaymark
