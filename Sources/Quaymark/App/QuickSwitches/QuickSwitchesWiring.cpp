#include "App/QuickSwitches/QuickSwitchesWiring.hpp"

#include "App/DesktopIdentity.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Workspace/DesktopAppearance.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Services/QuickSwitches/ScreenAwakeService.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SystemMotion/SystemMotionEffectsService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

namespace quaymark {

namespace {

// A switch another service owns, as the quick switches reach it; empty while that service is
// not installed.
template <typename Service, typename ErrorOf>
VeroVavoroSwitchSeam serviceSwitch(Service* owner, ErrorOf errorOf)
{
    if (!owner)
        return {};
    const QPointer<Service> service(owner);
    VeroVavoroSwitchSeam seam;
    seam.isOn = [service] { return service && service->isEnabled(); };
    seam.setOn = [service, errorOf](bool on) -> QCoro::Task<std::optional<VeroVavoroError>> {
        if (!service)
            co_return VeroVavoroError::unsupported(QString());
        const auto result = co_await service->setEnabled(on);
        if (!result)
            co_return errorOf(result.error());
        co_return std::nullopt;
    };
    return seam;
}

} // namespace

VeroVavoroService& QuickSwitchesWiring::install(QObject* owner, const platform::Platform& platform, AppState& state,
                                                const Clock& clock, QuaymarkRuntimeStore& runtimeStore)
{
    auto environment = std::make_shared<VeroVavoroEnvironment>();
    environment->scriptRunner = platform.scriptRunner;
    environment->systemSettings = platform.systemSettings;
    environment->desktopAppearance = platform.desktopAppearance;
    const bool ownDesktop = !DesktopIdentity::isDemoDesktop(platform);
    environment->shellSwitchesFromDesktop = ownDesktop;
    environment->runtimeStore = &runtimeStore;
    environment->permissionFlow = state.permissionFlow().get();
    QPointer<AppState> guard(&state);
    environment->isSystemDockDisabled = [guard] { return guard && guard->isSystemDockDisabled(); };
    if (const std::shared_ptr<SystemDockSeam> dock = state.seams().systemDock)
        // A restored Dock is no longer hidden by the program: the flag and the stored choice follow.
        environment->restoreSystemDock = [dock, guard] {
            const bool restored = dock->restoreSystemDock();
            if (restored && guard)
                guard->setSystemDockDisabled(false);
            return restored;
        };
    // The file manager reads its changed preferences at its restart (the simulated desktop's).
    if (const auto restart = platform.restartSystemProcess)
        environment->restartProcess = [restart](const QString& name) { restart(name); };
    const auto same = [](const VeroVavoroError& error) { return error; };
    // Nothing on this computer keeps the display awake: the switch says so rather than pretending.
    if (platform.powerAssertions)
        environment->keepScreenAwake = serviceSwitch(ScreenAwakeService::shared(), same);
    else
        environment->keepScreenAwake.unavailableInfo = QuaymarkL10n::text(
            QStringLiteral("veroVavoro.keepAwake.unavailable"),
            QStringLiteral("Nothing on this computer keeps the display awake: there is no screen saver service on the session bus, no "
                           "logind on the system bus and no screen saver extension on the X server."));
    environment->cleanMode = serviceSwitch(KeyboardScreenCleanModeService::shared(), same);
    // On a desktop without an animation switch there is nothing Reduce Motion could change.
    SystemMotionEffectsService* motion = SystemMotionEffectsService::shared();
    if (motion && !motion->hasAnythingToChange())
        environment->reduceSystemMotion.unavailableInfo = QuaymarkL10n::text(
            QStringLiteral("veroVavoro.reduceSystemMotion.unavailable"),
            QStringLiteral("This desktop has no animation switch (GNOME's enable-animations) to turn off."));
    else
        environment->reduceSystemMotion = serviceSwitch(motion, [](const MotionDefaultsError& error) {
            return VeroVavoroError::commandFailed(error.description());
        });
    auto* service = new VeroVavoroService(std::move(environment), clock, NotificationCenter::shared(), owner);
    VeroVavoroService::setShared(service);
    // Light or dark changed by another program: Dark Mode reads again, so it says what is shown.
    if (platform.desktopAppearance)
        QObject::connect(platform.desktopAppearance.get(), &platform::DesktopAppearance::changed, service,
                         [service] { service->refresh(true); });
    // A service that comes later mostly brings a window (plank's dock): a new window reads again
    // the switches this desktop could not act on, so one whose service came is offered.
    if (ownDesktop && platform.windowServer)
        QObject::connect(platform.windowServer.get(), &platform::WindowServer::windowServerEvent, service,
                         [service](const platform::WindowServerEvent& event) {
                             if (event.kind == platform::WindowServerEventKind::windowCreated)
                                 service->refreshUnoffered();
                         });
    return *service;
}

} // namespace quaymark
