#include "App/WindowLayout/WindowLayoutWiring.hpp"

#include "App/WindowLayout/WindowLayoutAssistSurfaceAdapter.hpp"
#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Services/WindowLayout/WindowLayoutMemory.hpp"
#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include <QApplication>

namespace quaymark {

WindowLayoutWiring::WindowLayoutWiring(QObject* parent) : QObject(parent) {}

WindowLayoutWiring::~WindowLayoutWiring()
{
    // The controller hides the panels through the overlay and the assist: it goes first.
    m_controller.reset();
    m_assist.reset();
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
    if (WindowLayoutMemory* memory = inputs.memory) {
        const QPointer<WindowLayoutMemory> held(memory);
        deps.setMemoryEnabled = [held](bool on) {
            if (held)
                held->setEnabled(on);
        };
        deps.recordLayout = [held](const platform::RunningApplication& app, quint32 displayID, WindowLayout layout) {
            if (held)
                held->record(app, displayID, layout);
        };
    }
    wiring->m_controller = std::make_unique<WindowLayoutController>(std::move(deps));
    if (WindowLayoutMemory* memory = inputs.memory)
        memory->onRestored = [controller = QPointer<WindowLayoutController>(wiring->m_controller.get())](
                                 quint32 windowID, const QSizeF& before, const QSizeF& applied) {
            if (controller)
                controller->rememberOwnSize(windowID, before, applied);
        };
    wiring->m_overlay = std::make_unique<WindowLayoutOverlay>(wiring->m_controller->model(), platform.displays);
    wiring->m_controller->setPalette(wiring->m_overlay.get());
    if (WindowLayoutAssist* assist = WindowLayoutAssistWiring::of(parent)) {
        wiring->m_assist = std::make_unique<WindowLayoutAssistSurfaceAdapter>(*assist, platform.displays);
        wiring->m_controller->setAssist(wiring->m_assist.get());
    }
    wiring->m_controller->start();
    return wiring;
}

} // namespace quaymark
