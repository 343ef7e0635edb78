#include "App/WindowPreviews/WindowPreviewRuntime.hpp"

#include "Services/Accessibility/AXRemoteWindowResolver.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/WindowPreviews/WindowCaptureProvider.hpp"
#include "Services/WindowPreviews/WindowPreviewActionQueue.hpp"
#include "Services/WindowPreviews/WindowPreviewActionService.hpp"
#include "Services/WindowPreviews/WindowPreviewActivationService.hpp"
#include "Services/WindowPreviews/WindowPreviewEventMonitor.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryService.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"
#include "Services/WindowPreviews/WindowThumbnailService.hpp"

namespace quaymark {

WindowPreviewRuntime::WindowPreviewRuntime(const platform::Platform& platform, Scheduler& scheduler,
                                           std::shared_ptr<const AccessibilityService> accessibility,
                                           QPointer<PermissionFlowCoordinator> permissionFlow)
    : m_inventory(std::make_shared<WindowPreviewInventoryService>(platform, std::move(accessibility), scheduler.clock()))
    , m_events(std::make_unique<WindowPreviewEventMonitor>(platform, scheduler))
{
    // Activation and actions find windows on other Spaces through the inventory's remote search.
    const auto remote = AXRemoteWindowResolver::elementLookup(m_inventory->remoteResolver());
    m_activation = std::make_shared<WindowPreviewActivationService>(platform, remote);
    m_actionQueue = std::make_shared<WindowPreviewActionQueue>();
    m_actions = std::make_shared<WindowPreviewActionService>(platform, m_actionQueue, remote);

    WindowPreviewSessionModel::Dependencies deps;
    // The readers run on worker threads; the inventory is safe there and outlives them.
    const std::weak_ptr<WindowPreviewInventoryService> inventory = m_inventory;
    deps.inventoryReader = [inventory](const WindowPreviewTarget& target) {
        const auto service = inventory.lock();
        return service ? service->scan(target) : WindowPreviewInventoryScan{};
    };
    deps.windowReader = [inventory](const WindowPreviewTarget& target, quint32 windowID) {
        const auto service = inventory.lock();
        return service ? service->snapshot(target, windowID) : std::nullopt;
    };
    deps.livenessReader = [inventory](const WindowPreviewTarget& target, quint32 windowID) {
        const auto service = inventory.lock();
        return service ? service->liveness(target, windowID) : WindowPreviewWindowLiveness::unknown;
    };
    deps.eventSource = m_events.get();
    const std::shared_ptr<const WindowPreviewActivationService> activation = m_activation;
    deps.activator = [activation](WindowPreviewSnapshot snapshot, QSet<quint32> known) {
        return activation->activate(std::move(snapshot), std::move(known));
    };
    const std::shared_ptr<const WindowPreviewActionService> actions = m_actions;
    deps.actionPerformer = [actions](WindowPreviewAction action, WindowPreviewSnapshot snapshot) {
        return actions->perform(action, std::move(snapshot));
    };
    WindowPreviewSessionModel::workspaceReaders(deps, platform.workspace);
    if (const auto ax = platform.accessibility)
        deps.isAccessibilityTrusted = [ax] { return ax->isProcessTrusted(); };
    if (permissionFlow)
        deps.submitPermissionRequest = WindowPreviewSessionModel::permissionFlowSubmitter(permissionFlow);
    // Pictures come from the window server's capture routes, taken off the main thread.
    const std::shared_ptr<const WindowCaptureProvider> capture =
        std::make_shared<WindowCaptureProvider>(WindowCaptureProvider::platformRoutes(platform), scheduler.clock());
    m_thumbnails = std::make_shared<WindowThumbnailService>(
        [capture](quint32 windowID) { return capture->capture(windowID, std::nullopt); }, scheduler.clock());
    deps.thumbnails = m_thumbnails;
    deps.beep = platform.beep;
    if (const std::shared_ptr<platform::WindowServer> server = platform.windowServer)
        deps.pictureNote = [server](quint32 windowID) { return server->pictureRefusal(windowID); };
    deps.scheduler = &scheduler;
    m_session = std::make_unique<WindowPreviewSessionModel>(std::move(deps));
}

WindowPreviewRuntime::~WindowPreviewRuntime()
{
    // The session stops observing before the monitor it listens to goes.
    m_session.reset();
    m_thumbnails->shutDown();
    m_events->stop();
}

} // namespace quaymark
