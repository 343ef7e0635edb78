#include "App/WindowLayout/WindowLayoutWiring.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include <QApplication>

namespace quaymark {

WindowLayoutWiring::WindowLayoutWiring(QObject* parent) : QObject(parent) {}

WindowLayoutWiring::~WindowLayoutWiring()
{
    // The controller hides the panels through the overlay: it goes first.
    m_controller.reset();
    m_overlay.reset();
}

WindowLayoutWiring* WindowLayoutWiring::install(Inputs inputs, QObject* parent)
{
    const platform::Platform& platform = inputs.platform;
    if (!platform.workspace || !platform.displays || !platform.accessibility)
        return nullptr;
    auto* wiring = new WindowLayoutWiring(parent);
    WindowLayoutController::Dependencies deps;
    deps.workspace = platform.workspace;
    deps.displays = platform.displays;
    deps.accessibility = platform.accessibility;
    deps.hotKeys = platform.hotKeys;
    // The simulated desktop's events and, on X11, the real pointer's presses anywhere.
    deps.globalMonitors = {platform.eventMonitor, platform.pointerMonitor};
    deps.engine = WindowFrameEngine(platform.accessibility, platform.windowServer);
    deps.configuration = inputs.configuration;
    deps.scheduler = inputs.scheduler;
    deps.permissionFlow = inputs.permissionFlow;
    deps.beep = platform.beep;
    deps.openSettings = [] {
        if (SettingsWindowService* windows = SettingsWindowService::shared())
            windows->open(SettingsCategory::advanced);
    };
    if (ApplicationLibraryService* library = inputs.applicationLibrary) {
        const QPointer<ApplicationLibraryService> held(library);
        deps.libraryApps = [held] { return held ? held->apps() : QList<LaunchpadAppInfo>(); };
        deps.refreshLibrary = [held] {
            if (held)
                held->refreshIfNeeded(false);
        };
    }
    wiring->m_controller = std::make_unique<WindowLayoutController>(std::move(deps));
    wiring->m_overlay = std::make_unique<WindowLayoutOverlay>(wiring->m_controller->model(), platform.displays,
                                                              WindowLayoutOverlay::ViewFactory());
    wiring->m_controller->setPalette(wiring->m_overlay.get());
    wiring->m_controller->start();
    return wiring;
}

} // namespace quaymark
