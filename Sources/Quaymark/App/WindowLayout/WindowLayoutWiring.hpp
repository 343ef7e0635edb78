#pragma once

#include "Platform/Platform.hpp"

#include <QObject>

#include <memory>

namespace quaymark {

class ApplicationLibraryService;
class PermissionFlowCoordinator;
class QuaymarkConfigurationStore;
class Scheduler;
class WindowLayoutAssistSurfaceAdapter;
class WindowLayoutController;
class WindowLayoutMemory;
class WindowLayoutOverlay;

// The window-layout palette in the started program: its controller over the desktop's windows,
// the palette panels, the shortcut and the settings that switch it. A child of the delegate.
class WindowLayoutWiring final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        platform::Platform platform;
        QuaymarkConfigurationStore* configuration = nullptr;
        Scheduler* scheduler = nullptr;
        PermissionFlowCoordinator* permissionFlow = nullptr;
        ApplicationLibraryService* applicationLibrary = nullptr;
        WindowLayoutMemory* memory = nullptr; // none: nothing is remembered
    };

    // Made and started, with the assist installed on `parent` (if any); nothing without a
    // workspace, displays and accessibility.
    static WindowLayoutWiring* install(Inputs inputs, QObject* parent);
    ~WindowLayoutWiring() override;

    WindowLayoutController& controller() { return *m_controller; }
    WindowLayoutOverlay& overlay() { return *m_overlay; }

private:
    explicit WindowLayoutWiring(QObject* parent);

    std::unique_ptr<WindowLayoutController> m_controller;
    std::unique_ptr<WindowLayoutOverlay> m_overlay;
    std::unique_ptr<WindowLayoutAssistSurfaceAdapter> m_assist;
};

} // namespace quaymark
